// The window's program and scripts/run started as a user starts them, with
// and without a graphical session: what they print and how they end.

#include "app_info.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::TempHome;

namespace {

const QString program = QStringLiteral(LAUNCHWRIGHT_PROGRAM);
const QString source_dir = QStringLiteral(LAUNCHWRIGHT_SOURCE_DIR);
const QString no_display_line = u"launchwright: no display to open the window on: "_s;

// An environment with nothing of a graphical session: the variables of the
// test's own environment that name a display or a Qt platform are left out,
// and HOME is the temporary one. "NAME=value" entries are added.
QProcessEnvironment session(const QString &home, const QStringList &variables)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XDG_SESSION_TYPE"_s})
        env.remove(name);
    env.insert(u"HOME"_s, home);
    for (const QString &variable : variables)
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return env;
}

struct Ended {
    bool finished = false;
    int exit_code = -1;
    QString out;
    QString err;
};

Ended run(const QString &command, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(command, args);
    Ended ended;
    ended.finished = process.waitForFinished(30000);
    if (!ended.finished) {
        process.kill();
        process.waitForFinished();
    }
    ended.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ended.out = QString::fromUtf8(process.readAllStandardOutput());
    ended.err = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

// A session without a display in the language that `locale`
// ("LANG=de_DE.UTF-8", ...) sets; the test's own locale variables are left
// out, so that only `locale` decides.
QProcessEnvironment session_in(const QString &home, const QStringList &locale)
{
    QProcessEnvironment env = session(home, {});
    for (const QString &name : env.keys()) {
        if (name == u"LANGUAGE" || name == u"LANG" || name.startsWith(u"LC_"))
            env.remove(name);
    }
    for (const QString &variable : locale)
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return env;
}

// The program's own lines of its standard error. Qt adds warnings of its own
// there that differ between its releases (a C locale gets one from Qt 6.4 but
// not from 6.8), and they are not the program's to translate.
QString own_lines(const QString &err)
{
    QStringList kept;
    for (const QString &line : err.split(u'\n')) {
        if (line.startsWith(u"launchwright"))
            kept << line;
    }
    return kept.join(u'\n');
}

} // namespace

