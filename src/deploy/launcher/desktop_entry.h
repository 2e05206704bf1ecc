#pragma once

#include "deploy/launcher/menu_entry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace launchwright {

// An entry holds at most this many desktop actions, and each group at most
// this many translations, each value at most this long: a program offers a
// handful of actions in a few hundred languages, and a reader of an entry
// from outside must not grow with whatever it holds.
inline constexpr qsizetype ACTION_LIMIT = 32;
inline constexpr qsizetype TRANSLATION_LIMIT = 512;
inline constexpr qsizetype ENTRY_VALUE_LIMIT = 4096;
// The longest locale in a key ("Name[sr_RS.UTF-8@latin]" has 17).
inline constexpr qsizetype LOCALE_LIMIT = 32;

// One [Desktop Action ID] group: its Name, Icon and Exec (string escapes
// decoded, each at most ENTRY_VALUE_LIMIT long) and its translations of
// Name, in the file's order.
struct DesktopActionGroup final {
    QString id;
    QHash<QString, QString> keys;
    QList<LocalizedValue> localized;
};

// The main group of a desktop entry. Values are kept with the string escapes
// \s \n \t \r \\ decoded; any other backslash pair (the "\;" of a list) is
// kept as written, so a list still splits where it should.
struct DesktopEntry final {
    QHash<QString, QString> keys;
    // The main group's translations of Name, GenericName, Comment and
    // Keywords ("Name[de]") whose locale is_locale, in the file's order, at
    // most TRANSLATION_LIMIT, each value at most ENTRY_VALUE_LIMIT long.
    QList<LocalizedValue> localized{};
    // The groups of the actions that the main group's Actions= lists, in its
    // order; at most ACTION_LIMIT. A listed action without a group, or with
    // an ID that is not letters, digits and "-", is left out.
    QList<DesktopActionGroup> actions{};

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
    // the first [Desktop Entry] group (and the first group of each action)
    // counts, keys with a locale are left out of `keys` and a later
    // duplicate of a key is ignored. Never throws; the entry is empty when
    // the text has no such group.
    lenient,
};

// Whether `locale` is the locale of a key as the desktop entry format
// writes it, lang_COUNTRY.ENCODING@MODIFIER with the parts after lang
// optional: at most LOCALE_LIMIT letters, digits, "_", "@", "." and "-",
// starting with a letter.
bool is_locale(QStringView locale);

// Whether `id` can name a desktop action: letters, digits and "-", at most
// 64 of them.
bool is_action_id(QStringView id);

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

// As exec_arguments, with "%%" kept as written, so that a literal "%" and a
// field code stay apart: what an argument written back needs.
QStringList exec_words(const QString &exec);

// Where the program stands among an Exec value's words: after "env" and its
// settings, or the program that the "sh -c 'exec \"$0\" \"$@\"'" form starts
// (the launcher's writer needs both for a path holding "%"); -1 when there
// is none.
qsizetype exec_program_index(const QStringList &words);

} // namespace launchwright
