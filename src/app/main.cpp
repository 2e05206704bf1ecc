#include "app_info.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(launchwright::APP_NAME);
    // Lets the desktop (Wayland in particular) match the window to the
    // installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvanta.Launchwright"));
    launchwright::MainWindow window;
    window.show();
    return QApplication::exec();
}
