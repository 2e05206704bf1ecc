#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace launchwright {

// The keys of a desktop entry's "[Desktop Entry]" group that carry no locale,
// each with its value unescaped (\s, \n, \t, \r and \\; the "\;" of a list
// value stays as written, so the list still splits where it should). Later
// duplicates of a key are ignored, as other groups and comments are. Empty
// when the text has no such group.
QHash<QString, QString> desktop_entry_values(const QByteArray &text);

} // namespace launchwright
