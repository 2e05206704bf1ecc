/*
 * Runs small shell scripts through find_program and run_captured and checks what comes back: the
 * program found, the exit status, both output streams and the text of any DeployError. Scripts are
 * written into a temporary home, and those that hang record their process ids there, so the tests
 * can look for survivors after a stop or a time limit. Calls that may throw are caught first and
 * judged afterwards where descriptors must be restored or a thread joined. The program has its own
 * main because the locale must be set before anything else.
 */
#include "deploy/system/deploy_error.h"
#include "deploy/system/process.h"
#include "deploy/system/reporter.h"
#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <stop_token>
#include <thread>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ScopedCurrentDir;
using launchwright::testing::ScopedEnv;

namespace {

// The highest resident memory of this process so far, in KiB.
qint64 peak_memory_kib()
{
    // The line looks like "VmHWM: 12345 kB" with blanks after the colon. Cutting the six
    // characters of the label, trimming and splitting at the space leaves "12345".
    for (const QByteArray &line : testing::read_file(u"/proc/self/status"_s).split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// Tests come as a data method and a test method of the same base name. The free functions under
// test share some of these names, hence the namespace in front of their calls.
class TestProcess : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void find_program_data()
    {
        // In "path" and "expected", {t} stands for the temporary folder, which
        // is also the working directory; an empty "expected" means not found.
        QTest::addColumn<bool>("path_set");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // A missing PATH differs from an empty one: here the default folders are searched, while
        // the next row must find nothing even though the working directory holds a match.
        QTest::newRow("PATH unset searches the system default")
            << false << QString() << QStringList() << u"sh"_s << u"/bin/sh"_s;
        QTest::newRow("PATH empty searches nowhere, not the working directory")
            << true << QString() << QStringList{u"x:tool"_s} << u"tool"_s << QString();
        QTest::newRow("first folder holding it wins")
            << true << u"{t}/a:{t}/b"_s << QStringList{u"x:a/tool"_s, u"x:b/tool"_s} << u"tool"_s << u"{t}/a/tool"_s;
        // An empty entry beside a colon means the working directory. The result is the bare
        // "tool", neither "./tool" nor an absolute path.
        QTest::newRow("leading empty entry is the working directory")
            << true << u":{t}/a"_s << QStringList{u"x:tool"_s, u"x:a/tool"_s} << u"tool"_s << u"tool"_s;
        QTest::newRow("empty entry in the middle")
            << true << u"{t}/a::{t}/b"_s << QStringList{u"x:tool"_s, u"x:b/tool"_s} << u"tool"_s << u"tool"_s;
        QTest::newRow("trailing empty entry")
            << true << u"{t}/a:"_s << QStringList{u"x:tool"_s} << u"tool"_s << u"tool"_s;
        // The entry is normalised from "rel//bin/" to "rel/bin" but stays relative, so the result
        // depends on the working directory.
        QTest::newRow("relative entry keeps its text")
            << true << u"rel//bin/"_s << QStringList{u"x:rel/bin/tool"_s} << u"tool"_s << u"rel/bin/tool"_s;
        // Folders usually carry execute bits too, so the permission alone does not make a match a
        // program.
        QTest::newRow("folder of that name is skipped")
            << true << u"{t}/a:{t}/b"_s << QStringList{u"d:a/tool"_s, u"x:b/tool"_s} << u"tool"_s << u"{t}/b/tool"_s;
        QTest::newRow("file without execute permission is skipped")
            << true << u"{t}/a:{t}/b"_s << QStringList{u"f:a/tool"_s, u"x:b/tool"_s} << u"tool"_s << u"{t}/b/tool"_s;
        // The link's own path is returned, not the path of its target, so a program that looks at
        // the name it was called by still sees the link's name.
        QTest::newRow("link to a program counts, named by the link")
            << true << u"{t}/a"_s << QStringList{u"x:real/tool"_s, u"l:../real/tool>a/tool"_s} << u"tool"_s
            << u"{t}/a/tool"_s;
        QTest::newRow("dangling link is skipped")
            << true << u"{t}/a:{t}/b"_s << QStringList{u"l:missing>a/tool"_s, u"x:b/tool"_s} << u"tool"_s
            << u"{t}/b/tool"_s;
        QTest::newRow("missing folders and no match")
            << true << u"{t}/none:{t}/a"_s << QStringList{u"x:a/other"_s} << u"tool"_s << QString();
    }

    void find_program()
    {
        QFETCH(bool, path_set);
        QFETCH(QString, path);
        QFETCH(QStringList, entries);
        QFETCH(QString, name);
        QFETCH(QString, expected);

        const QString root = home_.path();
        QVERIFY(testing::make_entries(root, entries));
        ScopedCurrentDir cwd(root);
        // The third argument unsets PATH when path_set is false. The placeholder is replaced in a
        // temporary copy, because replace changes the string it is called on.
        ScopedEnv env("PATH", QFile::encodeName(QString(path).replace(u"{t}"_s, root)), !path_set);

        const std::optional<Path> found = launchwright::find_program(name);
        // Empty expected text stands for no match. A path found against expectation is printed to
        // help explain the failure.
        if (expected.isEmpty()) {
            QVERIFY2(!found, qPrintable(found ? found->text() : QString()));
        } else {
            QVERIFY(found);
            QCOMPARE(found->text(), expected.replace(u"{t}"_s, root));
        }
    }

    void run_captured_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        QTest::newRow("streams kept apart") << QByteArray("echo to-out\necho to-err >&2\necho more-out\n")
                                            << QStringList() << 0 << u"to-out\nmore-out\n"_s << u"to-err\n"_s;
        // CR LF counts as one line end and a lone CR as another. In "c\r\r\n" the first CR ends
        // the line and the CR LF adds an empty one, giving "c\n\n".
        QTest::newRow("CR LF and lone CR become LF")
            << QByteArray("printf 'a\\r\\nb\\rc\\r\\r\\n'\nprintf 'x\\ry\\r' >&2\n") << QStringList() << 0
            << u"a\nb\nc\n\n"_s << u"x\ny\n"_s;
        QTest::newRow("exit status") << QByteArray("exit 3\n") << QStringList() << 3 << QString() << QString();
        // The shell sends SIGTERM, number 15, to itself. Death by a signal is reported as 128 plus
        // its number, here 143, so it cannot be mistaken for exit status 0.
        QTest::newRow("killed by a signal is not success")
            << QByteArray("kill -TERM $$\n") << QStringList() << 128 + 15 << QString() << QString();
        // The brackets show where each argument begins and ends. "$HOME" and "*" must arrive
        // unexpanded, and the empty argument must not vanish.
        QTest::newRow("arguments passed verbatim, no shell")
            << QByteArray("for a in \"$@\"; do printf '[%s]' \"$a\"; done\n")
            << QStringList{u"a b"_s, u"$HOME"_s, u"*"_s, QString(), u"é"_s} << 0 << u"[a b][$HOME][*][][é]"_s
            << QString();
        QTest::newRow("UTF-8 text") << QByteArray("printf 'gr\\303\\274\\303\\237e \\342\\202\\254\\n'\n")
                                    << QStringList() << 0 << u"grüße €\n"_s << QString();
        // Each stream keeps its first 64 KiB and a line saying the rest was
        // cut; the tool is read to its end all the same.
        const QString cut = u"\n"_s + output_cut_text() + u"\n"_s;
        // Standard error gets 20000 lines of 12 bytes, 240000 in total, before standard output
        // gets 220000. That is more than a pipe holds by default, so reading one stream to its end
        // before the other would leave the tool blocked. Status 4 shows that the script got to its
        // last line.
        QTest::newRow("large output on both streams is cut, without blocking")
            << QByteArray("yes e0123456789 | head -n 20000 >&2\nyes 0123456789 | head -n 20000\nexit 4\n")
            << QStringList() << 4 << u"0123456789\n"_s.repeated(20000).left(65536) + cut
            << u"e0123456789\n"_s.repeated(20000).left(65536) + cut;
        // The limit is inclusive: 65536 bytes pass without the cut line, and in the next row byte
        // 65537 brings it.
        QTest::newRow("exactly 64 KiB is not cut") << QByteArray("head -c 65536 /dev/zero | tr '\\0' x\n")
                                                   << QStringList() << 0 << u"x"_s.repeated(65536) << QString();
        QTest::newRow("one byte more is") << QByteArray("head -c 65537 /dev/zero | tr '\\0' x\n") << QStringList() << 0
                                          << u"x"_s.repeated(65536) + cut << QString();
        // Output only explains a failure, so bytes that are not text are
        // shown as U+FFFD and never fail a run.
        QTest::newRow("bytes that are not text become U+FFFD")
            << QByteArray("printf 'ok \\377\\n'\nprintf 'cut \\303' >&2\nexit 0\n") << QStringList() << 0
            << u"ok \uFFFD\n"_s << u"cut \uFFFD"_s;
    }

    void run_captured()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);

