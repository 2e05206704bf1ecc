// Drives the real window for scripts/screenshot: fills the form with the
// sample that the script prepared, saves pictures of the window at its
// default and its minimum size, presses Generate and saves the finished run
// with its log and progress bar, once as the window alone and once as the
// whole screen with the outcome's message box over it.
//
//     launchwright_screenshot OUTPUT_FOLDER SAMPLE_FOLDER [SUFFIX]
//
// With a SUFFIX only the two sizes are saved, as window-default SUFFIX.png
// and window-minimum SUFFIX.png, and nothing is run: the script uses it for
// the pictures at a QT_SCALE_FACTOR above 1.
//
// SAMPLE_FOLDER holds bin/kestrel-notes, kestrel-notes.png and the support
// folders assets, templates and data. HOME must point at a scratch folder:
// the run deploys into $HOME/Applications and writes its launcher below it.
#include "app_info.h"
#include "deploy/system/path.h"
#include "ui/main_window.h"
#include "ui/support_list_item.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

using namespace launchwright;

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Lets layout, polish and painting catch up; the pictures are taken from
// what the window has drawn by then.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(const QPixmap &picture, const QString &path)
{
    if (!picture.save(path, "PNG")) {
        err() << "launchwright_screenshot: cannot write " << path << Qt::endl;
        return false;
    }
    QTextStream(stdout) << path << " (" << picture.width() << "x" << picture.height() << ")" << Qt::endl;
    return true;
}

// A widget of the window by its object name; the driver cannot go on
// without it.
template <typename Widget> Widget *child(const MainWindow &window, const QString &name)
{
    auto *widget = window.findChild<Widget *>(name);
    if (widget == nullptr) {
        err() << "launchwright_screenshot: the window has no " << name << Qt::endl;
        std::exit(1);
    }
    return widget;
}

void set_text(const MainWindow &window, const QString &field, const QString &text)
{
    child<QLineEdit>(window, field)->setText(text);
}

void fill(const MainWindow &window, const QDir &sample)
{
    set_text(window, QStringLiteral("name_input"), QStringLiteral("Kestrel Notes"));
    set_text(window, QStringLiteral("generic_input"), QStringLiteral("Note Taker"));
    set_text(window, QStringLiteral("comment_input"), QStringLiteral("Plain-text notes with instant search"));
    set_text(window, QStringLiteral("binary_input"), sample.filePath(QStringLiteral("bin/kestrel-notes")));
    set_text(window, QStringLiteral("icon_input"), sample.filePath(QStringLiteral("kestrel-notes.png")));
    set_text(window, QStringLiteral("parent_input"), QDir::home().filePath(QStringLiteral("Applications")));
    set_text(window, QStringLiteral("categories_input"), QStringLiteral("Utility;Office;"));
    set_text(window, QStringLiteral("keywords_input"), QStringLiteral("notes;text;search;"));
    // The list is filled the way "Add Folder" fills it.
    auto *list = child<QListWidget>(window, QStringLiteral("support_folders_list"));
    for (const QString &name : {QStringLiteral("assets"), QStringLiteral("templates"), QStringLiteral("data")})
        append_support_folder(list, resolve(Path(sample.filePath(name))));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(APP_NAME);
    QApplication::setApplicationVersion(APP_VERSION);
    if (argc != 3 && argc != 4) {
        err() << "usage: launchwright_screenshot OUTPUT_FOLDER SAMPLE_FOLDER [SUFFIX]" << Qt::endl;
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QDir sample(QString::fromLocal8Bit(argv[2]));
    const QString suffix = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();

    MainWindow window;
    fill(window, sample);
    window.show();
    window.activateWindow();
    // Focus and a selected folder show the theme's red focus border and
    // selection colour in the pictures.
    child<QLineEdit>(window, QStringLiteral("name_input"))->setFocus();
    child<QListWidget>(window, QStringLiteral("support_folders_list"))->item(1)->setSelected(true);
    settle(700);

    if (!save(window.grab(), output.filePath(QStringLiteral("window-default%1.png").arg(suffix))))
        return 1;
    window.resize(window.minimumSize());
    settle(500);
    if (!save(window.grab(), output.filePath(QStringLiteral("window-minimum%1.png").arg(suffix))))
        return 1;
    if (argc == 4)
        return 0;
    window.resize(1600, 900);
    settle(500);

    // The outcome's box is modal: it is answered from a timer running in its
    // own event loop, after the finished window has been saved.
    int status = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        poll.stop();
        settle(500);
        QTextStream(stdout) << "outcome: " << box->windowTitle() << ": " << box->text() << Qt::endl;
        const bool saved =
            save(window.grab(), output.filePath(QStringLiteral("finished-run.png"))) &&
            save(window.screen()->grabWindow(0), output.filePath(QStringLiteral("finished-run-screen.png")));
        status = saved ? 0 : 1;
        box->accept();
        QCoreApplication::exit(status);
    });
    poll.start(50);
    QTimer::singleShot(60000, &window, [] {
        err() << "launchwright_screenshot: the run did not finish within a minute" << Qt::endl;
        QCoreApplication::exit(1);
    });
    // The style sheet knows the Generate button by this name.
    child<QPushButton>(window, QStringLiteral("PrimaryButton"))->click();
    QApplication::exec();
    return status;
}
