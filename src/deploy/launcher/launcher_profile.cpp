/*
 * Turns an existing launcher into the starting values for deploying its program again. The file's
 * bytes are read once and used twice: parsed strictly for the profile's values, and handed
 * unchanged to recognise_launcher, whose answer decides whether the profile gets a parent folder
 * or a binary. A file that is no application's entry throws, while an Exec or Icon that leads to
 * no regular file just leaves its field unset.
 */
#include "deploy/launcher/launcher_profile.h"

#include "deploy/launcher/menu_entry.h"

#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_record.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/small_file.h"

#include <QCoreApplication>

namespace launchwright {

namespace {

// An absolute path that leads to an existing regular file.
std::optional<Path> file_path(const QString &text)
{
    if (!text.startsWith(u'/'))
        return std::nullopt;
    const Path path(text);
    try {
        // Links are followed, but the path returned is the one written. A status that cannot be
        // read counts as no file, so one bad path does not end the import.
        const auto st = status_of(path);
        if (st && S_ISREG(st->st_mode))
            return path;
    } catch (const DeployError &) {
    }
    return std::nullopt;
}

} // namespace

LauncherProfile profile_from_launcher(const Path &file)
{
    const QByteArray text = read_small_file(file, DESKTOP_ENTRY_LIMIT);
    // An editor may have saved it with CR LF line ends; read as LF ends.
    // Launchwright's own launchers are recognised by their bytes as they
    // are (it writes LF only).
    const DesktopEntry entry = parse_desktop_entry(QByteArray(text).replace("\r\n", "\n"), file.text());
    if (entry.value(QStringLiteral("Type")) != QStringLiteral("Application"))
        throw DeployError(QCoreApplication::translate("launchwright::LauncherProfile",
                                                      "Not an application launcher: %1\nIts Type is not Application.")
                              .arg(file.text()));
    const auto name = entry.value(QStringLiteral("Name"));
    if (!name)
        throw DeployError(QCoreApplication::translate("launchwright::LauncherProfile",
                                                      "Not an application launcher: %1\nIt has no Name.")
                              .arg(file.text()));

    LauncherProfile profile{
        .entry = menu_entry_of(entry),
        .binary = std::nullopt,
        .icon = std::nullopt,
        .parent_directory = std::nullopt,
        .launchwright_own = false,
    };
    // A missing or badly quoted Exec gives an empty list, and exec.value(0) is then an empty
    // string that file_path refuses. Only the first word is tried: "/opt/a/run %f" gives
    // /opt/a/run, "env A=1 /opt/a/run" gives no binary.
    const QStringList exec = exec_arguments(entry.value(QStringLiteral("Exec")).value_or(QString()));
    const auto own = recognise_launcher(file, text);
    profile.launchwright_own = own.has_value();
    if (own)
        profile.parent_directory = own->deployment_folder.parent().text();
    else if (const auto program = file_path(exec.value(0)))
        profile.binary = program->text();
    // recognise_launcher takes the icon's own folder as the deployment folder, so a recognised
    // launcher gives no icon here.
    if (const auto icon = file_path(entry.value(QStringLiteral("Icon")).value_or(QString()));
        icon && !(own && is_same_or_inside(*icon, own->deployment_folder)))
        profile.icon = icon->text();
    return profile;
}

QString profile_filled_text(const Path &file)
{
    return QCoreApplication::translate("launchwright::LauncherProfile", "Profile filled from launcher: %1")
        .arg(file.text());
}

} // namespace launchwright
