// The start-up yardstick: the same widget tree, texts and style sheet as
// Launchwright's window, built by the same functions, with nothing behind it
// (no slots, no engine, no defaults read from the environment). Launchwright's
// start-up is measured against this program, so anything it does beyond
// building its window shows up as the difference.
#include "app_info.h"
#include "ui/theme.h"
#include "ui/window_layout.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(launchwright::APP_NAME);
    QApplication::setApplicationVersion(launchwright::APP_VERSION);
    QMainWindow window;
    window.setWindowTitle(launchwright::APP_NAME + u' ' + launchwright::APP_VERSION);
    window.resize(1600, 900);
    window.setMinimumSize(1280, 780);
    const launchwright::FormCard form = launchwright::build_form_card();
    // The window shows the home folder here; a fixed text of the same kind
    // stands in for it.
    form.parent_input->setText(QStringLiteral("/home/user"));
    window.setCentralWidget(
        launchwright::build_page(launchwright::build_header_card(), form.card, launchwright::build_output_card().card));
    window.setStyleSheet(launchwright::theme_style_sheet());
    window.show();
    return QApplication::exec();
}
