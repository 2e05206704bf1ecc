#include "deploy/request/request_form.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/text.h"

#include <QCoreApplication>

namespace launchwright {

namespace {

Path path_field(const QString &text)
{
    return expand_home(Path(trim_text(text)));
}

// The text of `entry` that a translation's key ("Name[de]") translates.
QString translated_text(const MenuEntry &entry, const QString &key)
{
    const QStringView base = QStringView(key).left(key.indexOf(u'['));
    if (base == u"Name")
        return entry.name;
    if (base == u"GenericName")
        return entry.generic_name;
    if (base == u"Comment")
        return entry.comment;
    if (base == u"Keywords")
        return entry.keywords;
    return QString();
}

bool same_text(const MenuEntry &one, const MenuEntry &other, const QString &key)
{
    return trim_text(translated_text(one, key)) == trim_text(translated_text(other, key));
}

} // namespace

QList<LocalizedValue> fitting_translations(const MenuEntry &typed, const MenuEntry &found)
{
    QList<LocalizedValue> kept;
    for (const LocalizedValue &translation : found.translations) {
        if (same_text(typed, found, translation.first))
            kept << translation;
    }
    return kept;
}

bool fill_menu_entry(MenuEntry &form, const MenuEntry &found)
{
    bool changed = false;
    const auto empty = [](const QString &field) { return trim_text(field).isEmpty(); };
    const auto fill = [&changed, &empty](QString &field, const QString &value, bool free) {
        if (free && !empty(value)) {
            field = value;
            changed = true;
        }
    };
    fill(form.name, found.name, empty(form.name));
    fill(form.generic_name, found.generic_name, empty(form.generic_name));
    fill(form.comment, found.comment, empty(form.comment));
    // A new form shows the default categories; they stand for "not chosen".
    fill(form.categories, found.categories,
         empty(form.categories) || trim_text(form.categories) == QString::fromUtf16(DEFAULT_CATEGORIES));
    fill(form.keywords, found.keywords, empty(form.keywords));
    // "No" is where the choice starts, so only a "Yes" from the entry is news.
    if (found.terminal && !form.terminal) {
        form.terminal = true;
        changed = true;
    }
    fill(form.window_class, found.window_class, empty(form.window_class));
    // The types come with the field code that passes the documents.
    if (form.mime_types.isEmpty() && !found.mime_types.isEmpty()) {
        form.mime_types = found.mime_types;
        form.exec_field_code = found.exec_field_code;
        changed = true;
    }
    // The form's own translations stay for the texts the program's entry
    // did not give.
    QList<LocalizedValue> translations;
    for (const LocalizedValue &translation : form.translations) {
        if (!same_text(form, found, translation.first))
            translations << translation;
    }
    translations << fitting_translations(form, found);
    // The actions start this program; another's would not fit it.
    if (translations != form.translations || found.actions != form.actions ||
        found.dbus_activatable != form.dbus_activatable) {
        form.translations = translations;
        form.actions = found.actions;
        form.dbus_activatable = found.dbus_activatable;
        changed = true;
    }
    return changed;
}

GeneratorConfig config_from_form(const FormValues &form)
{
    const QString app_name = trim_text(form.entry.name);
    const QString generic_name = trim_text(form.entry.generic_name);
    const QString comment = trim_text(form.entry.comment);
    std::vector<Path> support_folders;
    support_folders.reserve(static_cast<std::size_t>(form.support_folders.size()));
    for (const QString &folder : form.support_folders)
        support_folders.push_back(path_field(folder));
    return GeneratorConfig{
        .entry =
            {
                .name = app_name,
                .generic_name = generic_name.isEmpty() ? app_name : generic_name,
                // The one text of the launcher not typed by the user: in the
                // session's language, as the menu shows it to that user.
                .comment = comment.isEmpty()
                               ? QCoreApplication::translate("launchwright::RequestForm", "Launch %1.").arg(app_name)
                               : comment,
                .categories = trim_text(form.entry.categories),
                .keywords = trim_text(form.entry.keywords),
                .terminal = form.entry.terminal,
                .window_class = trim_text(form.entry.window_class),
                .mime_types = form.entry.mime_types,
                .exec_field_code = form.entry.exec_field_code,
                .translations = form.entry.translations,
                .actions = form.entry.actions,
                .dbus_activatable = form.entry.dbus_activatable,
            },
        .binary_source = path_field(form.binary),
        .icon_source = path_field(form.icon),
        .parent_directory = path_field(form.parent_directory),
        .launch_after = form.launch_after,
        .overwrite = form.overwrite,
        .support_folders = std::move(support_folders),
        .filled_from_appimage = form.filled_from_appimage,
        .pending_icon = form.pending_icon,
        .filled_from_download = form.filled_from_download,
        .download_is_archive = form.download_is_archive,
        .link_command = form.link_command,
    };
}

QString home_text_or_empty()
{
    // Without HOME and without a user-database entry there is no home: an
    // empty text lets the form start empty and the dialogs pick their own
    // start, instead of failing.
    try {
        return home_directory().text();
    } catch (const DeployError &) {
        return QString();
    }
}

} // namespace launchwright
