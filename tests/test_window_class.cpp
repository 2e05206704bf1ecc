// The window class learned from the verification launch, on a real X server
// (Xvfb) with a real X11 program: the launcher gains StartupWMClass when the
// program's window shows, and stays as it was when none does.

#include "appimage_fixture.h"
#include "deploy/launcher/launcher_record.h"
#include "deploy/plan/deployment_plan.h"
#include "deploy/run/deployment.h"
#include "deploy/system/window_class.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

const QString window_class = u"Org.Example.WindowTest"_s;

} // namespace

class WindowClassTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        if (!window_class_reading_available())
            QSKIP("This build reads no X11 windows (libxcb was not found).");
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
            QSKIP("Xvfb is not installed (package xvfb).");
        // The server picks a free display and says which on its output.
        xvfb_.start(u"Xvfb"_s,
                    {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"320x240x24"_s});
        QVERIFY2(xvfb_.waitForStarted(), qPrintable(xvfb_.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(xvfb_.canReadLine(), 20000);
        const QByteArray number = xvfb_.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb named no display");
        display_ = ':' + number;
    }

    void cleanupTestCase()
    {
        // The test programs end when their server goes.
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            QVERIFY(xvfb_.waitForFinished(20000));
        }
    }

    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void launch_learns_the_class_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QStringList>("class_lines");

        QTest::newRow("window") << u"window-app"_s << QString() << window_class
                                << QStringList{u"Window class recorded: "_s + window_class};
        QTest::newRow("window shown by a child whose parent ended")
            << u"forking-window-app"_s << QString() << window_class
            << QStringList{u"Window class recorded: "_s + window_class};
        QTest::newRow("no window") << u"windowless-app"_s << QString() << QString()
                                   << QStringList{u"Window class not learned: no X11 window of the program "
                                                  "appeared within 5 second(s)."_s};
        // What the user gives (or the program's entry declares) is the
        // class meant: the window is not asked.
        QTest::newRow("given class wins") << u"window-app"_s << u"Given.Class"_s << u"Given.Class"_s << QStringList();
    }

    void launch_learns_the_class()
    {
        QFETCH(QString, program);
        QFETCH(QString, given);
        QFETCH(QString, recorded);
        QFETCH(QStringList, class_lines);
        testing::ScopedEnv display("DISPLAY", display_);

        GeneratorConfig config = request(program);
        config.entry.window_class = given;
        testing::RecordingReporter recorder;
        execute_plan(config, check_and_plan(config, recorder.reporter()), recorder.reporter());

        QCOMPARE(recorder.lines.filter(u"Window class"_s), class_lines);
        const QString launcher = home_.filePath(u".local/share/applications/My-Tool.desktop"_s);
        const QStringList lines = QString::fromUtf8(testing::read_file(launcher)).split(u'\n', Qt::SkipEmptyParts);
        if (recorded.isEmpty()) {
            QCOMPARE(lines.size(), 13);
            QVERIFY(lines.filter(u"StartupWMClass"_s).isEmpty());
        } else {
            QCOMPARE(lines.size(), 14);
            QCOMPARE(lines.last(), u"StartupWMClass="_s + recorded);
        }
        // The launcher stays one of ours, with its class, and valid.
        const auto application = read_deployed_application(Path(launcher));
        QVERIFY(application);
        QCOMPARE(application->entry.window_class, recorded);
        validate(launcher);
    }

    // Without a display (a native Wayland session) there is nothing to read.
    void no_display_leaves_the_launcher()
    {
        testing::ScopedEnv display("DISPLAY", QByteArray(), true);
        GeneratorConfig config = request(u"window-app"_s);
        testing::RecordingReporter recorder;
        execute_plan(config, check_and_plan(config, recorder.reporter()), recorder.reporter());
        QCOMPARE(recorder.lines.filter(u"Window class"_s),
                 QStringList{u"Window class not learned: no X11 display to read the program's window from; give it "
                             "as the window class if the taskbar needs it."_s});
        const QString launcher = home_.filePath(u".local/share/applications/My-Tool.desktop"_s);
        QCOMPARE(QString::fromUtf8(testing::read_file(launcher)).count(u'\n'), 13);
    }

  private:
    // "My Tool" from the test program under the name `program`, launched
    // after generation.
    GeneratorConfig request(const QString &program)
    {
        const QString binary = home_.filePath(u"build/"_s + program);
        QDir().mkpath(home_.filePath(u"build"_s));
        [&] { QVERIFY(QFile::copy(QStringLiteral(LAUNCHWRIGHT_X11_WINDOW_PROGRAM), binary)); }();
        QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        [&] { QVERIFY(testing::write_file(home_.filePath(u"build/tool.png"_s), testing::tiny_png())); }();
        GeneratorConfig config =
            testing::my_tool_request(binary, home_.filePath(u"build/tool.png"_s), home_.filePath(u"Apps"_s));
        config.launch_after = true;
        return config;
    }

    static void validate(const QString &launcher)
    {
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty())
            return;
        QProcess process;
        process.start(validator, {launcher});
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardOutput().constData());
    }

    testing::HomeFixture home_;
    QProcess xvfb_;
    QByteArray display_;
};

QTEST_GUILESS_MAIN(WindowClassTest)
#include "test_window_class.moc"
