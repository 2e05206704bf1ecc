#include "deploy/remove/removal.h"

#include "deploy/launcher/command_link.h"
#include "deploy/launcher/launcher_folder.h"
#include "deploy/launcher/menu_refresh.h"
#include "deploy/launcher/naming.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/process.h"
#include "deploy/system/progress.h"
#include "deploy/system/protected_folders.h"
#include "deploy/system/text.h"
#include "deploy/system/trash.h"

#include <QCoreApplication>

namespace launchwright {

namespace {

// Why the application may not go, with %1 for its name and %2 for its
// deployment folder.
QString refusal_text(ProtectedFolder folder)
{
    switch (folder) {
    case ProtectedFolder::Home:
        return QCoreApplication::translate(
            "launchwright::Removal",
            "Refusing to remove %1: its deployment folder %2 is the home folder or a folder above it.");
    case ProtectedFolder::Trash:
        return QCoreApplication::translate("launchwright::Removal",
                                           "Refusing to remove %1: its deployment folder %2 lies in the Trash or "
                                           "holds it.");
    case ProtectedFolder::LauncherFolder:
        return QCoreApplication::translate("launchwright::Removal",
                                           "Refusing to remove %1: its deployment folder %2 is the launcher folder, "
                                           "lies in it or holds it.");
    }
    return {};
}
// The launcher's slug is its file name; a name given as typed is matched
// through its slug first, and then as the Name the launcher shows, which
// can differ from the typed one where a control character was dropped. A
// name with no character a file name keeps has no slug of its own: the
// fallback "Application" it would get is another application's, so such a
// name matches only by the exact Name.
const DeployedApplication *find_application(const std::vector<DeployedApplication> &applications, const QString &name)
{
    const QString slug = own_slug(name);
    const QString launcher_name = slug + QStringLiteral(".desktop");
    for (const DeployedApplication &application : applications) {
        if (!slug.isEmpty() && application.launcher.final_name() == launcher_name)
            return &application;
    }
    for (const DeployedApplication &application : applications) {
        if (application.entry.name == name)
            return &application;
    }
    return nullptr;
}

} // namespace

Removal plan_removal(const QString &name, const Reporter &reporter, RemovalUse use)
{
    const QString wanted = trim_text(name);
    if (wanted.isEmpty())
        throw DeployError(QCoreApplication::translate("launchwright::Removal", "Application name is required."));
    const Path launcher_dir = launcher_folder();
    const std::vector<DeployedApplication> applications = list_deployed_applications(launcher_dir);
    const DeployedApplication *found = find_application(applications, wanted);
    if (found == nullptr) {
        const Path same_name = launcher_dir.joined(own_slug(wanted) + QStringLiteral(".desktop"));
        if (!own_slug(wanted).isEmpty() && status_of(same_name, false))
            throw DeployError(QCoreApplication::translate("launchwright::Removal",
                                                          "%1 was not written by Launchwright, so it is left alone.")
                                  .arg(same_name.text()));
        throw DeployError(
            QCoreApplication::translate("launchwright::Removal",
                                        "No application named %1 was deployed with Launchwright (looked in %2).")
                .arg(wanted, launcher_dir.text()));
    }

    Removal removal{*found, launcher_dir, true, {}, {}};
    const DeployedApplication &application = removal.application;
    // A deployment of this application that is under way would write into
    // what is about to move; its lock is the deployment's, by the same slug.
    const QString slug = application.launcher.final_name().chopped(QStringLiteral(".desktop").size());
    if (use == RemovalUse::remove)
        removal.run_lock = std::make_shared<const RunLock>(lock_run(slug));
    else
        check_run_unlocked(slug);
    reporter.log(QCoreApplication::translate("launchwright::Removal", "Target application directory: %1")
                     .arg(application.deployment_folder.text()));
    reporter.log(
        QCoreApplication::translate("launchwright::Removal", "Desktop launcher: %1").arg(application.launcher.text()));
    removal.command_link = linked_command(application);
    if (removal.command_link)
        reporter.log(
            QCoreApplication::translate("launchwright::Removal", "Command link: %1").arg(removal.command_link->text()));

    if (const auto protected_one = protected_folder(application.deployment_folder, launcher_dir))
        throw DeployError(
            refusal_text(*protected_one).arg(application.entry.name, application.deployment_folder.text()));
    // The folder goes as it stands: a link there would go to the Trash as a
    // link and leave the files it leads to, which is not what was asked.
    const auto st = status_of(application.deployment_folder, false);
    if (!st)
        removal.folder_present = false;
    else if (S_ISLNK(st->st_mode))
        throw DeployError(
            QCoreApplication::translate("launchwright::Removal",
                                        "Refusing to remove %1: its deployment folder %2 is a symbolic link.")
                .arg(application.entry.name, application.deployment_folder.text()));
    else if (!S_ISDIR(st->st_mode))
        throw DeployError(
            QCoreApplication::translate("launchwright::Removal",
                                        "Refusing to remove %1: its deployment folder %2 is not a folder.")
                .arg(application.entry.name, application.deployment_folder.text()));
    return removal;
}

QString execute_removal(const Removal &removal, const Reporter &reporter, const RunLimits &limits)
{
    const DeployedApplication &application = removal.application;
    stop_point(reporter.stop);
    if (removal.folder_present) {
        move_to_trash(application.deployment_folder);
        reporter.log(QCoreApplication::translate("launchwright::Removal", "Moved deployment folder to the Trash: %1")
                         .arg(application.deployment_folder.text()));
    } else {
        reporter.log(QCoreApplication::translate("launchwright::Removal", "Deployment folder not found: %1")
                         .arg(application.deployment_folder.text()));
    }
    reporter.progress(progress::folder_removed);

    // Between the two: the launcher still lists the application while its
    // link is there, and a link left would only lead into the Trash. One
    // that was changed meanwhile into anything but a link into the folder is
    // no longer the application's, and stays.
    stop_point(reporter.stop);
    const bool link_moved = removal.command_link && links_into(*removal.command_link, application.deployment_folder);
    if (link_moved) {
        move_to_trash(*removal.command_link);
        reporter.log(QCoreApplication::translate("launchwright::Removal", "Moved command link to the Trash: %1")
                         .arg(removal.command_link->text()));
    }

    stop_point(reporter.stop);
    move_to_trash(application.launcher);
    reporter.log(QCoreApplication::translate("launchwright::Removal", "Moved desktop launcher to the Trash: %1")
                     .arg(application.launcher.text()));
    reporter.progress(progress::launcher_removed);
    // The moves are on the disk before the removal says it is done.
    std::vector<Path> moved_from{removal.launcher_dir};
    if (removal.folder_present)
        moved_from.push_back(application.deployment_folder.parent());
    if (link_moved)
        moved_from.push_back(removal.command_link->parent());
    flush_file_systems(moved_from);

    // Both are gone: a refresh that fails only delays the menu, so it is
    // a warning; a stop ends the wait at once.
    const MenuRefresh refresh = refresh_menu(removal.launcher_dir, reporter.stop, limits);
    switch (refresh.outcome) {
    case MenuRefresh::Outcome::refreshed:
        reporter.log(QCoreApplication::translate("launchwright::Removal", "Application menu database refreshed."));
        break;
    case MenuRefresh::Outcome::warned:
        reporter.log(QCoreApplication::translate("launchwright::Removal",
                                                 "Menu refresh returned a warning; the launcher was still removed."));
        break;
    case MenuRefresh::Outcome::failed:
        reporter.log(QCoreApplication::translate("launchwright::Removal",
                                                 "Menu refresh failed; the launcher was still removed: %1")
                         .arg(refresh.failure));
        break;
    case MenuRefresh::Outcome::not_installed:
        reporter.log(QCoreApplication::translate("launchwright::Removal",
                                                 "update-desktop-database not found; menu refresh skipped."));
        break;
    }
    reporter.progress(progress::finished);
    QStringList moved;
    if (removal.folder_present)
        moved << application.deployment_folder.text();
    if (link_moved)
        moved << removal.command_link->text();
    moved << application.launcher.text();
    return QCoreApplication::translate("launchwright::Removal", "Application removed: %1\n\nMoved to the Trash:\n%2")
        .arg(application.entry.name, moved.join(u'\n'));
}

} // namespace launchwright
