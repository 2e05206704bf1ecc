#include "archive_fixture.h"
#include "deploy/run/deployment.h"
#include "deploy/run/generator_worker.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/process.h"
#include "folder_programs.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::RecordingReporter;
using launchwright::testing::ScopedEnv;
using launchwright::testing::snapshot;
using launchwright::testing::TempHome;

using launchwright::testing::behind_a_link;
using launchwright::testing::godot_like;
using launchwright::testing::ide_like;

namespace {

// A deployable program that, when started, writes down how it was started:
// its arguments, working directory, whether it leads its own session, where
// its input and output go and whether the descriptor named by LW_PROBE_FD
// reached it.
const QByteArray probe_program = R"(#!/usr/bin/env python3
import os, sys
lines = [repr(sys.argv), os.getcwd(), str(os.getsid(0) == os.getpid()),
         os.readlink('/proc/self/fd/1'), os.readlink('/proc/self/fd/2'), os.readlink('/proc/self/fd/0')]
try:
    os.fstat(int(os.environ['LW_PROBE_FD']))
    lines.append('leaked')
except OSError:
    lines.append('closed')
with open(os.environ['LW_MARKER'] + '.tmp', 'w') as f:
    f.write('\n'.join(lines) + '\n')
os.rename(os.environ['LW_MARKER'] + '.tmp', os.environ['LW_MARKER'])
)";

// Runs a whole deployment the way the worker does, collecting what it reports.
struct Outcome {
    QStringList lines;
    std::vector<int> percents;
    QString message;
    bool success = false;
};

Outcome deploy(const GeneratorConfig &config, const RunHooks &hooks = {})
{
    RecordingReporter recorder;
    Outcome outcome;
    try {
        const DeploymentPlan plan = check_and_plan(config, recorder.reporter());
        outcome.message = execute_plan(config, plan, recorder.reporter(), hooks);
        outcome.success = true;
    } catch (const DeployError &error) {
        outcome.message = error.message();
    }
    outcome.lines = recorder.lines;
    outcome.percents = recorder.percents;
    return outcome;
}

// A temporary home with a program, an icon and a parent folder, and PATH
// limited to the system folders plus an empty folder for fake tools.
class Fixture {
  public:
    explicit Fixture(const TempHome &home_of_test) : home(home_of_test), base(QDir(home.path()).canonicalPath())
    {
        ok = home.isValid() && testing::write_file(base + u"/build/mytool"_s, probe_program, 0644) &&
             testing::write_file(base + u"/art/mytool.png"_s, "\x89PNG fake", 0644) &&
             QDir().mkpath(base + u"/Apps"_s) && QDir().mkpath(base + u"/tools"_s);
    }

    GeneratorConfig config() const
    {
        return testing::my_tool_request(base + u"/build/mytool"_s, base + u"/art/mytool.png"_s, base + u"/Apps"_s);
    }

    // Makes n support folders base/data/f1..fn, each with one file.
    std::vector<Path> support_folders(int n) const
    {
        std::vector<Path> folders;
        for (int i = 1; i <= n; ++i) {
            const QString folder = base + u"/data/f%1"_s.arg(i);
            testing::write_file(folder + u"/content.txt"_s, QByteArray::number(i));
            folders.emplace_back(folder);
        }
        return folders;
    }

    const TempHome &home;
    QString base;
    bool ok = false;
};

// The progress of a run with one support folder (or none): every stage's
// point, the support stage ending at 65.
const std::vector<int> one_folder_progress = {5, 15, 25, 45, 45, 65, 78, 92, 100};

// Children of this process that are still waiting to be reaped.
int zombie_children()
{
    int zombies = 0;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(stat.readAll());
        const QStringList fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields.at(1) == self && fields.at(0) == u"Z")
            ++zombies;
    }
    return zombies;
}

// Starts a written launcher the way a desktop's menu does, through GLib.
bool gio_launch(const QString &launcher)
{
    QProcess gio;
    gio.start(u"gio"_s, {u"launch"_s, launcher});
    return gio.waitForFinished(30000) && gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0;
}

} // namespace

