#include "app_info.h"
#include "translation/translations.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    launchwright::install_translations(app);
    // The window's title is made from these two.
    QApplication::setApplicationName(launchwright::APP_NAME);
    QApplication::setApplicationVersion(launchwright::APP_VERSION);
    // Lets the desktop (Wayland in particular) match the window to the
    // installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(launchwright::APP_ID);
    launchwright::MainWindow window;
    window.show();
    return QApplication::exec();
}
