/*
 * Turns a form whose Binary names a program folder or archive into one that names a program inside
 * it. The download is read once, and once more when the caller chose a program; then either the
 * candidates go back for a choice or a filled copy replaces the form. Profile paths include the
 * top folder, while the paths shown to the user and taken as a choice do not, so they are
 * converted both ways.
 */
#include "deploy/request/download_form.h"

#include "deploy/request/generic_icon.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/text.h"

#include <QCoreApplication>

#include <sys/stat.h>

namespace launchwright {

namespace {

// A path that cannot be expanded or examined counts as no download, so the caller gets an empty
// result instead of an error.
std::optional<Path> download_path(const FormValues &form)
{
    try {
        const QString text = trim_text(form.binary);
        if (text.isEmpty())
            return std::nullopt;
        const Path path = expand_home(Path(text));
        if (!is_program_download(path))
            return std::nullopt;
        return path;
    } catch (const DeployError &) {
        return std::nullopt;
    }
}

} // namespace

QString download_filled_text(const QString &download, bool is_archive)
{
    return (is_archive ? QCoreApplication::translate("launchwright::DownloadForm", "Profile filled from archive: %1")
                       : QCoreApplication::translate("launchwright::DownloadForm", "Profile filled from folder: %1"))
        .arg(download);
}

QString path_in_program_folder(const ProgramProfile &profile, const QString &path)
{
    if (profile.top_folder.isEmpty())
        return path;
    // The extra one skips the slash: "Tool-2.1" has 8 characters, so "Tool-2.1/bin/tool" is cut
    // from position 9. This holds only for a path that begins with the top folder.
    return path.mid(profile.top_folder.size() + 1);
}

DownloadFill fill_form_from_download(FormValues &form, const QString &choice, const std::stop_token &stop,
                                     const ListingProgress &progress, IconCaching caching)
{
    DownloadFill fill;
    const std::optional<Path> download = download_path(form);
    if (!download)
        return fill;
    fill.is_download = true;
    fill.profile = read_program_profile(*download, QString(), stop, progress);

    if (!trim_text(choice).isEmpty()) {
        const Path chosen(trim_text(choice));
        const ProgramProfile &profile = fill.profile;
        // The profile lists programs with their top folder, so with "Tool-2.1" the choice
        // "bin/tool" is looked up as "Tool-2.1/bin/tool".
        const QString member =
            profile.top_folder.isEmpty() ? chosen.text() : Path(profile.top_folder).joined(chosen.text()).text();
        if (chosen.is_absolute() || chosen.components().contains(QStringLiteral("..")) ||
            !profile.programs.contains(member)) {
            QStringList names;
            for (const QString &one : profile.programs)
                names << path_in_program_folder(profile, one);
            throw DeployError(names.isEmpty()
                                  ? QCoreApplication::translate("launchwright::DownloadForm", "%1 holds no program %2.")
                                        .arg(download->text(), chosen.text())
                                  : QCoreApplication::translate("launchwright::DownloadForm",
                                                                "%1 holds no program %2; its programs are: %3")
                                        .arg(download->text(), chosen.text(), names.join(QStringLiteral(", "))));
        }
        // Read again with the choice, so that its icon is the one found; an
        // archive's listing is the one the first reading kept.
        fill.profile = read_program_profile(*download, member, stop, progress);
    }
    const ProgramProfile &profile = fill.profile;
    const QString program = profile.binary;
    // No single program was settled on: with candidates the result returns with `filled` still
    // false, and without them it is an error.
    if (program.isEmpty()) {
        for (const QString &one : profile.candidates)
            fill.candidates << path_in_program_folder(profile, one);
        if (fill.candidates.isEmpty())
            throw DeployError(QCoreApplication::translate("launchwright::DownloadForm",
                                                          "%1 holds no program: no file in it is an executable "
                                                          "with an ELF header or a #! line.")
                                  .arg(download->text()));
        return fill;
    }

    // The Binary, a bundled icon and the support folder are all built on this one resolved path,
    // so they agree even when the download was named through a link.
    const Path source = resolve(*download);
    FormValues filled = form;
    filled.binary = source.joined(program).text();
    // The result is not needed here: the Binary changes in any case, so the form counts as filled
    // even if no entry field was empty.
    fill_menu_entry(filled.entry, profile.entry);
    if (trim_text(filled.icon).isEmpty()) {
        if (!profile.icon.isEmpty()) {
            filled.icon = source.joined(profile.icon).text();
        } else if (caching == IconCaching::write) {
            filled.icon = cache_generic_icon().text();
        } else {
            filled.icon = generic_icon_path().text();
            filled.pending_icon = generic_icon_bytes();
        }
    }
    // Compared as text, so filling again from the same download does not list it twice.
    if (!filled.support_folders.contains(source.text()))
        filled.support_folders.prepend(source.text());
    filled.filled_from_download = source.text();
    filled.download_is_archive = profile.is_archive;
    // Everything that can throw a DeployError comes before this assignment, which keeps the
    // caller's form whole on failure.
    form = std::move(filled);
    fill.filled = true;
    return fill;
}

} // namespace launchwright
