/*
 * Turns a parsed desktop entry into the MenuEntry that launcher_text later writes out, and picks
 * the translation of a value for a locale. menu_entry_of copies the plain keys, then reads Exec
 * twice: once for its file field code and once for the program word, against which action_of
 * checks each action group. Values stay unescaped here, since escaping belongs to the writing
 * step. localized_value works on the finished entry and falls back to the plain text.
 */
#include "deploy/launcher/menu_entry.h"

#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/system/text.h"

#include <optional>

namespace launchwright {

namespace {

// The action a group gives, when it can start the program that `program`
// (the main Exec's program word, as written) names.
std::optional<MenuAction> action_of(const DesktopActionGroup &group, const QString &program)
{
    const QString name = group.keys.value(QStringLiteral("Name"));
    const QStringList words = exec_words(group.keys.value(QStringLiteral("Exec")));
    const qsizetype at = exec_program_index(words);
    // A name that text_value reduces to nothing is refused because append_actions would drop it
    // anyway. The index is tested before words.at, which must not get a negative one.
    if (text_value(name).isEmpty() || at < 0 || words.at(at) != program)
        return std::nullopt;
    // Words up to and including the program are dropped: with the program at index 1, the
    // arguments start at index 2.
    const QStringList arguments = words.mid(at + 1);
    if (!writable_action_arguments(arguments))
        return std::nullopt;
    return MenuAction{
        .id = group.id,
        .name = name,
        .icon = group.keys.value(QStringLiteral("Icon")),
        .arguments = arguments,
        .translations = group.localized,
    };
}

} // namespace

MenuEntry menu_entry_of(const DesktopEntry &desktop)
{
    const QHash<QString, QString> &keys = desktop.keys;
    // A missing key gives an empty string, and the two flags are set only by the exact spelling
    // "true".
    MenuEntry entry{
        .name = keys.value(QStringLiteral("Name")),
        .generic_name = keys.value(QStringLiteral("GenericName")),
        .comment = keys.value(QStringLiteral("Comment")),
        .categories = keys.value(QStringLiteral("Categories")),
        .keywords = keys.value(QStringLiteral("Keywords")),
        .terminal = keys.value(QStringLiteral("Terminal")) == u"true",
        .window_class = trim_text(keys.value(QStringLiteral("StartupWMClass"))),
        .mime_types = mime_type_list(keys.value(QStringLiteral("MimeType"))),
        .exec_field_code = QString(),
        .translations = desktop.localized,
        .actions = {},
        .dbus_activatable = keys.value(QStringLiteral("DBusActivatable")) == u"true",
    };
    // The program's own code says whether it takes one document or many, a
    // file or a URL; it is kept as written.
    const QString exec = keys.value(QStringLiteral("Exec"));
    // The last file field code wins. With none the field stays empty, and launcher_field_code uses
    // "%F" if there are document types.
    for (const QString &argument : exec_arguments(exec)) {
        if (is_file_field_code(argument))
            entry.exec_field_code = argument;
    }
    // An action of another program cannot come along: the launcher starts
    // the deployed copy of this one.
    const QStringList words = exec_words(exec);
    // Without a program word in the main Exec there is nothing to compare with, so no action is
    // kept.
    if (const qsizetype at = exec_program_index(words); at >= 0) {
        for (const DesktopActionGroup &group : desktop.actions) {
            if (auto action = action_of(group, words.at(at)))
                entry.actions << std::move(*action);
        }
    }
    return entry;
}

QString localized_value(const MenuEntry &entry, const QString &key, const QString &plain, const QString &locale_name)
{
    // For "de_DE.UTF-8@euro" the name becomes "de_DE" and the modifier "@euro". The modifier is
    // taken from the full locale name, because cutting at the dot has already removed it from the
    // shortened one.
    QString name = locale_name;
    name = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.')); // the encoding never counts
    const qsizetype at = locale_name.indexOf(u'@');
    const QString modifier = at < 0 ? QString() : locale_name.mid(at);
    if (at >= 0 && name.contains(u'@'))
        name = name.left(name.indexOf(u'@'));
    const QString lang = name.section(u'_', 0, 0);
    const bool has_country = name.contains(u'_');
    // Most specific first: "sr_RS@latin" tries sr_RS@latin, sr_RS, sr@latin, then sr.
    QStringList wanted;
    if (has_country && !modifier.isEmpty())
        wanted << name + modifier;
    if (has_country)
        wanted << name;
    if (!modifier.isEmpty())
        wanted << lang + modifier;
    wanted << lang;
    for (const QString &one : wanted) {
        const QString localized_key = key + u'[' + one + u']';
        for (const LocalizedValue &value : entry.translations) {
            if (value.first == localized_key)
                return value.second;
        }
    }
    return plain;
}

} // namespace launchwright
