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

} // namespace

GeneratorConfig config_from_form(const FormValues &form)
{
    const QString app_name = trim_text(form.app_name);
    const QString generic_name = trim_text(form.generic_name);
    const QString comment = trim_text(form.comment);
    std::vector<Path> support_folders;
    support_folders.reserve(static_cast<std::size_t>(form.support_folders.size()));
    for (const QString &folder : form.support_folders)
        support_folders.emplace_back(folder);
    return GeneratorConfig{
        .app_name = app_name,
        .generic_name = generic_name.isEmpty() ? app_name : generic_name,
        // The one text of the launcher not typed by the user: in the
        // session's language, as the menu shows it to that user.
        .comment = comment.isEmpty()
                       ? QCoreApplication::translate("launchwright::RequestForm", "Launch %1.").arg(app_name)
                       : comment,
        .binary_source = path_field(form.binary),
        .icon_source = path_field(form.icon),
        .parent_directory = path_field(form.parent_directory),
        .categories = trim_text(form.categories),
        .keywords = trim_text(form.keywords),
        .terminal = form.terminal_index == 1,
        .launch_after = form.launch_after,
        .overwrite = form.overwrite,
        .support_folders = std::move(support_folders),
        .filled_from_appimage = form.filled_from_appimage,
        .pending_icon = form.pending_icon,
        .window_class = trim_text(form.window_class),
        .mime_types = form.mime_types,
        .exec_field_code = form.exec_field_code,
        .filled_from_download = form.filled_from_download,
        .download_is_archive = form.download_is_archive,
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
