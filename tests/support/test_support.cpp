/*
 * Gives tests a private home and environment, ways to make files and ways to see what a deployment
 * did to them. TempHome, ScopedEnv and ScopedCurrentDir save state when constructed and put it
 * back when destroyed, so overlapping ones must end in reverse order. snapshot walks a tree
 * through native_entry_names, walk and describe, working on raw name bytes. run_deployment drives
 * planner and executor and turns a DeployError into text. The process helpers read /proc.
 */
#include "test_support.h"

#include "deploy/plan/deployment_plan.h"
#include "deploy/run/deployment.h"
#include "deploy/system/deploy_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace launchwright::testing {

// Returns raw bytes, so names that are not valid UTF-8 survive, in the order the system lists
// them. A folder that cannot be opened gives an empty list, just like an empty one.
QList<QByteArray> native_entry_names(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// Saves each value together with whether it was set, because qgetenv returns the same empty value
// for an unset and an empty variable and the destructor has to tell them apart.
TempHome::TempHome()
    : old_home_(qgetenv("HOME")), had_home_(qEnvironmentVariableIsSet("HOME")), old_config_(qgetenv("XDG_CONFIG_HOME")),
      had_config_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), old_data_home_(qgetenv("XDG_DATA_HOME")),
      had_data_home_(qEnvironmentVariableIsSet("XDG_DATA_HOME")), old_runtime_(qgetenv("XDG_RUNTIME_DIR")),
      had_runtime_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), old_cache_(qgetenv("XDG_CACHE_HOME")),
      had_cache_(qEnvironmentVariableIsSet("XDG_CACHE_HOME"))
{
    // The Trash follows XDG_DATA_HOME, which would lead it out of this home;
    // the cache (lock files without a runtime folder) XDG_CACHE_HOME.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    // HOME stays as it was when a folder could not be made, so a test has to check isValid, whose
    // answer HomeFixture::start returns, before it writes anything.
    if (!dir_.isValid() || !runtime_.isValid())
        return;
    qputenv("HOME", QFile::encodeName(dir_.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    // Qt's own settings (the file dialogs remember their last folder there)
    // go to this home too. QSettings reads XDG_CONFIG_HOME only once per
    // process, so its path is set directly as well.
    const QString config = dir_.filePath(QStringLiteral(".config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

TempHome::~TempHome()
{
    // Qt may still write its settings after this home is gone (at exit, or
    // when a dialog is deleted later), which would bring the folder back in
    // /tmp or reach the real home. A path below a file cannot be created, so
    // such a late write goes nowhere.
    const QString nowhere = QStringLiteral("/dev/null/launchwright-test-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    if (had_home_)
        qputenv("HOME", old_home_);
    else
        qunsetenv("HOME");
    if (had_config_)
        qputenv("XDG_CONFIG_HOME", old_config_);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (had_data_home_)
        qputenv("XDG_DATA_HOME", old_data_home_);
    if (had_runtime_)
        qputenv("XDG_RUNTIME_DIR", old_runtime_);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    if (had_cache_)
        qputenv("XDG_CACHE_HOME", old_cache_);
}

bool HomeFixture::start()
{
    // The old home goes first, so the new one saves the real HOME to restore.
    home_.reset();
    home_.emplace();
    return home_->isValid();
}

// Makes missing parent folders and overwrites an existing file. The mode is set by chmod after
// writing, so neither the umask nor an older file's mode decides it, and a read-only mode does not
// stop the write.
bool write_file(const QString &path, const QByteArray &content, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(content) != content.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Follows links, unlike lstat_of, and masks off the file type: 0100755 becomes 0755. A path that
// cannot be examined gives -1.
int mode_of(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

namespace {

// Builds a text to compare with a later one. The mode comes first, in octal with the file type, as
// in 100644. Look::Identity adds the inode, and for folders the modification time, which changes
// when an entry is added or removed.
QByteArray describe(const QByteArray &path, const struct stat &st, Look look)
{
    QByteArray text = QByteArray::number(st.st_mode, 8);
    if (look == Look::Identity)
        text += " inode " + QByteArray::number(quint64(st.st_ino));
    if (S_ISREG(st.st_mode)) {
        // Read by the bytes of the name: a name that is not valid UTF-8 does
        // not survive decoding into a QString.
        QByteArray content;
        // O_NOATIME keeps the snapshot itself from changing access times. A file that cannot be
        // opened is hashed as empty content.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOATIME | O_CLOEXEC);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            content.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
        // No access time: reading a source (to tell an AppImage, say) or
        // running a tool is no change a user would see.
        text += ' ' + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + ' ' +
                QByteArray::number(nanoseconds(st.st_mtim));
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        text += ' ' + QByteArray(target, n > 0 ? static_cast<int>(n) : 0) + ' ' +
                QByteArray::number(nanoseconds(st.st_mtim));
    } else if (S_ISDIR(st.st_mode) && look == Look::Identity) {
        text += ' ' + QByteArray::number(nanoseconds(st.st_mtim));
    }
    return text;
}

// Recurses with `relative` as the path below `root`, which is also the key. Links are examined
// with lstat and not entered, so a link to a parent folder cannot cause a loop.
void walk(const QByteArray &root, const QByteArray &relative, const QList<QByteArray> &skip, Look look,
          QMap<QByteArray, QByteArray> &entries)
{
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    for (const QByteArray &name : native_entry_names(folder)) {
        const QByteArray inner = relative.isEmpty() ? name : relative + '/' + name;
        // Compares exact bytes, so a path to skip must be spelled as root, a slash and the
        // relative path. A skipped folder takes its whole content with it.
        if (skip.contains(root + '/' + inner))
            continue;
        struct stat st = {};
        if (::lstat((root + '/' + inner).constData(), &st) != 0)
            continue;
        entries.insert(inner, describe(root + '/' + inner, st, look));
        if (S_ISDIR(st.st_mode))
            walk(root, inner, skip, look, entries);
    }
}

} // namespace

QMap<QByteArray, QByteArray> snapshot(const QString &root, const QStringList &skip, Look look)
{
    QList<QByteArray> skipped;
    for (const QString &path : skip)
        skipped.append(QFile::encodeName(path));
    QMap<QByteArray, QByteArray> entries;
    // The root itself too, so that a link moved away is seen to stay a link.
    struct stat st = {};
    // A root that is a link gets its own entry only. A missing root leaves st zeroed and is
    // described as mode 0, which differs from any that exists.
    const bool listable = ::lstat(QFile::encodeName(root).constData(), &st) == 0 && !S_ISLNK(st.st_mode);
    entries.insert(".", describe(QFile::encodeName(root), st, look));
    if (listable)
        walk(QFile::encodeName(root), {}, skipped, look, entries);
    return entries;
}

// Closing the descriptor does not remove the file that bind made, so the path keeps showing a
// socket nobody listens on.
bool make_socket(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = native(path);
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// A zombie (Z) or dead (X) process counts as ended, though /proc may still list it. In "42 (a) b)
// S 1" the last parenthesis is followed by a space, so the state S is at end + 2.
bool process_running(int pid)
{
    // The state follows the name in parentheses, which may itself hold any
    // character, so it is found after the last one.
    const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return pid > 0 && end >= 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
}

QList<int> group_members(int group)
{
    QList<int> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        // After the name in parentheses: state, parent, group.
        const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype end = stat.lastIndexOf(')');
        if (end < 0)
            continue;
        // Once "S 1 42 ..." is split, field 0 is the state, 1 the parent and 2 the group.
        const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toInt() == group && fields.at(0) != "Z" && fields.at(0) != "X")
            members << pid;
    }
    return members;
}

QString system_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The caller starts the process. One that does not finish in time is killed and waited for, and
// its output is dropped. A crash gives exit code -1.
ProgramRun finish_program(QProcess &process, int timeout_ms)
{
    ProgramRun result;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString c_system_text(int error)
{
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const QString text = QString::fromUtf8(strerror_l(error, c_locale));
    freelocale(c_locale);
    return text;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Does not follow links. On failure the result is zeroed, so inode 0 marks a path that could not
// be examined.
struct stat lstat_of(const QString &path)
{
    struct stat st = {};
    if (::lstat(native(path).constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}

// Splits each count into seconds and the rest: 1500000000 becomes 1 s and 500000000 ns. The counts
// must not be negative, or the rest could be too and utimensat would refuse it. A link's own times
// are set, not its target's.
bool set_times(const QString &path, qint64 atime_ns, qint64 mtime_ns)
{
    const timespec times[2] = {{static_cast<time_t>(atime_ns / 1000000000), static_cast<long>(atime_ns % 1000000000)},
                               {static_cast<time_t>(mtime_ns / 1000000000), static_cast<long>(mtime_ns % 1000000000)}};
    return ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

GeneratorConfig my_tool_request(const QString &binary, const QString &icon, const QString &parent)
{
    return GeneratorConfig{
        .entry =
            {
                .name = QStringLiteral("My Tool"),
                .generic_name = QStringLiteral("My Tool"),
                .comment = QStringLiteral("Launch My Tool."),
                .categories = QStringLiteral("Utility;"),
                .keywords = QString(),
                .terminal = false,
                .window_class = QString(),
                .mime_types = {},
                .exec_field_code = QString(),
            },
        .binary_source = Path(binary),
        .icon_source = Path(icon),
        .parent_directory = Path(parent),
        .launch_after = false,
        .overwrite = false,
        .support_folders = {},
        .filled_from_appimage = false,
    };
}

// Simpler than write_tree: x: and f: files get the same script and differ in mode only, and an f:
// entry has no content part.
bool make_entries(const QString &base, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString path = entry.mid(2);
        if (entry.startsWith(u"x:") || entry.startsWith(u"f:")) {
            if (!write_file(base + u'/' + path, "#!/bin/sh\nexit 0\n", entry.startsWith(u"x:") ? 0755 : 0644))
                return false;
        } else if (entry.startsWith(u"d:")) {
            if (!QDir().mkpath(base + u'/' + path))
                return false;
        } else if (entry.startsWith(u"l:")) {
            const QStringList parts = path.split(u'>');
            QDir().mkpath(QFileInfo(base + u'/' + parts.at(1)).absolutePath());
            if (!QFile::link(parts.at(0), base + u'/' + parts.at(1)))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The returned callbacks hold a pointer to this object, so it must outlive each Reporter made from
// it.
Reporter RecordingReporter::reporter()
{
    return Reporter{
        [this](const QString &line) { lines.append(line); },
        [this](int percent) { percents.push_back(percent); },
    };
}

// Planning is inside the try as well, so a refused request and a failed run both return the
// error's message. Exceptions of other types pass through.
QString run_deployment(const GeneratorConfig &config)
{
    RecordingReporter recorder;
    try {
        execute_plan(config, check_and_plan(config, recorder.reporter()), recorder.reporter());
    } catch (const DeployError &error) {
        return error.message();
    }
    return {};
}

// `first` goes straight in front of the sleep line, so it must be empty or end with a line break.
bool write_slow_validator(const QString &folder, const QByteArray &first, const QByteArray &then)
{
    return write_file(folder + QStringLiteral("/desktop-file-validate"), "#!/bin/sh\n" + first + "sleep 1\n" + then,
                      0755);
}

QString empty_tools_folder(const TempHome &home)
{
    const QString folder = home.filePath(QStringLiteral("no-tools"));
    QDir().mkpath(folder);
    return folder;
}

// Drops the values between the expected points of the copying band, 45 to 65, so the rest can be
// compared exactly. With points 10, 45, 65, 80, the reports 10, 45, 50, 55, 65, 80 lose 50 and 55.
std::vector<int> without_copy_reports(const std::vector<int> &reported, const std::vector<int> &points)
{
    std::vector<int> kept;
    std::size_t next = 0;
    for (const int value : reported) {
        if (next < points.size() && value == points[next]) {
            kept.push_back(value);
            ++next;
        } else if (value < 45 || value > 65 || (!kept.empty() && value < kept.back())) {
            // A value inside the band is still kept when it is lower than the last one kept, so
            // progress that runs backwards shows up in the comparison.
            kept.push_back(value);
        }
    }
    return kept;
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value, bool unset)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
{
    if (unset)
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        qputenv(name_.constData(), old_);
    else
        qunsetenv(name_.constData());
}

// The old folder must be read before the change, and members are initialised in the order the
// class declares them, so old_ has to stay declared before entered_.
ScopedCurrentDir::ScopedCurrentDir(const QString &folder)
    : old_(QDir::currentPath()), entered_(QDir::setCurrent(folder))
{
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    if (entered_)
        QDir::setCurrent(old_);
}

namespace {

// Gives folders all owner permissions, 0555 becoming 0755, and goes down into them. Files keep
// their modes, because deleting a file needs write permission on its folder only. Links fail the
// folder test and are left alone.
void make_owner_writable(const QByteArray &folder)
{
    struct stat st = {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // Before listing: a folder without permission bits cannot be read.
    ::chmod(folder.constData(), (st.st_mode & 07777) | S_IRWXU);
    for (const QByteArray &name : native_entry_names(folder))
        make_owner_writable(folder + '/' + name);
}

} // namespace

// Has to run before whatever removes the folder, so declare the guard after that object.
WritableOnExit::~WritableOnExit()
{
    make_owner_writable(QFile::encodeName(folder_));
}

// Fits a request with the sources mytool and mytool.png and one support folder called assets;
// other names need other lines.
QStringList typical_log(const QString &target_dir, const QString &launcher_path, bool launch)
{
    QStringList lines = {
        QStringLiteral("Validating project configuration..."),
        QStringLiteral("Target application directory: ") + target_dir,
        QStringLiteral("Desktop launcher: ") + launcher_path,
        QStringLiteral("Copying binary: mytool"),
        QStringLiteral("Copying icon: mytool.png"),
        QStringLiteral("Copying 1 support folder(s)..."),
        QStringLiteral("Copying support folder: assets"),
        QStringLiteral("Executable permission added to deployed binary."),
        QStringLiteral("Writing desktop launcher..."),
        QStringLiteral("Desktop launcher validation passed."),
        QStringLiteral("Application menu database refreshed."),
    };
    // The program is a script that ends at once: its window class is not
    // learned, and nothing is said of it.
    if (launch)
        lines << QStringLiteral("Launching application for verification...")
              << QStringLiteral("Application launch command completed.");
    return lines;
}

// Passes on only what is set, so an unset variable is not turned into an empty one in the child's
// environment.
void pass_sanitizer_options(QProcessEnvironment &env)
{
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
}

} // namespace launchwright::testing
