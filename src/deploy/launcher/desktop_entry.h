#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace launchwright {

// The main group of a desktop entry. Values are kept with the string escapes
// \s \n \t \r \\ decoded; any other backslash pair (the "\;" of a list) is
// kept as written, so a list still splits where it should.
struct DesktopEntry final {
    QHash<QString, QString> keys;

    std::optional<QString> value(const QString &key) const;
};

// How much of the format an entry must keep to be read.
enum class EntryReading {
    // A launcher handed to us: the file is UTF-8, its first group is
    // [Desktop Entry], every other line is blank, a comment, a group header
    // or "Key=Value" with a key of letters, digits and "-" (and an optional
    // [locale]); a key appears once in its group. Other groups are checked
    // and skipped. Anything else throws.
    strict,
    // A program's own entry (inside an AppImage or a download), which we
    // only take suggestions from: lines are trimmed, bytes that are not
    // UTF-8 are replaced, lines that are not "Key=Value" are skipped, only
    // the first [Desktop Entry] group counts, keys with a locale are left
    // out and a later duplicate of a key is ignored. Never throws; the
    // entry is empty when the text has no such group.
    lenient,
};

// Reads the entry from the bytes of a file; `origin` names it in the text
// of the DeployError thrown for anything that is not a desktop entry.
DesktopEntry parse_desktop_entry(const QByteArray &bytes, const QString &origin,
                                 EntryReading reading = EntryReading::strict);

// A value with the string escapes \s \n \t \r \\ decoded; any other
// backslash pair (a list's "\;") is kept as written, for the value's own type.
QString unescape(const QString &value);

// Splits an Exec value (its string escapes already decoded) into arguments
// as a desktop does: blanks separate them, double quotes group them and
// inside quotes a backslash takes the next of " ` $ \ literally; "%%" is a
// literal "%". Field codes stay as written. Empty when the value breaks the
// quoting rules (an unclosed quote, a reserved character outside quotes).
QStringList exec_arguments(const QString &exec);

} // namespace launchwright
