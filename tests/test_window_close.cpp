#include "deploy/run/generator_worker.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "ui/support_list_item.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ModalCatcher;
using launchwright::testing::ScopedEnv;
using launchwright::testing::TempHome;

namespace {

// The window's widgets are found as a user of the window would reach them:
// by their object names, which are those of the window's members.
template <typename Widget> Widget *child(const MainWindow &window, const QString &name)
{
    return window.findChild<Widget *>(name);
}

QPushButton *generate_button(const MainWindow &window)
{
    for (auto *button : window.findChildren<QPushButton *>()) {
        if (button->text() == u"Generate Desktop Shortcut"_s)
            return button;
    }
    return nullptr;
}

// Fills the form for "My Tool" from the files in `home` and starts the run.
bool start_run(MainWindow &window, const TempHome &home, const QStringList &support_folders)
{
    auto *name = child<QLineEdit>(window, u"name_input"_s);
    auto *binary = child<QLineEdit>(window, u"binary_input"_s);
    auto *icon = child<QLineEdit>(window, u"icon_input"_s);
    auto *parent = child<QLineEdit>(window, u"parent_input"_s);
    auto *launch = child<QCheckBox>(window, u"launch_check"_s);
    auto *folders = child<QListWidget>(window, u"support_folders_list"_s);
    QPushButton *generate = generate_button(window);
    if (!name || !binary || !icon || !parent || !launch || !folders || !generate)
        return false;
    name->setText(u"My Tool"_s);
    binary->setText(home.filePath(u"src/tool"_s));
    icon->setText(home.filePath(u"src/icon.png"_s));
    parent->setText(home.filePath(u"Apps"_s));
    launch->setChecked(false);
    for (const QString &folder : support_folders)
        append_support_folder(folders, Path(folder));
    generate->click();
    return true;
}

} // namespace

// Closing the window during a run ends the run at its next safe point and
// the window's close returns at once, leaving no process behind; what was
// done stays done.
class TestWindowClose : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void close_during_a_hung_tool()
    {
        QVERIFY(testing::make_entries(home_.path(), {u"x:src/tool"_s, u"f:src/icon.png"_s}));
        // A validator that never ends, with a child of its own; it writes
        // both process ids once it runs.
        const QString tools = home_.filePath(u"tools"_s);
        const QString pid_file = home_.filePath(u"pids"_s);
        QVERIFY(testing::write_file(tools + u"/desktop-file-validate"_s,
                                    QByteArray("#!/bin/sh\n") + testing::written_launcher_only +
                                        "sleep 600 &\necho $$ $! > '" + QFile::encodeName(pid_file) + "'\nwait\n",
                                    0755));
        ScopedEnv path("PATH", QFile::encodeName(tools) + ':' + qgetenv("PATH"));
        ModalCatcher catcher;

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(start_run(window, home_, {}), "a form field was not found by its object name");
        QTRY_VERIFY_WITH_TIMEOUT(testing::read_file(pid_file).contains(' '), 20000);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(window.close());
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < 1000, qPrintable(u"close took %1 ms"_s.arg(elapsed)));

        const QList<QByteArray> pids = testing::read_file(pid_file).trimmed().split(' ');
        QCOMPARE(pids.size(), 2);
        QVERIFY(!testing::process_running(pids.at(0).toInt()));
        QTRY_VERIFY_WITH_TIMEOUT(!testing::process_running(pids.at(1).toInt()), 500);
        // The launcher written before the tool ran stays; no message box
        // appeared for the closed window.
        QVERIFY(QFile::exists(home_.filePath(u".local/share/applications/My-Tool.desktop"_s)));
        QCOMPARE(catcher.titles, QStringList());
    }

    void close_during_a_slow_copy()
    {
        QVERIFY(testing::make_entries(home_.path(), {u"x:src/tool"_s, u"f:src/icon.png"_s}));
        // Many support folders, each with a large file. Holes are copied as
        // holes, so each folder alone is quick; the run is made slow by the
        // log's receiver below, which holds the worker a while at the start
        // of every folder, so the whole copy takes seconds whatever the
        // machine's speed.
        constexpr int folder_count = 40;
        QStringList folders;
        for (int k = 0; k < folder_count; ++k) {
            const QString folder = home_.filePath(u"support/part%1"_s.arg(k));
            QFile data(folder + u"/data.bin"_s);
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(data.open(QIODevice::WriteOnly));
            QVERIFY(data.resize(qint64(64) << 20));
            folders << folder;
        }
        ScopedEnv path("PATH", QFile::encodeName(home_.filePath(u"no-tools"_s)));
        ModalCatcher catcher;

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(start_run(window, home_, folders), "a form field was not found by its object name");
        // Runs on the worker's thread, before the window sees the line.
        QObject slow_reader;
        QVERIFY(window.current_worker());
        QObject::connect(
            window.current_worker(), &GeneratorWorker::log, &slow_reader,
            [](const QString &line) {
                if (line.startsWith(u"Copying support folder: "_s))
                    QThread::msleep(100);
            },
            Qt::DirectConnection);
        auto *log = child<QPlainTextEdit>(window, u"log_view"_s);
        QVERIFY2(log, "the log was not found by its object name");
        QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(u"Copying support folder: part1\n"_s), 20000);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(window.close());
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < 1000, qPrintable(u"close took %1 ms"_s.arg(elapsed)));

        // The run ended part way: what was copied stays, the rest never came.
        QVERIFY(QFile::exists(home_.filePath(u"Apps/My-Tool/part0/data.bin"_s)));
        QVERIFY(!QFile::exists(home_.filePath(u"Apps/My-Tool/part%1"_s.arg(folder_count - 1))));
        QVERIFY(!QFile::exists(home_.filePath(u".local/share/applications/My-Tool.desktop"_s)));
        QCOMPARE(catcher.titles, QStringList());
    }

  private:
    testing::HomeFixture home_;
};

QTEST_MAIN(TestWindowClose)
#include "test_window_close.moc"
