#pragma once

#include <QString>

namespace launchwright {

// The folder and launcher base name for an application name: trimmed, every
// run of characters outside [A-Za-z0-9._-] turned into one "-", and "-", "."
// and "_" stripped from both ends; "Application" when nothing is left.
QString slugify(const QString &text);

// The slug of `text` without the fallback: empty when no character of it
// may stand in a file name, where slugify gives "Application".
QString own_slug(const QString &text);

} // namespace launchwright