class TestDeployment : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void initTestCase()
    {
        if (!find_program(u"python3"_s))
            QSKIP("python3 is needed for the probe program");
    }

    void typical_run()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        if (!find_program(u"desktop-file-validate"_s) || !find_program(u"update-desktop-database"_s))
            QSKIP("desktop-file-utils is not installed");
        GeneratorConfig config = fx.config();
        QVERIFY(testing::write_file(fx.base + u"/build/assets/sprites/a.png"_s, "sprite"));
        config.support_folders = {Path(fx.base + u"/build/assets"_s)};
        config.launch_after = true;

        // A descriptor without close-on-exec that the launched program must not inherit.
        const int probe_fd = ::open("/dev/null", O_RDONLY);
        QVERIFY(probe_fd >= 0);
        const QString marker = fx.base + u"/launched.txt"_s;
        ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));
        ScopedEnv fd_env("LW_PROBE_FD", QByteArray::number(probe_fd));

        // Our standard input is a pipe for the run, as from a script; the
        // program must read nothing of it.
        int input[2];
        QCOMPARE(::pipe2(input, O_CLOEXEC), 0);
        const int saved_input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        QVERIFY(::dup2(input[0], STDIN_FILENO) == STDIN_FILENO);
        ::close(input[0]);
        const Outcome outcome = deploy(config);
        if (saved_input >= 0) {
            ::dup2(saved_input, STDIN_FILENO);
            ::close(saved_input);
        } else {
            ::close(STDIN_FILENO);
        }
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        const QString launcher = fx.base + u"/.local/share/applications/My-Tool.desktop"_s;
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(outcome.lines, testing::typical_log(target, launcher, true));
        QCOMPARE(testing::without_copy_reports(outcome.percents, one_folder_progress), one_folder_progress);
        QCOMPARE(outcome.message,
                 u"Shortcut generated successfully.\n\nApplication: %1\nLauncher: %2"_s.arg(target, launcher));

        QCOMPARE(testing::mode_of(target + u"/mytool"_s), 0755);
        QCOMPARE(testing::mode_of(fx.base + u"/build/mytool"_s), 0644);
        QCOMPARE(testing::read_file(target + u"/assets/sprites/a.png"_s), QByteArray("sprite"));
        QCOMPARE(testing::read_file(target + u"/mytool.png"_s), QByteArray("\x89PNG fake"));
        QVERIFY(QFileInfo::exists(launcher));

        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        ::close(probe_fd);
        const QStringList seen = QString::fromUtf8(testing::read_file(marker)).split(u'\n');
        QCOMPARE(seen.value(0), u"['%1/mytool']"_s.arg(target));
        QCOMPARE(seen.value(1), target);
        QCOMPARE(seen.value(2), u"True"_s);
        QCOMPARE(seen.value(3), u"/dev/null"_s);
        QCOMPARE(seen.value(4), u"/dev/null"_s);
        QCOMPARE(seen.value(5), u"/dev/null"_s);
        QCOMPARE(seen.value(6), u"closed"_s);
        ::close(input[1]);
        QCOMPARE(zombie_children(), 0);
    }

    void progress_with_support_folders_data()
    {
        // Each folder copied moves the bar to its share of the stage from 45 to 65.
        QTest::addColumn<int>("folders");
        QTest::addColumn<std::vector<int>>("percents");
        const std::vector<int> before = {5, 15, 25, 45, 45};
        const std::vector<int> after = {78, 92, 100};
        const auto percents_with = [&](std::vector<int> support) {
            std::vector<int> all = before;
            all.insert(all.end(), support.begin(), support.end());
            all.insert(all.end(), after.begin(), after.end());
            return all;
        };
        QTest::newRow("0 folders") << 0 << percents_with({65});
        QTest::newRow("1 folders") << 1 << percents_with({65});
        QTest::newRow("2 folders") << 2 << percents_with({55, 65});
        QTest::newRow("3 folders") << 3 << percents_with({51, 58, 65});
        QTest::newRow("4 folders") << 4 << percents_with({50, 55, 60, 65});
        QTest::newRow("6 folders") << 6 << percents_with({48, 51, 55, 58, 61, 65});
    }
    void progress_with_support_folders()
    {
        QFETCH(int, folders);
        QFETCH(std::vector<int>, percents);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        GeneratorConfig config = fx.config();
        config.support_folders = fx.support_folders(folders);
        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(testing::without_copy_reports(outcome.percents, percents), percents);
        QCOMPARE(outcome.lines.contains(u"No support folders selected."_s), folders == 0);
        QCOMPARE(outcome.lines.contains(u"Copying %1 support folder(s)..."_s.arg(folders)), folders > 0);
        for (int i = 1; i <= folders; ++i)
            QCOMPARE(testing::read_file(fx.base + u"/Apps/My-Tool/f%1/content.txt"_s.arg(i)), QByteArray::number(i));
    }

    // Inside the support-folder stage the bar moves with the copy, never back,
    // and still passes each folder's own point. The first folder holds enough
    // that a slow disk shows values between those points.
    void progress_moves_within_the_support_stage()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        GeneratorConfig config = fx.config();
        config.support_folders = fx.support_folders(2);
        const QByteArray block(64 * 1024, 'x');
        for (int i = 0; i < 800; ++i)
            QVERIFY(testing::write_file(fx.base + u"/data/f1/many/%1.bin"_s.arg(i), block));
        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));

        const std::vector<int> &values = outcome.percents;
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        const auto first = std::find(values.begin(), values.end(), 45);
        const auto launcher = std::find(values.begin(), values.end(), 78);
        QVERIFY(first != values.end() && launcher != values.end());
        for (auto value = first; value != launcher; ++value)
            QVERIFY2(*value >= 45 && *value <= 65, qPrintable(QString::number(*value)));
        QVERIFY(std::find(first, launcher, 55) != launcher);
        QVERIFY(std::find(first, launcher, 65) != launcher);
        QCOMPARE(testing::read_file(fx.base + u"/Apps/My-Tool/f1/many/799.bin"_s), block);
    }

    void overwrite_replaces_an_earlier_deployment()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        GeneratorConfig config = fx.config();
        config.support_folders = fx.support_folders(2);
        QVERIFY2(deploy(config).success, "first deployment");

        const QString target = fx.base + u"/Apps/My-Tool"_s;
        QVERIFY(testing::write_file(target + u"/notes.txt"_s, "mine"));
        QVERIFY(testing::write_file(target + u"/f1/stale.txt"_s, "stale"));
        // A link inside the old folder is removed as a link, never followed.
        QVERIFY(QFile::link(fx.base + u"/art"_s, target + u"/f2/art-link"_s));
        QVERIFY(testing::write_file(fx.base + u"/build/mytool"_s, probe_program + "# v2\n", 0700));
        QVERIFY(testing::write_file(fx.base + u"/data/f1/content.txt"_s, "new"));

        const Outcome refused = deploy(config);
        QVERIFY(!refused.success);
        QCOMPARE(refused.message,
                 u"Target directory is not empty: %1\nEnable overwrite to replace matching files."_s.arg(target));

        config.overwrite = true;
        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QVERIFY(outcome.lines.contains(u"Binary already has executable permission."_s));
        QVERIFY(testing::read_file(target + u"/mytool"_s).endsWith("# v2\n"));
        QCOMPARE(testing::mode_of(target + u"/mytool"_s), 0700);
        QCOMPARE(testing::read_file(target + u"/f1/content.txt"_s), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(target + u"/f1/stale.txt"_s));
        QVERIFY(!QFileInfo(target + u"/f2/art-link"_s).isSymLink());
        QVERIFY(QFileInfo::exists(fx.base + u"/art/mytool.png"_s));
        QCOMPARE(testing::read_file(target + u"/notes.txt"_s), QByteArray("mine"));

        // The previous folders were moved to the Trash whole, not deleted.
        const QString trash = fx.base + u"/.local/share/Trash"_s;
        QCOMPARE(outcome.lines.mid(5, 5), QStringList({
                                              u"Copying 2 support folder(s)..."_s,
                                              u"Moved previous support folder to the Trash: f1"_s,
                                              u"Copying support folder: f1"_s,
                                              u"Moved previous support folder to the Trash: f2"_s,
                                              u"Copying support folder: f2"_s,
                                          }));
        QCOMPARE(testing::read_file(trash + u"/files/f1/stale.txt"_s), QByteArray("stale"));
        QCOMPARE(testing::read_file(trash + u"/files/f1/content.txt"_s), QByteArray("1"));
        QVERIFY(QFileInfo(trash + u"/files/f2/art-link"_s).isSymLink());
        QCOMPARE(QDir(trash + u"/info"_s).entryList(QDir::Files), QStringList({u"f1.trashinfo"_s, u"f2.trashinfo"_s}));
        QVERIFY(testing::read_file(trash + u"/info/f1.trashinfo"_s)
                    .startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(target, "/") + "/f1\n"));
    }

    void refusals_after_copying_started_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("failure"); // "@" stands for the deployment folder
        // Found while planning, so nothing is created.
        QTest::newRow("support folder named like the executable")
            << "named-like-binary"
            << "Binary {base}/build/mytool and support folder {base}/other/mytool would both be deployed as @/mytool.";
        QTest::newRow("dangling link in place of the deployment folder")
            << "dangling-target" << testing::system_text(EEXIST) + u": @"_s;
    }
    void refusals_after_copying_started()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, failure);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        GeneratorConfig config = fx.config();
        if (scenario == u"named-like-binary") {
            QVERIFY(QDir().mkpath(fx.base + u"/other/mytool"_s));
            config.support_folders = {Path(fx.base + u"/other/mytool"_s)};
        } else {
            QVERIFY(QFile::link(fx.base + u"/nowhere"_s, target));
        }
        const Outcome outcome = deploy(config);
        QVERIFY(!outcome.success);
        failure.replace(u"{base}"_s, fx.base);
        QVERIFY2(outcome.message.startsWith(failure.replace(u'@', target)), qPrintable(outcome.message));
        if (scenario == u"named-like-binary")
            QVERIFY(!QFileInfo::exists(target));
    }

    // With overwrite, a dangling link where a support folder goes is what the
    // plan saw there: it goes to the Trash as a link, as the dry run says,
    // and the folder is copied in its place.
    void dangling_link_where_a_support_folder_goes()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        GeneratorConfig config = fx.config();
        config.support_folders = fx.support_folders(1);
        config.overwrite = true;
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(fx.base + u"/nowhere"_s, target + u"/f1"_s));

        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QVERIFY(outcome.lines.contains(u"Moved previous support folder to the Trash: f1"_s));
        QCOMPARE(testing::read_file(target + u"/f1/content.txt"_s), QByteArray("1"));
        const QFileInfo trashed(fx.base + u"/.local/share/Trash/files/f1"_s);
        QVERIFY(trashed.isSymLink());
        QCOMPARE(trashed.symLinkTarget(), fx.base + u"/nowhere"_s);
    }

    // A link swapped in for the deployed program after its copy, at a known
    // point of the run: the file it leads to never gets the execute bit.
    // The program on its own is made executable before it takes its name;
    // one inside a support folder is reached only inside that folder's copy.
    void execute_bit_never_through_a_swapped_link_data()
    {
        QTest::addColumn<bool>("in_support");
        QTest::newRow("the program on its own") << false;
        QTest::newRow("the program inside a support folder") << true;
    }
    void execute_bit_never_through_a_swapped_link()
    {
        QFETCH(bool, in_support);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString victim = fx.base + u"/victim.txt"_s;
        QVERIFY(testing::write_file(victim, "mine", 0644));
        GeneratorConfig config = fx.config();
        if (in_support) {
            QVERIFY(testing::write_file(fx.base + u"/pack/bin/tool"_s, "#!/bin/sh\n", 0644));
            config.binary_source = Path(fx.base + u"/pack/bin/tool"_s);
            config.support_folders = {Path(fx.base + u"/pack"_s)};
        }
        const QString program = fx.base + (in_support ? u"/Apps/My-Tool/pack/bin/tool"_s : u"/Apps/My-Tool/mytool"_s);
        // After the last copy: the program's own, then the icon's, or the
        // support folder's.
        const CopyStep::Kind last = in_support ? CopyStep::Kind::support_folder : CopyStep::Kind::icon;
        RunHooks hooks;
        hooks.after_copy = [&](const CopyStep &step) {
            if (step.kind != last)
                return;
            QFile::remove(program);
            QFile::link(victim, program);
        };
        const Outcome outcome = deploy(config, hooks);

        QCOMPARE(testing::mode_of(victim), 0644);
        // On its own the program was made executable before the swap; inside
        // a support folder the link is refused, and the run from the user's
        // own files keeps what it copied, the link included (never what it
        // points to).
        QCOMPARE(outcome.success, !in_support);
        if (in_support) {
            QVERIFY2(outcome.message.contains(program), qPrintable(outcome.message));
            QVERIFY(QFileInfo(program).isSymLink());
        } else {
            QVERIFY(QFileInfo(program).isSymLink());
        }
    }

    // The folder unpacked from a download swapped for a link to another
    // folder at any point of the run: the run is refused, nothing in the
    // other folder gets an execute bit or is copied, no launcher points
    // anywhere, and the deployment folder the run made is gone again.
    void unpacked_folder_swapped_for_a_link_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("during the unpacking") << u"unpacking"_s;
        QTest::newRow("before the rename") << u"before rename"_s;
        QTest::newRow("after the rename") << u"after rename"_s;
        QTest::newRow("before the icon's copy") << u"before icon"_s;
        QTest::newRow("before the execute bit") << u"before execute bit"_s;
    }

    void unpacked_folder_swapped_for_a_link()
    {
        QFETCH(QString, point);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const QString source = fx.base + u"/download"_s;
        // The program comes without its execute bit: the run must add it.
        QVERIFY(testing::write_tree(source, {u"f:Tool/tool=#!/bin/sh\n"_s, u"f:Tool/tool.png=png"_s,
                                             u"f:Tool/data.txt=data"_s, u"f:Tool/more.txt=more"_s}));
        const QString archive = fx.base + u"/Tool.tar.gz"_s;
        const QString packed = testing::pack(source, {u"Tool"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        // No desktop-file tool: the run does not depend on what the machine has.
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString other = fx.base + u"/other"_s;
        QVERIFY(testing::write_tree(other, {u"f:tool=#!/bin/sh\n"_s, u"f:tool.png=other png"_s}));
        const QString moved = fx.base + u"/moved"_s;
        GeneratorConfig config =
            testing::my_tool_request(archive + u"/Tool/tool"_s, archive + u"/Tool/tool.png"_s, fx.base + u"/Apps"_s);
        config.support_folders = {Path(archive)};
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        const QString destination = target + u"/Tool"_s;
        const auto before = snapshot(fx.base, {moved, fx.base + u"/.local"_s});

        bool swapped = false;
        const auto swap = [&](const QString &folder) {
            if (!swapped)
                swapped = QFile::rename(folder, moved) && QFile::link(other, folder);
        };
        RunHooks hooks;
        hooks.at_unpack_point = [&](UnpackPoint at, const Path &folder) {
            if ((at == UnpackPoint::unpacking && point == u"unpacking") ||
                (at == UnpackPoint::before_rename && point == u"before rename") ||
                (at == UnpackPoint::after_rename && point == u"after rename"))
                swap(folder.text());
        };
        hooks.after_copy = [&](const CopyStep &step) {
            if ((step.kind == CopyStep::Kind::support_folder && point == u"before icon") ||
                (step.kind == CopyStep::Kind::icon && point == u"before execute bit"))
                swap(destination);
        };
        const Outcome outcome = deploy(config, hooks);

        QVERIFY(swapped);
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message, u"The folder unpacked as %1 was replaced by something else while the run used "
                                  "it; nothing was done through what took its place."_s.arg(destination));
        QVERIFY(outcome.lines.contains(u"Removed the folder this run made: "_s + target));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo::exists(fx.base + u"/.local/share/applications/My-Tool.desktop"_s));
        QCOMPARE(testing::mode_of(other + u"/tool"_s), 0644);
        QCOMPARE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(snapshot(fx.base, {moved, fx.base + u"/.local"_s}), before);
    }

    // A run that fails after it made the deployment folder removes that
    // folder again, but only one it made that holds nothing but its own
    // copies: a folder that was there before, or one that something else
    // was put into meanwhile, stays.
    void failed_run_removes_only_the_folder_it_made_data()
    {
        QTest::addColumn<bool>("there_before");
        QTest::addColumn<bool>("foreign_file");
        QTest::addColumn<bool>("from_download");
        QTest::newRow("made by the run") << false << false << true;
        QTest::newRow("there before") << true << false << true;
        QTest::newRow("something else put into it") << false << true << true;
        // A program deployed from the user's own files keeps what was
        // copied, as such a run always has.
        QTest::newRow("made by a run of the user's own files") << false << false << false;
    }

    void failed_run_removes_only_the_folder_it_made()
    {
        QFETCH(bool, there_before);
        QFETCH(bool, foreign_file);
        QFETCH(bool, from_download);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const QString source = fx.base + u"/download"_s;
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s, u"f:Tool/tool.png=png"_s}));
        const QString archive = fx.base + u"/Tool.tar.xz"_s;
        const QString packed = testing::pack(source, {u"Tool"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        // No desktop-file tool: the run does not depend on what the machine has.
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        GeneratorConfig config =
            testing::my_tool_request(archive + u"/Tool/tool"_s, archive + u"/Tool/tool.png"_s, fx.base + u"/Apps"_s);
        config.support_folders = {Path(archive)};
        if (!from_download) {
            config =
                testing::my_tool_request(source + u"/Tool/tool"_s, source + u"/Tool/tool.png"_s, fx.base + u"/Apps"_s);
            config.support_folders = {Path(source + u"/Tool"_s)};
        }
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        if (there_before)
            QVERIFY(QDir().mkpath(target));

        // Stopped once the folder is unpacked, as by a Ctrl+C.
        std::stop_source stop;
        RunHooks hooks;
        hooks.after_copy = [&](const CopyStep &step) {
            if (step.kind != CopyStep::Kind::support_folder)
                return;
            if (foreign_file)
                testing::write_file(target + u"/notes.txt"_s, "mine");
            stop.request_stop();
        };
        RecordingReporter recorder;
        Reporter reporter = recorder.reporter();
        reporter.stop = stop.get_token();
        const QString failure = testing::failure_of([&] {
            const DeploymentPlan plan = check_and_plan(config, reporter);
            execute_plan(config, plan, reporter, hooks);
        });

        QCOMPARE(failure, stopped_text());
        const bool removed = !there_before && !foreign_file && from_download;
        QCOMPARE(QFileInfo::exists(target), !removed);
        QCOMPARE(recorder.lines.contains(u"Removed the folder this run made: "_s + target), removed);
        if (!removed)
            QVERIFY(QFileInfo(target + u"/Tool/tool"_s).isFile());
    }

    // The hidden folder of an unpacking that was killed never blocks the
    // next run of the application: without overwrite, that run goes on
    // and moves it to the Trash, with a log line.
    void killed_unpacking_goes_to_the_trash()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        const QString leftover = target + u"/.Tool-1.0.unpacking-99999"_s;
        QVERIFY(testing::write_tree(leftover, {u"f:big.bin=half of a download"_s}));
        const GeneratorConfig config = fx.config();
        const auto before = snapshot(fx.base, {target, fx.base + u"/.local"_s});

        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(snapshot(fx.base, {target, fx.base + u"/.local"_s}), before);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(outcome.lines.contains(u"Moved a folder left by an interrupted unpacking to the Trash: "_s + leftover));
        QCOMPARE(testing::read_file(fx.base + u"/.local/share/Trash/files/.Tool-1.0.unpacking-99999/big.bin"_s),
                 QByteArray("half of a download"));
    }

    // A hidden new file left by a run that was killed before its rename is
    // removed by the next run of the application, with a log line; one
    // that a living run may still be writing (new) stays.
    void leftover_of_a_killed_run_is_removed()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        const QString launcher_dir = fx.base + u"/.local/share/applications"_s;
        const QString old_leftover = target + u"/.launchwright-killed1"_s;
        const QString old_launcher_leftover = launcher_dir + u"/.launchwright-killed2"_s;
        const QString fresh = target + u"/.launchwright-fresh"_s;
        const qint64 hour_ago = (QDateTime::currentSecsSinceEpoch() - 3600) * 1000000000LL;
        for (const QString &file : {old_leftover, old_launcher_leftover}) {
            QVERIFY(testing::write_file(file, "half a program"));
            QVERIFY(testing::set_times(file, hour_ago, hour_ago));
        }
        QVERIFY(testing::write_file(fresh, "being written"));
        GeneratorConfig config = fx.config();
        config.overwrite = true;

        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QVERIFY(!QFileInfo::exists(old_leftover));
        QVERIFY(!QFileInfo::exists(old_launcher_leftover));
        QVERIFY(QFileInfo::exists(fresh));
        QVERIFY(outcome.lines.contains(u"Removed a file left by an interrupted run: "_s + old_leftover));
        QVERIFY(outcome.lines.contains(u"Removed a file left by an interrupted run: "_s + old_launcher_leftover));
    }

    // A launcher folder the run cannot write into is refused by the run as
    // by the dry run, before anything changes: the earlier deployment keeps
    // its program and icon.
    void read_only_launcher_folder_is_refused_before_anything_changes()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString launcher_dir = fx.base + u"/.local/share/applications"_s;
        QVERIFY(QDir().mkpath(launcher_dir));
        testing::TmpfsMount mount(launcher_dir, "size=256k");
        if (!mount.mounted())
            QSKIP(qPrintable(u"cannot mount a tmpfs: "_s + mount.error()));
        GeneratorConfig config = fx.config();
        QVERIFY2(deploy(config).success, "first deployment");
        QVERIFY(mount.make_read_only());
        QVERIFY(testing::write_file(fx.base + u"/build/mytool"_s, probe_program + "# v2\n", 0644));
        QVERIFY(testing::write_file(fx.base + u"/art/mytool.png"_s, "v2", 0644));
        const QMap<QByteArray, QByteArray> before = snapshot(fx.base, {}, testing::Look::Identity);

        config.overwrite = true;
        const Outcome outcome = deploy(config);
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message,
                 u"%1: %2"_s.arg(QString::fromLocal8Bit(std::strerror(EROFS)), launcher_dir + u"/My-Tool.desktop"_s));
        QCOMPARE(snapshot(fx.base, {}, testing::Look::Identity), before);
    }

    // Two deployments whose names have one slug share the launcher's file
    // name. Another application's launcher is never replaced; this
    // application's, deployed into another folder, only with overwrite, and
    // then it goes to the Trash. "@" stands for the temporary folder.
    void launcher_of_another_deployment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("failure");
        QTest::newRow("another application")
            << u"My-Tool."_s << false
            << u"Cannot deploy My-Tool.: its launcher @/.local/share/applications/My-Tool.desktop is that of another "
               "application, My Tool, deployed in @/Apps/My-Tool. Choose another name."_s;
        QTest::newRow("another application, with overwrite")
            << u"My-Tool."_s << true
            << u"Cannot deploy My-Tool.: its launcher @/.local/share/applications/My-Tool.desktop is that of another "
               "application, My Tool, deployed in @/Apps/My-Tool. Choose another name."_s;
        QTest::newRow("the same application in another folder")
            << u"My Tool"_s << false
            << u"The launcher @/.local/share/applications/My-Tool.desktop is that of My Tool deployed in "
               "@/Apps/My-Tool; deploying into @/Other/My-Tool replaces it.\nEnable overwrite to replace it."_s;
        QTest::newRow("the same application in another folder, with overwrite") << u"My Tool"_s << true << QString();
    }
    void launcher_of_another_deployment()
    {
        QFETCH(QString, name);
        QFETCH(bool, overwrite);
        QFETCH(QString, failure);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString launcher = fx.base + u"/.local/share/applications/My-Tool.desktop"_s;
        QVERIFY2(deploy(fx.config()).success, "first deployment");
        const QByteArray first_launcher = testing::read_file(launcher);
        QVERIFY(QDir().mkpath(fx.base + u"/Other"_s));
        GeneratorConfig config = fx.config();
        config.entry.name = name;
        config.parent_directory = Path(fx.base + u"/Other"_s);
        config.overwrite = overwrite;
        const QMap<QByteArray, QByteArray> before = snapshot(fx.base, {}, testing::Look::Identity);

        const Outcome outcome = deploy(config);
        if (!failure.isEmpty()) {
            QVERIFY(!outcome.success);
            QCOMPARE(outcome.message, failure.replace(u'@', fx.base));
            QCOMPARE(snapshot(fx.base, {}, testing::Look::Identity), before);
            return;
        }
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QVERIFY(outcome.lines.contains(u"Moved previous launcher to the Trash: My-Tool.desktop"_s));
        QCOMPARE(testing::read_file(fx.base + u"/.local/share/Trash/files/My-Tool.desktop"_s), first_launcher);
        QVERIFY(testing::read_file(launcher).contains("/Other/My-Tool/mytool"));
        QVERIFY(QFileInfo::exists(fx.base + u"/Apps/My-Tool/mytool"_s));
    }

    // The executable is picked inside a support folder: the launcher starts
    // the copy inside that folder's destination, where its neighbours are.
    void program_that_comes_as_a_folder_data()
    {
        QTest::addColumn<QString>("script"); // under base/dl
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("others"); // make_entries under base/dl
        QTest::addColumn<QString>("folder");     // the support folder, under base/dl
        QTest::addColumn<QString>("binary");     // the executable picked, under base/dl
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("found_in"); // where the program finds its neighbour, under the target
        QTest::newRow("Godot-like: executable at the top, data beside it")
            << "Game/Game.x86_64" << godot_like << QStringList{u"f:Game/Game.pck"_s} << "Game"
            << "Game/Game.x86_64"
            << "Binary is inside support folder Game: Game.x86_64"
            << "Game";
        QTest::newRow("IDE-like: bin/app.sh looks for ../lib")
            << "ide-2024/bin/app.sh" << ide_like << QStringList{u"f:ide-2024/lib/core.jar"_s} << "ide-2024"
            << "ide-2024/bin/app.sh"
            << "Binary is inside support folder ide-2024: bin/app.sh"
            << "ide-2024";
        QTest::newRow("executable that is a link inside the folder")
            << "Tool/bin/tool" << behind_a_link << QStringList{u"f:Tool/bin/tool.dat"_s, u"l:bin/tool>Tool/run"_s}
            << "Tool"
            << "Tool/run"
            << "Binary is inside support folder Tool: run"
            << "Tool/bin";
    }
    void program_that_comes_as_a_folder()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, others);
        QFETCH(QString, folder);
        QFETCH(QString, binary);
        QFETCH(QString, log);
        QFETCH(QString, found_in);
        if (!find_program(u"gio"_s))
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const QString dl = fx.base + u"/dl/"_s;
        // Without the execute bit: the deployed copy gets it, the source keeps its mode.
        QVERIFY(testing::write_file(dl + script, content, 0644));
        QVERIFY(testing::make_entries(dl, others));
        GeneratorConfig config = fx.config();
        config.binary_source = Path(dl + binary);
        config.support_folders = {Path(dl + folder)};
        const QString marker = fx.base + u"/started.txt"_s;
        const ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));

        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        QCOMPARE(outcome.lines.value(3), log);
        QCOMPARE(outcome.lines.value(4), u"Copying icon: mytool.png"_s);
        QVERIFY(outcome.lines.contains(u"Executable permission added to deployed binary."_s));
        QCOMPARE(testing::without_copy_reports(outcome.percents, one_folder_progress), one_folder_progress);
        // No lone copy beside the folder.
        QVERIFY(!QFileInfo::exists(target + u'/' + Path(binary).final_name()));
        QCOMPARE(testing::mode_of(dl + script), 0644);

        const QString launcher = fx.base + u"/.local/share/applications/My-Tool.desktop"_s;
        const QStringList keys = QString::fromUtf8(testing::read_file(launcher)).split(u'\n');
        QVERIFY(keys.contains(u"TryExec="_s + target + u'/' + binary));
        QVERIFY(std::none_of(keys.begin(), keys.end(), [](const QString &key) { return key.startsWith(u"Path="); }));

        QVERIFY(gio_launch(launcher));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        QCOMPARE(QDir(QString::fromUtf8(testing::read_file(marker)).trimmed()).canonicalPath(),
                 QDir(target + u'/' + found_in).canonicalPath());
    }

    // Names keep their letters in every script; the launcher so named passes
    // the validator and starts through GLib as from a menu.
    void names_of_every_script_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file_name");
        QTest::newRow("German") << u"Größe"_s << u"Größe"_s;
        QTest::newRow("Japanese") << u"日本語ツール"_s << u"日本語ツール"_s;
        QTest::newRow("emoji") << u"Foto 📷 Studio"_s << u"Foto-Studio"_s;
    }
    void names_of_every_script()
    {
        QFETCH(QString, name);
        QFETCH(QString, file_name);
        if (!find_program(u"gio"_s) || !find_program(u"desktop-file-validate"_s))
            QSKIP("GLib's gio and desktop-file-utils are needed to start and check the launcher");
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        QVERIFY(testing::write_file(fx.base + u"/build/mytool"_s, "#!/bin/sh\necho started > \"$LW_MARKER\"\n", 0755));
        GeneratorConfig config = fx.config();
        config.entry.name = name;
        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        const QString folder = fx.base + u"/Apps/"_s + file_name;
        QVERIFY(QFileInfo(folder + u"/mytool"_s).isFile());
        const QString launcher = fx.base + u"/.local/share/applications/"_s + file_name + u".desktop"_s;
        QVERIFY(QString::fromUtf8(testing::read_file(launcher)).split(u'\n').contains(u"Name="_s + name));

        QProcess validate;
        validate.start(u"desktop-file-validate"_s, {launcher});
        QVERIFY(validate.waitForFinished(30000));
        QCOMPARE(validate.exitCode(), 0);
        QCOMPARE(validate.readAll(), QByteArray());

        const QString marker = fx.base + u"/started.txt"_s;
        const ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));
        QVERIFY(gio_launch(launcher));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
    }

    // Two names that differ only in letters outside ASCII once shared a
    // folder; now each has its own, and neither run needs overwrite.
    void names_differing_in_umlauts_deploy_side_by_side()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        GeneratorConfig config = fx.config();
        config.entry.name = u"Größe"_s;
        QVERIFY2(deploy(config).success, "Größe");
        config.entry.name = u"Grüße"_s;
        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        for (const QString &name : {u"Größe"_s, u"Grüße"_s}) {
            QVERIFY(QFileInfo(fx.base + u"/Apps/"_s + name + u"/mytool"_s).isFile());
            QVERIFY(
                QString::fromUtf8(testing::read_file(fx.base + u"/.local/share/applications/"_s + name + u".desktop"_s))
                    .contains(u"\nName="_s + name + u'\n'));
        }
    }

    // Redeploying a program that comes as a folder moves the earlier folder
    // to the Trash and leaves a launcher that still starts the new one.
    void folder_program_redeployed_with_overwrite()
    {
        if (!find_program(u"gio"_s))
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const QString game = fx.base + u"/dl/Game"_s;
        QVERIFY(testing::write_file(game + u"/Game.x86_64"_s, godot_like, 0755));
        QVERIFY(testing::write_file(game + u"/Game.pck"_s, "level 1"));
        GeneratorConfig config = fx.config();
        config.binary_source = Path(game + u"/Game.x86_64"_s);
        config.support_folders = {Path(game)};
        QVERIFY2(deploy(config).success, "first deployment");

        QVERIFY(testing::write_file(game + u"/Game.pck"_s, "level 2"));
        config.overwrite = true;
        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QVERIFY(outcome.lines.contains(u"Moved previous support folder to the Trash: Game"_s));
        QCOMPARE(testing::read_file(fx.base + u"/.local/share/Trash/files/Game/Game.pck"_s), QByteArray("level 1"));
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        QCOMPARE(testing::read_file(target + u"/Game/Game.pck"_s), QByteArray("level 2"));

        const QString marker = fx.base + u"/started.txt"_s;
        const ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));
        QVERIFY(gio_launch(fx.base + u"/.local/share/applications/My-Tool.desktop"_s));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        QCOMPARE(QString::fromUtf8(testing::read_file(marker)).trimmed(), target + u"/Game"_s);
    }

    // A shell reads its script as it runs. Redeploying while the deployed
    // script runs replaces the file by name: the running instance goes on
    // with its own lines and the new file holds the new ones. Both versions
    // have the same layout, and the line after the wait lies far past the
    // shell's first read, so a copy written into the running file would have
    // the shell go on with the new version's line.
    void redeploy_while_the_program_runs()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const auto script = [](const QByteArray &version) {
            return "#!/bin/sh\necho started\nread line\n" + QByteArray("# padding\n").repeated(8000) + "echo \"" +
                   version + " $line\" > \"$1\"\n";
        };
        QVERIFY(testing::write_file(fx.base + u"/build/mytool"_s, script("v1"), 0755));
        GeneratorConfig config = fx.config();
        QVERIFY2(deploy(config).success, "first deployment");
        const QString program = fx.base + u"/Apps/My-Tool/mytool"_s;
        const QString result = fx.base + u"/result.txt"_s;

        QProcess running;
        running.start(program, {result});
        QVERIFY2(running.waitForStarted(), qPrintable(running.errorString()));
        QVERIFY(running.waitForReadyRead(20000));
        QCOMPARE(running.readAllStandardOutput(), QByteArray("started\n"));

        QVERIFY(testing::write_file(fx.base + u"/build/mytool"_s, script("v2"), 0755));
        config.overwrite = true;
        const Outcome outcome = deploy(config);
        running.write("go\n");
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(20000));
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(testing::read_file(result), QByteArray("v1 go\n"));
        QCOMPARE(testing::read_file(program), script("v2"));
    }

    void refused_launch_is_logged_and_the_run_succeeds()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        // A script without an interpreter line cannot be executed directly.
        QVERIFY(testing::write_file(fx.base + u"/build/mytool"_s, "echo hello\n", 0755));
        GeneratorConfig config = fx.config();
        config.launch_after = true;
        const Outcome outcome = deploy(config);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        const qsizetype index = outcome.lines.indexOf(u"Launching application for verification..."_s);
        QVERIFY(index > 0);
        QVERIFY2(outcome.lines.value(index + 1).startsWith(u"Launch verification failed: "_s +
                                                           testing::system_text(ENOEXEC)),
                 qPrintable(outcome.lines.value(index + 1)));
        QCOMPARE(outcome.percents.back(), 100);
        QCOMPARE(zombie_children(), 0);
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestDeployment)
#include "test_deployment.moc"
