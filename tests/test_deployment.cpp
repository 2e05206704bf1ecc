#include "deploy/deploy_error.h"
#include "deploy/deployment.h"
#include "folder_programs.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <dirent.h>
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
// its output goes and whether the descriptor named by LW_PROBE_FD reached it.
const QByteArray probe_program = R"(#!/usr/bin/env python3
import os, sys
lines = [repr(sys.argv), os.getcwd(), str(os.getsid(0) == os.getpid()),
         os.readlink('/proc/self/fd/1'), os.readlink('/proc/self/fd/2')]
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

Outcome deploy(const GeneratorConfig &config)
{
    RecordingReporter recorder;
    Outcome outcome;
    try {
        const DeploymentPlan plan = check_and_plan(config, recorder.reporter());
        outcome.message = execute_plan(config, plan, recorder.reporter());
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
    Fixture() : base(QDir(home.path()).canonicalPath())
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

    TempHome home;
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

// Builds a layout under `base`: the entries of testing::make_entries, plus
// "p:path" a named pipe, "r:path" a folder made read-only (0555), and
// "u:name" a folder whose name is `name` followed by the byte 0xff, which
// is not valid UTF-8, holding an executable "tool" and a folder "assets".
bool make_layout(const QString &base, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QByteArray path = QFile::encodeName(base + u'/' + entry.mid(2));
        if (entry.startsWith(u"p:")) {
            if (::mkfifo(path.constData(), 0644) != 0)
                return false;
        } else if (entry.startsWith(u"r:")) {
            if (::chmod(path.constData(), 0555) != 0)
                return false;
        } else if (entry.startsWith(u"u:")) {
            const QByteArray folder = path + '\xff';
            const QByteArray script = "#!/bin/sh\nexit 0\n";
            if (::mkdir(folder.constData(), 0755) != 0 || ::mkdir((folder + "/assets").constData(), 0755) != 0)
                return false;
            const int fd = ::open((folder + "/tool").constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, script.constData(), script.size()) == script.size();
            ::close(fd);
            if (!written)
                return false;
        } else if (!testing::make_entries(base, {entry})) {
            return false;
        }
    }
    return true;
}

// Removes, by the bytes of its names, a tree that QTemporaryDir cannot: it
// decodes names, and one that is not valid UTF-8 no longer names the file.
void remove_native_tree(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        if (DIR *dir = ::opendir(path.constData())) {
            QList<QByteArray> names;
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    names.append(name);
            }
            ::closedir(dir);
            for (const QByteArray &name : names)
                remove_native_tree(path + '/' + name);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

// Empties `folder` by the bytes of its names when the test ends.
class NativeCleanup final {
  public:
    explicit NativeCleanup(QString folder) : folder_(QFile::encodeName(folder)) {}
    ~NativeCleanup()
    {
        remove_native_tree(folder_);
        ::mkdir(folder_.constData(), 0700);
    }
    NativeCleanup(const NativeCleanup &) = delete;
    NativeCleanup &operator=(const NativeCleanup &) = delete;

  private:
    QByteArray folder_;
};

// The entries of `after` without the folders that lead to a changeable
// place: creating the launcher folder may create ~/.local/share.
QMap<QByteArray, QByteArray> without_ancestors(QMap<QByteArray, QByteArray> after,
                                               const QMap<QByteArray, QByteArray> &before, const QString &base,
                                               const QStringList &changeable)
{
    for (const QString &place : changeable) {
        QString relative = QDir(base).relativeFilePath(place);
        while (relative.contains(u'/')) {
            relative = relative.section(u'/', 0, -2);
            const QByteArray key = QFile::encodeName(relative);
            if (!before.contains(key))
                after.remove(key);
        }
    }
    return after;
}

// Mounts `source` again at `target` for one test (root only); unmounted
// when the test ends.
class BindMount final {
  public:
    BindMount(const QString &source, const QString &target) : target_(QFile::encodeName(target))
    {
        mounted_ = ::mount(QFile::encodeName(source).constData(), target_.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (mounted_)
            ::umount2(target_.constData(), MNT_DETACH);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool mounted() const { return mounted_; }

  private:
    QByteArray target_;
    bool mounted_ = false;
};

QString run_to_the_end(const GeneratorConfig &config, QStringList *lines)
{
    testing::RecordingReporter recorder;
    QString failure;
    try {
        const DeploymentPlan plan = check_and_plan(config, recorder.reporter());
        execute_plan(config, plan, recorder.reporter());
    } catch (const DeployError &error) {
        failure = error.message();
    }
    *lines = recorder.lines;
    return failure;
}

} // namespace

class TestDeployment : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"python3"_s).isEmpty())
            QSKIP("python3 is needed for the probe program");
    }

    void typical_run()
    {
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        if (QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty() ||
            QStandardPaths::findExecutable(u"update-desktop-database"_s).isEmpty())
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

        const Outcome outcome = deploy(config);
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
        QCOMPARE(seen.value(5), u"closed"_s);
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
        Fixture fx;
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
        Fixture fx;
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
        Fixture fx;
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
        QTest::newRow("support folder named like the executable")
            << "named-like-binary"
            << "Support folder already exists: @/mytool\nEnable overwrite to replace it.";
        QTest::newRow("dangling link in place of the deployment folder") << "dangling-target"
                                                                         << "File exists: @";
        QTest::newRow("dangling link where a support folder goes") << "dangling-support"
                                                                   << "File exists: @/f1";
    }
    void refusals_after_copying_started()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, failure);
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        ScopedEnv path("PATH", QFile::encodeName(fx.base + u"/tools"_s));
        const QString target = fx.base + u"/Apps/My-Tool"_s;
        GeneratorConfig config = fx.config();
        if (scenario == u"named-like-binary") {
            QVERIFY(QDir().mkpath(fx.base + u"/other/mytool"_s));
            config.support_folders = {Path(fx.base + u"/other/mytool"_s)};
        } else if (scenario == u"dangling-target") {
            QVERIFY(QFile::link(fx.base + u"/nowhere"_s, target));
        } else {
            config.support_folders = fx.support_folders(1);
            QVERIFY(QDir().mkpath(target));
            QVERIFY(QFile::link(fx.base + u"/nowhere"_s, target + u"/f1"_s));
            config.overwrite = true;
        }
        const Outcome outcome = deploy(config);
        QVERIFY(!outcome.success);
        QVERIFY2(outcome.message.startsWith(failure.replace(u'@', target)), qPrintable(outcome.message));
        // Nothing of the run is taken back.
        if (scenario == u"named-like-binary")
            QVERIFY(QFileInfo(target + u"/mytool.png"_s).isFile());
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
        if (QStandardPaths::findExecutable(u"gio"_s).isEmpty())
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        Fixture fx;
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

    // Redeploying a program that comes as a folder moves the earlier folder
    // to the Trash and leaves a launcher that still starts the new one.
    void folder_program_redeployed_with_overwrite()
    {
        if (QStandardPaths::findExecutable(u"gio"_s).isEmpty())
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        Fixture fx;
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

    void refused_launch_is_logged_and_the_run_succeeds()
    {
        Fixture fx;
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
        QVERIFY2(outcome.lines.value(index + 1).startsWith(u"Launch verification failed: Exec format error"_s),
                 qPrintable(outcome.lines.value(index + 1)));
        QCOMPARE(outcome.percents.back(), 100);
        QCOMPARE(zombie_children(), 0);
    }

    // Layouts in which a careless deployment would delete, replace or write
    // into files the user made. Each is either refused before anything is
    // created, or deploys while everything outside the deployment folder, the
    // launcher folder and the Trash stays exactly as it was, and whatever it
    // replaces in the deployment folder is found whole in the Trash.
    void hostile_layouts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QStringList>("support");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QStringList>("layout"); // make_layout entries; a last "b:from>to" bind-mounts from at to
        QTest::addColumn<QString>("failure");    // "" for success; "@" stands for the home
        QTest::addColumn<QStringList>("trashed");

        const QString tool = u"@/src/tool"_s;
        const QStringList none;
        const QString bad = u"@/par\uFFFD"_s;
        QTest::newRow("deployment folder is a link to the support folder's parent")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/userdata/assets"_s} << true
            << QStringList{u"f:userdata/assets/a.txt"_s, u"f:userdata/notes.txt"_s, u"l:../userdata>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/userdata/assets" << none;
        QTest::newRow("deployment folder is a link to the home")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/Documents"_s} << true
            << QStringList{u"f:Documents/letter.txt"_s, u"l:..>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/Documents" << none;
        QTest::newRow("deployment folder is a link into the support folder")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/data"_s} << false
            << QStringList{u"d:data/sub"_s, u"f:data/file.txt"_s, u"l:../data/sub>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/data" << none;
        // Neither the texts nor the resolved paths show this one; device and
        // inode do.
        QTest::newRow("deployment folder is a bind mount of the support folder's parent")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/userdata/assets"_s} << true
            << QStringList{u"f:userdata/assets/a.txt"_s, u"d:Apps/My-Tool"_s, u"b:userdata>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/userdata/assets" << none;
        QTest::newRow("deployment folder is a user folder of the same name")
            << "Projects"
            << "@" << tool << QStringList{u"@/src/data"_s} << true
            << QStringList{u"f:src/data/new.txt"_s, u"f:Projects/data/thesis.txt"_s, u"f:Projects/readme.txt"_s} << ""
            << QStringList{u"data"_s};
        QTest::newRow("link to a user file at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"f:user/notes.txt"_s, u"l:../../user/notes.txt>Apps/My-Tool/tool"_s} << "" << none;
        QTest::newRow("link to a user folder at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"f:user/notes.txt"_s, u"l:../../user>Apps/My-Tool/tool"_s} << "" << none;
        QTest::newRow("folder at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"f:Apps/My-Tool/tool/keep.txt"_s}
            << "Cannot copy the binary over a folder: @/Apps/My-Tool/tool" << none;
        QTest::newRow("named pipe at the icon's place")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"d:Apps/My-Tool"_s, u"p:Apps/My-Tool/icon.png"_s}
            << "Cannot copy the icon over a named pipe: @/Apps/My-Tool/icon.png" << none;
        QTest::newRow("read-only folder inside the earlier copy")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/assets"_s} << true
            << QStringList{u"f:src/assets/new.txt"_s, u"f:Apps/My-Tool/assets/locked/old.txt"_s,
                           u"r:Apps/My-Tool/assets/locked"_s}
            << "" << QStringList{u"assets"_s};
        QTest::newRow("support destination is a link to a user folder")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/assets"_s} << true
            << QStringList{u"f:src/assets/new.txt"_s, u"f:user/mine.txt"_s, u"l:../../user>Apps/My-Tool/assets"_s} << ""
            << QStringList{u"assets"_s};
        QTest::newRow("parent folder not valid UTF-8")
            << "My Tool" << bad << tool << none << false << QStringList{u"u:par"_s}
            << "Parent folder cannot be used: its name is not valid UTF-8: @/par\uFFFD" << none;
        QTest::newRow("binary not valid UTF-8")
            << "My Tool"
            << "@/Apps" << bad + u"/tool"_s << none << false << QStringList{u"u:par"_s}
            << "Binary cannot be used: its name is not valid UTF-8: @/par\uFFFD/tool" << none;
        QTest::newRow("support folder not valid UTF-8")
            << "My Tool"
            << "@/Apps" << tool << QStringList{bad + u"/assets"_s} << false << QStringList{u"u:par"_s}
            << "Support folder cannot be used: its name is not valid UTF-8: @/par\uFFFD/assets" << none;
        QTest::newRow("a name that really holds U+FFFD")
            << "My Tool"
            << "@/ok\uFFFD" << tool << none << false << QStringList{u"d:ok\uFFFD"_s} << "" << none;
    }

    void hostile_layouts()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, binary);
        QFETCH(QStringList, support);
        QFETCH(bool, overwrite);
        QFETCH(QStringList, layout);
        QFETCH(QString, failure);
        QFETCH(QStringList, trashed);

        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const NativeCleanup cleanup(home.path());
        const QString base = QDir(home.path()).canonicalPath();
        const ScopedEnv path("PATH", QFile::encodeName(base + u"/no-tools"_s));
        QStringList entries = QStringList{u"x:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s} + layout;
        std::unique_ptr<BindMount> bind;
        if (!entries.isEmpty() && entries.last().startsWith(u"b:")) {
            const QStringList ends = entries.takeLast().mid(2).split(u'>');
            QVERIFY(make_layout(base, entries));
            bind = std::make_unique<BindMount>(base + u'/' + ends.at(0), base + u'/' + ends.at(1));
            if (!bind->mounted())
                QSKIP("a bind mount needs root");
        } else {
            QVERIFY(make_layout(base, entries));
        }

        GeneratorConfig config = testing::my_tool_request(
            QString(binary).replace(u'@', base), base + u"/src/icon.png"_s, QString(parent).replace(u'@', base));
        config.app_name = name;
        config.overwrite = overwrite;
        for (const QString &folder : support)
            config.support_folders.emplace_back(QString(folder).replace(u'@', base));
        failure.replace(u'@', base);

        const QString target = QString(parent).replace(u'@', base) + u'/' + QString(name).replace(u' ', u'-');
        const QString trash = base + u"/.local/share/Trash"_s;
        const QStringList changeable = {target, base + u"/.local/share/applications"_s, trash};
        const auto outside_before = snapshot(base, changeable);
        const auto all_before = snapshot(base);
        QMap<QString, QMap<QByteArray, QByteArray>> replaced;
        for (const QString &entry : trashed)
            replaced.insert(entry, snapshot(target + u'/' + entry));

        QStringList lines;
        QCOMPARE(run_to_the_end(config, &lines), failure);
        if (!failure.isEmpty()) {
            // Refused before anything was created.
            QCOMPARE(snapshot(base), all_before);
            return;
        }
        QCOMPARE(without_ancestors(snapshot(base, changeable), outside_before, base, changeable), outside_before);
        QVERIFY(S_ISREG(testing::lstat_of(target + u"/tool"_s).st_mode));
        QCOMPARE(testing::read_file(target + u"/tool"_s), QByteArray("#!/bin/sh\nexit 0\n"));

        // What was replaced is in the Trash, whole, with the record a Trash
        // view restores it from; nothing else went there.
        const QStringList in_trash =
            QDir(trash + u"/files"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QCOMPARE(in_trash, trashed);
        for (const QString &entry : trashed) {
            QCOMPARE(snapshot(trash + u"/files/"_s + entry), replaced.value(entry));
            const QStringList info =
                QString::fromUtf8(testing::read_file(trash + u"/info/"_s + entry + u".trashinfo"_s)).split(u'\n');
            QCOMPARE(info.value(0), u"[Trash Info]"_s);
            QCOMPARE(info.value(1),
                     u"Path="_s + QString::fromUtf8(QUrl::toPercentEncoding(target + u'/' + entry, "/")));
            QVERIFY(lines.contains(u"Moved previous support folder to the Trash: "_s + entry));
        }
    }
};

QTEST_GUILESS_MAIN(TestDeployment)
#include "test_deployment.moc"
