#include "deploy/launcher/menu_entry.h"

#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/system/text.h"

namespace launchwright {

MenuEntry menu_entry_of(const QHash<QString, QString> &keys)
{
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
        .translations = {},
        .actions = {},
    };
    // The program's own code says whether it takes one document or many, a
    // file or a URL; it is kept as written.
    for (const QString &argument : exec_arguments(keys.value(QStringLiteral("Exec")))) {
        if (is_file_field_code(argument))
            entry.exec_field_code = argument;
    }
    return entry;
}

QString localized_value(const MenuEntry &entry, const QString &key, const QString &plain, const QString &locale_name)
{
    QString name = locale_name;
    name = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.')); // the encoding never counts
    const qsizetype at = locale_name.indexOf(u'@');
    const QString modifier = at < 0 ? QString() : locale_name.mid(at);
    if (at >= 0 && name.contains(u'@'))
        name = name.left(name.indexOf(u'@'));
    const QString lang = name.section(u'_', 0, 0);
    const bool has_country = name.contains(u'_');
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
