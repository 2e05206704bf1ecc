#pragma once

#include <QString>

namespace launchwright {

// The folder and launcher base name for an application name: trimmed and
// composed (NFC), letters, marks and numbers of every script kept, with ".",
// "_" and "-"; every run of other characters turned into one "-", and "-",
// "." and "_" stripped from both ends; "Application" when nothing is left.
// A desktop file ID also stands in lists separated by ";" and "," (mimeapps.list,
// menus), and a file name cannot hold "/", so punctuation, blanks, symbols and
// emoji never reach it.
QString slugify(const QString &text);

// The slug of `text` without the fallback: empty when no character of it
// may stand in a file name, where slugify gives "Application".
QString own_slug(const QString &text);

// The base name earlier versions made: like slugify, but only ASCII letters
// and digits were kept, so "Größe" became "Gr-e". Launchers and folders made
// then still carry it.
QString legacy_slug(const QString &text);

// Whether `base_name` (a launcher file name without ".desktop", or a
// deployment folder's name) is what either rule makes of `name`.
bool is_slug_of(const QString &base_name, const QString &name);

} // namespace launchwright
