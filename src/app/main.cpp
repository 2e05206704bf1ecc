#include "app_info.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(launchwright::APP_NAME);
    launchwright::MainWindow window;
    window.show();
    return QApplication::exec();
}
