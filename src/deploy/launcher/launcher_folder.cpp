#include "deploy/launcher/launcher_folder.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/path.h"
#include "deploy/system/xdg_folders.h"

#include <QCoreApplication>

namespace launchwright {

void check_folders_on_the_way(const Path &base, const Path &folder, const char *refusal)
{
    Path on_the_way = base;
    for (const QString &name : folder.components().mid(base.components().size())) {
        on_the_way = on_the_way.joined(name);
        if (!status_of(on_the_way, false))
            break;
        const auto st = status_of(on_the_way);
        if (!st || !S_ISDIR(st->st_mode))
            throw DeployError(
                QCoreApplication::translate("launchwright::DeploymentPlan", refusal).arg(on_the_way.text()));
    }
}

// The launcher folder is where the menu reads the user's launchers:
// $XDG_DATA_HOME/applications when that variable holds an absolute path,
// else the folder below the home folder. An empty HOME stands for "/" where a
// path begins with "~", but a launcher folder made at
// /.local/share/applications, or in a home folder that does not exist, would
// be one that no desktop reads.
Path launcher_folder()
{
    if (const auto data_home = xdg_data_home()) {
        const Path folder = data_home->joined(QStringLiteral("applications"));
        check_folders_on_the_way(Path(folder.root()), folder);
        return folder;
    }
    if (qEnvironmentVariableIsSet("HOME") && qEnvironmentVariableIsEmpty("HOME"))
        throw DeployError(QCoreApplication::translate(
            "launchwright::DeploymentPlan", "HOME is empty, so there is no home folder for the desktop launcher."));
    const Path home = home_directory();
    if (!home.is_absolute() || home.components().isEmpty())
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "The home folder \"%1\" cannot hold the desktop launcher: it must be an "
                                        "absolute path other than \"/\".")
                .arg(home.text()));
    // A name that is not valid UTF-8 reaches the program changed, and the
    // changed name names no folder: that is the cause, not a missing home.
    if (home.text().contains(QChar::ReplacementCharacter) && !status_of(home, false))
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                      "The home folder %1 cannot hold the desktop launcher: its name "
                                                      "is not valid UTF-8.")
                              .arg(home.text()));
    if (const auto status = status_of(home); !status || !S_ISDIR(status->st_mode))
        throw DeployError(QCoreApplication::translate(
                              "launchwright::DeploymentPlan",
                              "The home folder %1 does not exist, so there is no place for the desktop launcher.")
                              .arg(home.text()));
    const Path folder = home.joined(QStringLiteral(".local/share/applications"));
    check_folders_on_the_way(home, folder);
    return folder;
}

} // namespace launchwright