class TestApp : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // --help and --version are the program's own and need no display.
    void answers_without_a_display_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("output");
        const QStringList version{u"launchwright %1"_s.arg(APP_VERSION)};
        const QStringList help{u"Usage: launchwright [Qt options]"_s, u"  --help "_s, u"  --version "_s,
                               u"launchwright-cli"_s, u"See man launchwright."_s};
        QTest::newRow("--version") << QStringList{u"--version"_s} << version;
        QTest::newRow("--help") << QStringList{u"--help"_s} << help;
        QTest::newRow("--version after a Qt option")
            << QStringList{u"-style"_s, u"Fusion"_s, u"--version"_s} << version;
    }
    void answers_without_a_display()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, output);
        const TempHome &home = home_;
        const Ended ended = run(program, args, session(home.path(), {}));
        QVERIFY(ended.finished);
        QCOMPARE(ended.err, QString());
        QCOMPARE(ended.exit_code, 0);
        QVERIFY(ended.out.endsWith(u'\n'));
        for (const QString &line : output)
            QVERIFY2(ended.out.contains(line), qPrintable(line + u" in:\n"_s + ended.out));
    }

    // The program's own texts follow the session's language; C and English
    // sessions get exactly what a session without any locale gets.
    void own_texts_follow_the_language_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<QString>("german");
        const QStringList help{u"--help"_s};
        const QString german_help = u"Aufruf: launchwright [Qt-Optionen]\n"_s;
        const QString german_no_display = u"launchwright: keine Anzeige, auf der sich das Fenster öffnen lässt: "
                                          u"weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt."_s;
        QTest::newRow("--help, German") << help << QStringList{u"LANG=de_DE.UTF-8"_s} << german_help;
        QTest::newRow("--help, LANGUAGE=de")
            << help << QStringList{u"LANG=en_US.UTF-8"_s, u"LANGUAGE=de"_s} << german_help;
        QTest::newRow("--help, C") << help << QStringList{u"LANG=C"_s, u"LANGUAGE=de"_s} << QString();
        QTest::newRow("--help, English") << help << QStringList{u"LANG=en_US.UTF-8"_s} << QString();
        QTest::newRow("no display, German") << QStringList() << QStringList{u"LANG=de_DE.UTF-8"_s} << german_no_display;
        QTest::newRow("no display, C") << QStringList() << QStringList{u"LC_ALL=C.UTF-8"_s, u"LANGUAGE=de"_s}
                                       << QString();
    }
    void own_texts_follow_the_language()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, locale);
        QFETCH(QString, german);
        const TempHome &home = home_;
        const Ended plain = run(program, args, session_in(home.path(), {}));
        const Ended ended = run(program, args, session_in(home.path(), locale));
        QVERIFY(plain.finished && ended.finished);
        QCOMPARE(ended.exit_code, plain.exit_code);
        if (german.isEmpty()) {
            QCOMPARE(ended.out, plain.out);
            QCOMPARE(own_lines(ended.err), own_lines(plain.err));
        } else {
            QVERIFY2((ended.out + ended.err).startsWith(german), qPrintable(ended.out + ended.err));
            QVERIFY2(ended.out != plain.out || ended.err != plain.err, qPrintable(ended.out + ended.err));
        }
    }

    // Without the display the chosen platform needs, one line names the
    // missing variable and the command line, and the status is 1. With
    // one, or with a platform that needs none, the program goes on to Qt:
    // it is then seen loading its platform plugin and is stopped there.
    void display_check_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("missing");

        const QStringList none;
        const QString neither = u"neither DISPLAY nor WAYLAND_DISPLAY is set"_s;
        QTest::newRow("no session") << none << none << neither;
        QTest::newRow("empty DISPLAY") << QStringList{u"DISPLAY="_s} << none << neither;
        QTest::newRow("X11 asked for, Wayland session")
            << QStringList{u"QT_QPA_PLATFORM=xcb"_s, u"WAYLAND_DISPLAY=wayland-9"_s} << none
            << u"DISPLAY is not set (Qt platform 'xcb')"_s;
        QTest::newRow("Wayland asked for, X11 session")
            << QStringList{u"QT_QPA_PLATFORM=wayland"_s, u"DISPLAY=:4711"_s} << none
            << u"WAYLAND_DISPLAY is not set (Qt platform 'wayland')"_s;
        QTest::newRow("-platform xcb over an offscreen variable")
            << QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << QStringList{u"-platform"_s, u"xcb"_s}
            << u"DISPLAY is not set (Qt platform 'xcb')"_s;
        QTest::newRow("either of two, neither there")
            << QStringList{u"QT_QPA_PLATFORM=wayland;xcb"_s} << none << neither;

        QTest::newRow("X11 session") << QStringList{u"DISPLAY=:4711"_s} << none << QString();
        QTest::newRow("Wayland session") << QStringList{u"WAYLAND_DISPLAY=wayland-9"_s} << none << QString();
        QTest::newRow("offscreen") << QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << none << QString();
        QTest::newRow("offscreen with options")
            << QStringList{u"QT_QPA_PLATFORM=offscreen:size=640x480"_s} << none << QString();
        QTest::newRow("-platform offscreen") << none << QStringList{u"-platform"_s, u"offscreen"_s} << QString();
        QTest::newRow("fallback to X11 session")
            << QStringList{u"QT_QPA_PLATFORM=wayland;xcb"_s, u"DISPLAY=:4711"_s} << none << QString();
        QTest::newRow("a platform of its own") << QStringList{u"QT_QPA_PLATFORM=minimal"_s} << none << QString();
    }
    void display_check()
    {
        QFETCH(QStringList, variables);
        QFETCH(QStringList, args);
        QFETCH(QString, missing);
        const TempHome &home = home_;
        // Qt names each plugin folder it looks through, which happens only
        // once the application object is being made.
        const QProcessEnvironment env = session(home.path(), variables + QStringList{u"QT_DEBUG_PLUGINS=1"_s});

        if (!missing.isEmpty()) {
            const Ended ended = run(program, args, env);
            QVERIFY(ended.finished);
            QCOMPARE(ended.exit_code, 1);
            QCOMPARE(ended.out, QString());
            QCOMPARE(ended.err, no_display_line + missing +
                                    u". Log into a desktop session, or use launchwright-cli in a terminal.\n"_s);
            return;
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, args);
        QString err;
        const auto reached_qt = [&] {
            err += QString::fromUtf8(process.readAllStandardError());
            return err.contains(u"/platforms"_s) || process.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached_qt(), 30000);
        process.kill();
        process.waitForFinished();
        err += QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(u"/platforms"_s), qPrintable(err));
        QVERIFY2(!err.contains(no_display_line), qPrintable(err));
    }

    // scripts/run stops before it installs or builds anything: the package
    // tools and CMake it would call first are fakes that leave a mark.
    void run_script_needs_a_display_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::newRow("no session") << QStringList{};
        QTest::newRow("empty variables") << QStringList{u"DISPLAY="_s, u"WAYLAND_DISPLAY="_s};
    }
    void run_script_needs_a_display()
    {
        QFETCH(QStringList, variables);
        const TempHome &home = home_;
        const QString fakebin = home.filePath(u"fakebin"_s);
        const QString mark = home.filePath(u"called"_s);
        for (const QString &tool : {u"dpkg-query"_s, u"apt-get"_s, u"sudo"_s, u"cmake"_s, u"ninja"_s}) {
            QVERIFY(testing::write_file(fakebin + u'/' + tool,
                                        "#!/bin/sh\necho \"$0\" >>'" + QFile::encodeName(mark) + "'\nexit 1\n", 0755));
        }
        QProcessEnvironment env = session(home.path(), variables);
        env.insert(u"PATH"_s, fakebin + u":/usr/bin:/bin"_s);

        const Ended ended = run(u"/bin/bash"_s, {source_dir + u"/scripts/run"_s}, env);
        QVERIFY(ended.finished);
        QCOMPARE(ended.exit_code, 1);
        QCOMPARE(ended.out, QString());
        QVERIFY2(ended.err.startsWith(u"scripts/run: no graphical session"_s), qPrintable(ended.err));
        QVERIFY2(ended.err.contains(u"xvfb-run -a scripts/run"_s), qPrintable(ended.err));
        QVERIFY2(!QFile::exists(mark), testing::read_file(mark).constData());
    }

  private:
    testing::HomeFixture home_;
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
