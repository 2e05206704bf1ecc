#include "ui/main_window.h"

#include "deploy/launcher/launcher_profile.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/text.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace launchwright {

bool MainWindow::_in_profile(const QObject *watched) const
{
    const QWidget *rows = profile_scroll->widget();
    return watched == rows || (watched->isWidgetType() && rows->isAncestorOf(static_cast<const QWidget *>(watched)));
}

void MainWindow::_fill_from_launcher(const QString &launcher)
{
    const Path file(launcher);
    LauncherProfile profile;
    try {
        profile = profile_from_launcher(file);
    } catch (const DeployError &error) {
        QMessageBox::warning(this, tr("Launcher Not Read"), shown_text(error.message()));
        return;
    }
    // A class or types the launcher recorded stay for the next deployment.
    _show_entry(profile.entry);
    // The deployed copies cannot be their own sources: Binary and the
    // support folders stay for the user to pick, and so does an icon that
    // lies in the deployment folder.
    if (profile.parent_directory)
        parent_input->setText(*profile.parent_directory);
    if (profile.icon)
        icon_input->setText(*profile.icon);
    if (profile.binary) {
        binary_input->setText(*profile.binary);
        _offer_command_link(false);
    }
    log_view->appendPlainText(shown_line(profile_filled_text(file)));
}

} // namespace launchwright