        const QString program = home_.filePath(u"tool"_s);
        QVERIFY(testing::write_file(program, "#!/bin/sh\n" + script, 0755));

        const ProcessResult result = launchwright::run_captured(Path(program), arguments);
        // The status comes first, so a script that failed outright is reported as such before its
        // output is compared.
        QCOMPARE(result.exit_status, status);
        QCOMPARE(result.standard_output, out);
        QCOMPARE(result.standard_error, err);
    }

    void standard_input_is_inherited()
    {
        const QString program = home_.filePath(u"tool"_s);
        // The tool copies its standard input to its output, so whatever it inherited shows up in
        // the result.
        QVERIFY(testing::write_file(program, "#!/bin/sh\nexec cat\n", 0755));
        const QString input = home_.filePath(u"input"_s);
        QVERIFY(testing::write_file(input, "fed through standard input\n"));

        // Our own standard input may be anything (even closed, its number
        // reused), so put a known file there for the run and restore it.
        const int file = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(file >= 0);
        // Keeps a copy of the present standard input, numbered 3 or higher to stay clear of the
        // standard streams, and closed on exec so that the tool does not inherit it.
        const int saved = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        // The close-on-exec flag belongs to the descriptor, not to the open file, so the copy does
        // not carry it and it must be saved separately.
        const int saved_flags = ::fcntl(STDIN_FILENO, F_GETFD);
        QVERIFY(::dup2(file, STDIN_FILENO) == STDIN_FILENO);
        ::close(file);
        ProcessResult result;
        // An exception must not skip the restoring below. Its text is put into standard_error,
        // where the comparison with an empty string will show it.
        try {
            result = launchwright::run_captured(Path(program), {});
        } catch (const DeployError &error) {
            result.standard_error = error.message();
        }
        // Restored before the comparisons, because a failing QCOMPARE returns from the function
        // and would leave the test's input file in place for later tests.
        if (saved >= 0) {
            ::dup3(saved, STDIN_FILENO, (saved_flags & FD_CLOEXEC) ? O_CLOEXEC : 0);
            ::close(saved);
        } else {
            ::close(STDIN_FILENO);
        }
        QCOMPARE(result.standard_error, QString());
        QCOMPARE(result.standard_output, u"fed through standard input\n"_s);
    }

    // A tool that prints far more than is kept: it is read to its end at
    // the pace it writes, and memory stays bounded.
    void flood_is_bounded()
    {
        const QString program = home_.filePath(u"tool"_s);
        // The streams are flooded one after the other, 200 MiB and then 50 MiB, so each in turn
        // has to be drained long after its kept part is full.
        QVERIFY(testing::write_file(program, "#!/bin/sh\nhead -c 200M /dev/zero\nhead -c 50M /dev/zero >&2\n", 0755));

        // The value is a high-water mark for the whole process, so earlier tests may have raised
        // it. The difference between two readings shows what this run added.
        const qint64 peak_before = peak_memory_kib();
        QElapsedTimer timer;
        timer.start();
        const ProcessResult result = launchwright::run_captured(Path(program), {});
        const qint64 elapsed = timer.elapsed();
        const qint64 growth = peak_memory_kib() - peak_before;

        QCOMPARE(result.exit_status, 0);
        const QString cut = u"\n"_s + output_cut_text() + u"\n"_s;
        // A zero byte is valid UTF-8, so the kept part is 65536 null characters and not U+FFFD.
        QCOMPARE(result.standard_output, QString(65536, QChar(0)) + cut);
        QCOMPARE(result.standard_error, QString(65536, QChar(0)) + cut);
        // The bound is 32 MiB against 250 MiB written, so holding on to the whole output would
        // exceed it by far.
        QVERIFY2(growth < 32 * 1024, qPrintable(u"peak memory grew by %1 KiB"_s.arg(growth)));
        QVERIFY2(elapsed < 30000, qPrintable(u"took %1 ms"_s.arg(elapsed)));
    }

    void stop_ends_the_tool_data()
    {
        // Each tool writes the ids of itself and of a child it started into
        // "pids", then hangs in its own way.
        QTest::addColumn<QByteArray>("script");

        // "$$" is the shell's own id and "$!" that of the sleep it started, written as two numbers
        // with a space between them.
        QTest::newRow("waiting on a child") << QByteArray("sleep 600 &\necho $$ $! > pids\nwait\n");
        // An ignored signal stays ignored in child processes, so SIGTERM ends neither the shell
        // nor the sleep, and SIGKILL is needed.
        QTest::newRow("ignoring SIGTERM")
            << QByteArray("trap '' TERM\nsleep 600 &\necho $$ $! > pids\nwhile :; do wait; done\n");
        // Both pipes reach their end while the tool still runs. The stop must therefore also work
        // while the caller is just waiting for the exit.
        QTest::newRow("output closed, still running")
            << QByteArray("exec >/dev/null 2>&1\nsleep 600 &\necho $$ $! > pids\nwait\n");
    }

    void stop_ends_the_tool()
    {
        QFETCH(QByteArray, script);

        const QString program = home_.filePath(u"tool"_s);
        // The script changes into the home first, so the relative name "pids" lands where pid_file
        // points.
        QVERIFY(
            testing::write_file(program, "#!/bin/sh\ncd '" + QFile::encodeName(home_.path()) + "'\n" + script, 0755));
        const QString pid_file = home_.filePath(u"pids"_s);

        // The stop comes from another thread, as the window's would, once
        // the tool has shown it runs.
        std::stop_source stop;
        QElapsedTimer since_stop;
        std::thread stopper([&] {
            // Bounds the wait, so the stop is requested and the thread ends even if the tool never
            // writes its ids.
            QDeadlineTimer deadline(20000);
            // One space in the file means that the line with both ids has been written.
            while (testing::read_file(pid_file).count(' ') < 1 && !deadline.hasExpired())
                QThread::msleep(5);
            // Started just before the request, so the measured time covers the whole reaction to
            // it.
            since_stop.start();
            stop.request_stop();
        });
        QString failure;
        // The exception is caught so that join is reached: destroying a thread that is still
        // joinable ends the program. For the same reason the checks that may return early come
        // after the join.
        try {
            launchwright::run_captured(Path(program), {}, stop.get_token());
        } catch (const DeployError &error) {
            failure = error.message();
        }
        const qint64 elapsed = since_stop.elapsed();
        stopper.join();

        QCOMPARE(failure, stopped_text());
        // The limit also holds for the tool that ignores SIGTERM, so the step up to SIGKILL must
        // fit within one second.
        QVERIFY2(elapsed < 1000, qPrintable(u"ended %1 ms after the stop"_s.arg(elapsed)));
        const QList<QByteArray> pids = testing::read_file(pid_file).trimmed().split(' ');
        QCOMPARE(pids.size(), 2);
        // The tool itself is reaped before the stop returns; what it started
        // got SIGKILL too, which takes effect a moment later.
        QVERIFY(!testing::process_running(pids.at(0).toInt()));
        // The sleep is not a child of this process, so the test cannot wait for it and polls for
        // up to 500 ms instead.
        QTRY_VERIFY_WITH_TIMEOUT(!testing::process_running(pids.at(1).toInt()), 500);
    }

    void time_limits_data()
    {
        // Each tool writes its process id, which is also its group's, into
        // "pid" before it hangs, or leaves, in its own way. A null "out"
        // means the run ends at its time limit.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("out");

        // Because of exec the sleep takes over the shell's process id, so the number in "pid"
        // stays valid and there is no child.
        QTest::newRow("hangs") << QByteArray("echo $$ > pid\nexec sleep 600\n") << QString();
        QTest::newRow("ignores SIGTERM, and so does its child")
            << QByteArray("trap '' TERM\necho $$ > pid\nsleep 600 &\nwhile :; do wait; done\n") << QString();
        // The end of both streams must not be taken for the end of the tool; the time limit still
        // has to apply.
        QTest::newRow("closes its output and hangs")
            << QByteArray("exec >/dev/null 2>&1\necho $$ > pid\nexec sleep 600\n") << QString();
        // The tool exits at once with status 0, but the sleep keeps the write ends of the pipes
        // open for ten minutes. Waiting for the end of output would take as long, so reading has
        // to stop after the grace.
        QTest::newRow("exits, leaving a child that holds the pipes")
            << QByteArray("echo $$ > pid\necho done\nsleep 600 &\nexit 0\n") << u"done\n"_s;
        QTest::newRow("exits, leaving a child that ignores SIGTERM")
            << QByteArray("trap '' TERM\necho $$ > pid\necho done\nsleep 600 &\nexit 0\n") << u"done\n"_s;
    }

    // A tool gets a time limit, and once it has exited its output is read
    // for a short grace only: each run ends within its bound and leaves no
    // process of the tool's group behind.
    void time_limits()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, out);

        const QString program = home_.filePath(u"tool"_s);
        QVERIFY(
            testing::write_file(program, "#!/bin/sh\ncd '" + QFile::encodeName(home_.path()) + "'\n" + script, 0755));
        // The first value is the time limit and the second the grace for reading output after the
        // exit. Rows that expect output get 20 seconds, so a run that ends early cannot owe that
        // to the time limit.
        const RunLimits limits{std::chrono::milliseconds(out.isNull() ? 400 : 20000), std::chrono::milliseconds(200)};

        QElapsedTimer timer;
        timer.start();
        ProcessResult result;
        QString failure;
        try {
            result = launchwright::run_captured(Path(program), {}, {}, limits);
        } catch (const DeployError &error) {
            failure = error.message();
        }
        const qint64 elapsed = timer.elapsed();
        const int group = testing::read_file(home_.filePath(u"pid"_s)).trimmed().toInt();
        // Text that is missing or not a number converts to 0, so this makes sure the script got as
        // far as writing its id before the group is searched.
        QVERIFY(group > 0);
        // SIGKILL takes effect a moment after it was sent.
        QTRY_COMPARE_WITH_TIMEOUT(testing::group_members(group), QList<int>(), 2000);

        if (out.isNull()) {
            // The 400 ms from the limits appear as 0.4 seconds in the message.
            QCOMPARE(failure, u"%1 did not finish within 0.4 seconds and was stopped."_s.arg(program));
            // The limit, then at most the SIGTERM grace before SIGKILL.
            QVERIFY2(elapsed >= 400 && elapsed < 2500, qPrintable(u"ended after %1 ms"_s.arg(elapsed)));
        } else {
            QCOMPARE(failure, QString());
            QCOMPARE(result.exit_status, 0);
            QCOMPARE(result.standard_output, out);
            // Far below both the 20 second limit and the 600 second sleep, so the grace must have
            // ended the run.
            QVERIFY2(elapsed < 2500, qPrintable(u"ended after %1 ms"_s.arg(elapsed)));
        }
    }

    void time_limit_text_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("amount");
        QTest::newRow("default") << 30000 << u"30 seconds"_s;
        // Exactly one second takes the singular; 1500 ms in the next row becomes "1.5 seconds".
        QTest::newRow("one second") << 1000 << u"1 second"_s;
        QTest::newRow("fraction") << 1500 << u"1.5 seconds"_s;
    }

    void time_limit_text()
    {
        QFETCH(int, milliseconds);
        QFETCH(QString, amount);
        // Only the text is built here, so the program named need not be installed.
        QCOMPARE(launchwright::time_limit_text(Path(u"/usr/bin/desktop-file-validate"_s),
                                               std::chrono::milliseconds(milliseconds)),
                 u"/usr/bin/desktop-file-validate did not finish within %1 and was stopped."_s.arg(amount));
        // Pins the default limit to the 30000 ms used in the first row.
        QCOMPARE(RunLimits().time_limit, std::chrono::milliseconds(30000));
    }

    void stop_before_start_starts_nothing()
    {
        const QString program = home_.filePath(u"tool"_s);
        const QString marker = home_.filePath(u"started"_s);
        QVERIFY(testing::write_file(program, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n", 0755));
        std::stop_source stop;
        // Requested before the call, so the token is already set when run_captured first sees it.
        // The error has the same text as a stop during a run.
        stop.request_stop();
        try {
            launchwright::run_captured(Path(program), {}, stop.get_token());
            QFAIL("the program ran after a stop");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), stopped_text());
        }
        // The script's one action is to create this file, so its absence shows that the script did
        // not run.
        QVERIFY(!QFile::exists(marker));
    }

    void start_failure_names_the_system_error_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("description");

        // Exec refuses a file without any execute bit even to root.
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\nexit 0\n") << 0644 << testing::system_text(EACCES);
        // A shell would run such a file itself after exec refuses it. Here the refusal must reach
        // the caller as ENOEXEC.
        QTest::newRow("script without interpreter line")
            << QByteArray("exit 0\n") << 0755 << testing::system_text(ENOEXEC);
        // The script exists, but the system reports its missing interpreter with ENOENT, the same
        // error as for a missing program.
        QTest::newRow("interpreter missing")
            << QByteArray("#!/nonexistent/interpreter\n") << 0755 << testing::system_text(ENOENT);
        // A mode of -1 tells the test to write no file at all.
        QTest::newRow("program missing") << QByteArray() << -1 << testing::system_text(ENOENT);
    }

    void start_failure_names_the_system_error()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, description);

        const QString program = home_.filePath(u"tool"_s);
        if (mode >= 0)
            QVERIFY(testing::write_file(program, content, mode));
        try {
            launchwright::run_captured(Path(program), {});
            QFAIL("the program was started");
        } catch (const DeployError &error) {
            // The message is the system's text, a colon and the program's path, compared in full.
            // The failure of exec thus reaches the caller as an error instead of an exit status.
            QCOMPARE(error.message(), description + u": "_s + program);
        }
    }

  private:
    // Started by init and stopped by cleanup, so the scripts, id files and markers of a row live
    // in a home set up for it.
    testing::HomeFixture home_;
};

int main(int argc, char *argv[])
{
    // System error texts in English and UTF-8 for the tools we start.
    qputenv("LC_ALL", "C.UTF-8");
    // Created after LC_ALL is set, because Qt reads the locale from the environment when the
    // application object is constructed. Programs started later inherit the variable as well.
    QCoreApplication app(argc, argv);
    TestProcess test;
    // The result is 0 when every test passed, and it becomes the exit status of the program.
    return QTest::qExec(&test, argc, argv);
}

#include "test_process.moc"
