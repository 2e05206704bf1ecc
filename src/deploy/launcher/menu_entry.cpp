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
    };
    // The program's own code says whether it takes one document or many, a
    // file or a URL; it is kept as written.
    for (const QString &argument : exec_arguments(keys.value(QStringLiteral("Exec")))) {
        if (is_file_field_code(argument))
            entry.exec_field_code = argument;
    }
    return entry;
}

} // namespace launchwright
