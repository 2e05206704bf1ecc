// The window class learned from the verification launch, on real X servers
// (Xvfb, one that asks for a cookie and one without the X-Resource
// extension) with a real X11 program: the launcher gains StartupWMClass when
// the program's window shows, and stays as it was when none does, when
// another client only claims to be the program, when the class is too long,
// and when the display never answers.

#include "appimage_fixture.h"
#include "deploy/launcher/launcher_record.h"
#include "deploy/plan/deployment_plan.h"
#include "deploy/run/deployment.h"
#include "deploy/system/window_class.h"
#include "test_support.h"
#include "x_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <stop_token>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace launchwright;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(launchwright::WindowClassOutcome)
Q_DECLARE_METATYPE(launchwright::WindowClient)

namespace {

const QString window_class = u"Org.Example.WindowTest"_s;

// A display that takes every connection and never answers: a listener on
// this machine at the TCP port of display 127.0.0.1:N, whose thread accepts
// each connection and holds it open, unread, until the end.
class SilentDisplay final {
  public:
    SilentDisplay() = default;
    SilentDisplay(const SilentDisplay &) = delete;
    SilentDisplay &operator=(const SilentDisplay &) = delete;
    ~SilentDisplay()
    {
        if (listener_ >= 0) {
            // Wakes the accept; the thread then ends.
            ::shutdown(listener_, SHUT_RDWR);
            thread_.join();
            ::close(listener_);
        }
        for (const int held : held_)
            ::close(held);
    }

    // The first free display number from 100 on.
    bool start()
    {
        for (int number = 100; number < 400; ++number) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                ::listen(fd, 16) == 0) {
                listener_ = fd;
                display_ = "127.0.0.1:" + QByteArray::number(number);
                thread_ = std::thread([this] {
                    for (;;) {
                        const int held = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                        if (held < 0)
                            return;
                        held_.push_back(held);
                    }
                });
                return true;
            }
            ::close(fd);
        }
        return false;
    }

    QByteArray display() const { return display_; }

  private:
    int listener_ = -1;
    QByteArray display_;
    // Touched by the thread only until it is joined.
    std::vector<int> held_;
    std::thread thread_;
};

// An Xauthority file with one cookie for every display of every host.
QByteArray cookie_file(const QByteArray &cookie)
{
    const auto counted = [](const QByteArray &bytes) {
        return QByteArray(1, static_cast<char>(bytes.size() >> 8)) + static_cast<char>(bytes.size() & 0xff) + bytes;
    };
    // FamilyWild, then no address and no display number.
    return QByteArray("\xff\xff", 2) + counted({}) + counted({}) + counted("MIT-MAGIC-COOKIE-1") + counted(cookie);
}

} // namespace

class WindowClassTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        if (!window_class_reading_available())
            QSKIP("This build reads no X11 windows (libxcb was not found).");
        // Both servers ask for a cookie: the program's own connection shows
        // it as libxcb does.
        QVERIFY2(auth_dir_.isValid(), "temporary folder");
        QByteArray cookie(16, '\0');
        for (char &byte : cookie)
            byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        const QString authority = auth_dir_.filePath(u"Xauthority"_s);
        QVERIFY(testing::write_file(authority, cookie_file(cookie), 0600));
        xauthority_.emplace("XAUTHORITY", QFile::encodeName(authority));
        if (const QString why = xvfb_.start({u"-auth"_s, authority}); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString why = plain_xvfb_.start({u"-auth"_s, authority, u"-extension"_s, u"X-Resource"_s});
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(silent_.start(), "no free port for a silent display");
    }

    void cleanupTestCase() { xauthority_.reset(); }

    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void launch_learns_the_class_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("script"); // the program is this script, when given
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QStringList>("class_lines");
        QTest::addColumn<int>("most_seconds"); // how long the run may take

        const QString recorded_line = u"Window class recorded: "_s + window_class;
        QTest::newRow("window") << u"window-app"_s << QByteArray() << QString() << QString() << window_class
                                << QStringList{recorded_line} << 30;
        QTest::newRow("window shown by a child whose parent ended")
            << u"forking-window-app"_s << QByteArray() << QString() << QString() << window_class
            << QStringList{recorded_line} << 30;
        QTest::newRow("window shown by a script's program")
            << u"window-app"_s << QByteArray("#!/bin/sh\nexec \"$HOME/build/window-app\"\n") << QString() << QString()
            << window_class << QStringList{recorded_line} << 30;
        // A program that links a window library and shows none is worth a
        // line: the user can give the class.
        QTest::newRow("no window") << u"windowless-app"_s << QByteArray() << QString() << QString() << QString()
                                   << QStringList{u"Window class not learned: no X11 window of the program "
                                                  "appeared within 5 second(s)."_s}
                                   << 30;
        // A script that ends at once ends the wait at once, and in silence.
        QTest::newRow("script that ends at once") << u"window-app"_s << QByteArray("#!/bin/sh\nexit 0\n") << QString()
                                                  << QString() << QString() << QStringList() << 3;
        // What the user gives (or the program's entry declares) is the
        // class meant: the window is not asked.
        QTest::newRow("given class wins") << u"window-app"_s << QByteArray() << QString() << u"Given.Class"_s
                                          << u"Given.Class"_s << QStringList() << 30;
        // 10000 bytes are refused whole, not cut.
        QTest::newRow("class too long")
            << u"long-class-app"_s << QByteArray() << QString() << QString() << QString()
            << QStringList{u"Window class not learned: the program's window gives a class longer than 256 "
                           "byte(s)."_s}
            << 30;
        // Without X-Resource the window's own word is taken, and the log
        // says so.
        QTest::newRow("server that cannot tell the window's process")
            << u"window-app"_s << QByteArray() << u"without X-Resource"_s << QString() << window_class
            << QStringList{u"The X server cannot tell which process made the program's window (it has no "
                           "X-Resource extension); its class is taken on the window's own word."_s,
                           recorded_line}
            << 30;
        // The run goes on after the display's time is up.
        QTest::newRow("display that never answers")
            << u"window-app"_s << QByteArray() << u"silent"_s << QString() << QString()
            << QStringList{u"Window class not learned: the X11 display did not answer within 5 second(s)."_s} << 5 + 3;
    }

    void launch_learns_the_class()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, script);
        QFETCH(QString, server);
        QFETCH(QString, given);
        QFETCH(QString, recorded);
        QFETCH(QStringList, class_lines);
        QFETCH(int, most_seconds);
        testing::ScopedEnv display("DISPLAY", display_of(server));

        GeneratorConfig config = request(program);
        if (!script.isEmpty()) {
            const QString binary = home_.filePath(u"build/tool-script"_s);
            QVERIFY(testing::write_file(binary, script, 0755));
            config.binary_source = Path(binary);
        }
        config.entry.window_class = given;
        testing::RecordingReporter recorder;
        const DeploymentPlan plan = check_and_plan(config, recorder.reporter());
        QElapsedTimer run;
        run.start();
        execute_plan(config, plan, recorder.reporter());
        QVERIFY2(run.elapsed() < most_seconds * 1000, qPrintable(QString::number(run.elapsed())));

        // What the learning says comes last, after the launch.
        QCOMPARE(recorder.lines.mid(recorder.lines.indexOf(u"Application launch command completed."_s) + 1),
                 class_lines);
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

    // A display that takes the connection and never answers holds the wait
    // for DISPLAY_ANSWER_LIMIT at most, and a stop ends it within a second.
    void silent_display_ends_in_time_data()
    {
        QTest::addColumn<int>("stop_after_ms"); // none when negative
        QTest::addColumn<WindowClassOutcome>("outcome");
        QTest::newRow("time limit") << -1 << WindowClassOutcome::no_answer;
        QTest::newRow("stop") << 500 << WindowClassOutcome::stopped;
    }

    void silent_display_ends_in_time()
    {
        QFETCH(int, stop_after_ms);
        QFETCH(WindowClassOutcome, outcome);
        testing::ScopedEnv display("DISPLAY", silent_.display());
        std::stop_source stop;
        // The stop comes as from Ctrl+C, while the wait is under way.
        std::thread stopper([&stop, stop_after_ms] {
            if (stop_after_ms < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(stop_after_ms));
            stop.request_stop();
        });
        QElapsedTimer waited;
        waited.start();
        // The program: this process, which runs on meanwhile.
        const WindowClassSighting sighting =
            wait_for_window_class(::getpid(), std::chrono::seconds(5), stop.get_token());
        const qint64 elapsed = waited.elapsed();
        stopper.join();
        QCOMPARE(sighting.outcome, outcome);
        const qint64 limit = std::chrono::milliseconds(DISPLAY_ANSWER_LIMIT).count();
        if (stop_after_ms < 0) {
            QVERIFY2(elapsed >= limit - 100 && elapsed < limit + 1500, qPrintable(QString::number(elapsed)));
        } else {
            QVERIFY2(elapsed >= stop_after_ms && elapsed < stop_after_ms + 1000, qPrintable(QString::number(elapsed)));
        }
    }

    // Only a window that the program's own client made gives its class,
    // where the server can tell: another client's window that claims the
    // program's process id (_NET_WM_PID) is refused.
    void window_of_another_client_data()
    {
        QTest::addColumn<bool>("claims_other"); // the window claims another process, or its own
        QTest::addColumn<QString>("server");
        QTest::addColumn<WindowClassOutcome>("outcome");
        QTest::addColumn<WindowClient>("client");
        QTest::addColumn<bool>("claim_refused");

        QTest::newRow("another client claims the program")
            << true << QString() << WindowClassOutcome::no_window << WindowClient::checked << true;
        QTest::newRow("the program's own window")
            << false << QString() << WindowClassOutcome::found << WindowClient::checked << false;
        // Where the server cannot tell, the claim is all there is.
        QTest::newRow("a claim the server cannot check") << true << u"without X-Resource"_s << WindowClassOutcome::found
                                                         << WindowClient::server_cannot_tell << false;
    }

    void window_of_another_client()
    {
        QFETCH(bool, claims_other);
        QFETCH(QString, server);
        QFETCH(WindowClassOutcome, outcome);
        QFETCH(WindowClient, client);
        QFETCH(bool, claim_refused);
        testing::ScopedEnv display("DISPLAY", display_of(server));

        // The program: an X11 client that shows no window.
        const QString windowless = home_.filePath(u"windowless-app"_s);
        QVERIFY(QFile::copy(QStringLiteral(LAUNCHWRIGHT_X11_WINDOW_PROGRAM), windowless));
        QProcess program;
        program.start(windowless, QStringList());
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // Another client, started by the test and not by the program, whose
        // window claims the program's process, or its own.
        QProcess claimer;
        claimer.start(QStringLiteral(LAUNCHWRIGHT_X11_WINDOW_PROGRAM),
                      {u"--claim"_s, claims_other ? QString::number(program.processId()) : u"0"_s});
        QVERIFY2(claimer.waitForStarted(), qPrintable(claimer.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(claimer.canReadLine(), 20000);
        QCOMPARE(claimer.readLine(), QByteArray("mapped\n"));

        const pid_t watched = static_cast<pid_t>(claims_other ? program.processId() : claimer.processId());
        const WindowClassSighting sighting = wait_for_window_class(watched, std::chrono::seconds(2), {});
        QCOMPARE(sighting.outcome, outcome);
        QCOMPARE(sighting.claim_refused, claim_refused);
        if (outcome == WindowClassOutcome::found) {
            QCOMPARE(sighting.window_class, u"Org.Example.Claimed"_s);
            QCOMPARE(sighting.client, client);
        } else {
            QCOMPARE(sighting.window_class, QString());
        }
    }

  private:
    QByteArray display_of(const QString &server) const
    {
        if (server == u"silent"_s)
            return silent_.display();
        if (server == u"without X-Resource"_s)
            return plain_xvfb_.display();
        return xvfb_.display();
    }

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
    QTemporaryDir auth_dir_;
    std::optional<testing::ScopedEnv> xauthority_;
    // Declared after the cookie: the servers end first.
    testing::XServer xvfb_;
    testing::XServer plain_xvfb_;
    SilentDisplay silent_;
};

QTEST_GUILESS_MAIN(WindowClassTest)
#include "test_window_class.moc"
