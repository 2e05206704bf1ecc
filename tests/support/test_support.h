#pragma once

#include "deploy/request/generator_config.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/reporter.h"

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <sys/stat.h>
#include <vector>

class QProcess;

namespace launchwright::testing {

// Whether this build runs under ThreadSanitizer, which cannot follow threads
// started in a child forked from a multithreaded process.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool thread_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool thread_sanitizer = true;
#else
inline constexpr bool thread_sanitizer = false;
#endif
#else
inline constexpr bool thread_sanitizer = false;
#endif

// A temporary folder that HOME (and Qt's user settings) point at for the
// lifetime of the object, so a test never reaches the real home, launcher
// folder or Trash and leaves no settings file behind. XDG_DATA_HOME is unset
// meanwhile, as it would otherwise lead the Trash and the launcher out of the
// home (XDG_CACHE_HOME too, so the cache is the home's), and XDG_RUNTIME_DIR
// points at a second temporary folder, outside the
// home, so that the run's lock files and checks leave the home as it was.
class TempHome final {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    bool isValid() const { return dir_.isValid() && runtime_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    QString runtime_path() const { return runtime_.path(); }

  private:
    QTemporaryDir dir_;
    QTemporaryDir runtime_;
    QByteArray old_home_;
    bool had_home_;
    QByteArray old_config_;
    bool had_config_;
    QByteArray old_data_home_;
    bool had_data_home_;
    QByteArray old_runtime_;
    bool had_runtime_;
    QByteArray old_cache_;
    bool had_cache_;
};

// A fresh TempHome for each run of a test function (each row of its data
// table too): a member of the test class, started in its init() and stopped
// in its cleanup(), so that no test and no row inherits what the one before
// left there. Only between init() and cleanup(): initTestCase() and
// cleanupTestCase() run without it, in the home the program started with.
class HomeFixture final {
  public:
    // Makes a new home (after the old one is gone); false when it could not.
    bool start();
    void stop() { home_.reset(); }

    QString path() const { return home_->path(); }
    QString filePath(const QString &name) const { return home_->filePath(name); }
    operator const TempHome &() const { return *home_; }

  private:
    std::optional<TempHome> home_;
};

// The names in `folder` by their bytes (a name that is not valid UTF-8
// still names its file), "." and ".." left out; none when it cannot be read.
QList<QByteArray> native_entry_names(const QByteArray &folder);

// Writes `content` to `path`, creating parent folders, and sets `mode`.
bool write_file(const QString &path, const QByteArray &content, int mode = 0644);
QByteArray read_file(const QString &path);
// Octal permission bits (all twelve) of a path, following links.
int mode_of(const QString &path);

// How closely snapshot() looks at each entry. Content is what a user would
// notice: kind and mode, a file's content and modification time, a link's target and
// time. Identity adds every entry's inode and a folder's modification time,
// so that a file replaced by an equal copy, or an entry made and removed
// again, shows too.
enum class Look { Content, Identity };

// Every entry under `root` (the root itself as ".") by its path relative to
// `root`, in bytes so that a name that is not valid UTF-8 is kept; links are
// not followed, and the subtrees at the paths in `skip` are left out. Files
// are read without changing their access times.
QMap<QByteArray, QByteArray> snapshot(const QString &root, const QStringList &skip = {}, Look look = Look::Content);

// Copies a sanitizer build's settings (its suppressions among them) into the
// environment of a program the test starts, so that the program is judged
// by the same rules as the test.
void pass_sanitizer_options(QProcessEnvironment &env);

// Binds a Unix socket at `path` and closes it: the socket file stays.
bool make_socket(const QString &path);

// Whether process `pid` exists and has not ended: a zombie, ended but not
// yet reaped by its parent, counts as ended.
bool process_running(int pid);
// The processes of process group `group` that have not ended.
QList<int> group_members(int group);

// The file-system encoding of a path, for system calls.
QByteArray native(const QString &path);

// The system's own description of `error` in the test's locale, as the
// program shows it: a German session gets German texts, so tests compare
// with this and never with the English words.
QString system_text(int error);
// What a program a test started printed, and how it ended: exit_code is -1
// when it crashed or was killed for running past its time.
struct ProgramRun {
    int exit_code = -1;
    QString out;
    QString err;
};
// Waits for `process`, already started, at most `timeout_ms` (then kills
// it), and collects what it printed.
ProgramRun finish_program(QProcess &process, int timeout_ms = 60000);
// The same description in the C locale, as the command line shows it when a
// test starts it under C.UTF-8 (whatever LANGUAGE says, C is never
// translated).
QString c_system_text(int error);
// lstat() of a path; st_ino is 0 when it does not exist.
struct stat lstat_of(const QString &path);
// Sets access and modification times in nanoseconds, without following a link.
bool set_times(const QString &path, qint64 atime_ns, qint64 mtime_ns);
qint64 nanoseconds(const timespec &time);

// The first lines of a fake desktop-file-validate (after "#!/bin/sh") that
// passes the check of the launcher's text before anything is made at once,
// so that what follows acts on the written launcher only.
inline constexpr char written_launcher_only[] = "case \"$1\" in */applications/*) ;; *) exit 0 ;; esac\n";

// A fake desktop-file-validate in `folder` (made when missing) that waits a
// second and then passes, so that a run stays under way long enough for a
// test to act during it. `first` comes before the wait (written_launcher_only
// lets the check of the launcher's text pass at once), `then` after it.
bool write_slow_validator(const QString &folder, const QByteArray &first = {}, const QByteArray &then = {});

// The message of the DeployError that `call` throws, or an empty text when
// it passes.
template <typename Call> QString failure_of(Call &&call)
{
    try {
        call();
    } catch (const DeployError &error) {
        return error.message();
    }
    return {};
}

// A request to deploy "My Tool" from the given paths, with the categories
// "Utility;" and every flag off; tests change what they look at.
GeneratorConfig my_tool_request(const QString &binary, const QString &icon, const QString &parent);

// Builds entries under `base`: "x:path" an executable script, "f:path" a
// plain file, "d:path" a folder, "l:target>path" a symbolic link; parent
// folders are made as needed.
bool make_entries(const QString &base, const QStringList &entries);

// Collects what a pipeline stage reports, in order.
struct RecordingReporter final {
    QStringList lines;
    std::vector<int> percents;
    Reporter reporter();
};

// The progress a run reported, without the copy's own reports: inside the
// support stage (45 to 65) the copy also reports as time passes, so how
// many values come between that stage's points depends on the machine's
// speed. Only such values are left out; a value outside the stage, or one
// that goes back, stays, and so does each of `points` found in order.
std::vector<int> without_copy_reports(const std::vector<int> &reported, const std::vector<int> &points);

// Plans and carries out `config` as a run does, without its thread: the
// failure's message, or empty on success.
QString run_deployment(const GeneratorConfig &config);

// An empty folder "no-tools" in `home`: as PATH, no desktop-file tool is
// found, so a run does not depend on what the machine has installed.
QString empty_tools_folder(const TempHome &home);

// Sets an environment variable for the lifetime of the object.
class ScopedEnv final {
  public:
    ScopedEnv(const char *name, const QByteArray &value, bool unset = false);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    QByteArray name_;
    QByteArray old_;
    bool had_;
};

// Makes `folder` the working directory for the lifetime of the object and
// then returns to the one before, also when the test leaves by an exception.
class ScopedCurrentDir final {
  public:
    explicit ScopedCurrentDir(const QString &folder);
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir &) = delete;
    ScopedCurrentDir &operator=(const ScopedCurrentDir &) = delete;

    // Whether the working directory was changed.
    bool entered() const { return entered_; }

  private:
    QString old_;
    bool entered_;
};

// Gives every folder under `folder` (itself included) back its owner's
// read, write and search bits when the object goes, so that a test that made
// folders read-only or unlistable leaves nothing its temporary folder's
// cleanup cannot delete. Declare it after the QTemporaryDir it guards.
class WritableOnExit final {
  public:
    explicit WritableOnExit(QString folder) : folder_(std::move(folder)) {}
    ~WritableOnExit();
    WritableOnExit(const WritableOnExit &) = delete;
    WritableOnExit &operator=(const WritableOnExit &) = delete;

  private:
    QString folder_;
};

// The log of the typical run the tests share: "My Tool" deployed from
// mytool (a script that ends at once) and mytool.png with one support
// folder "assets", the default categories, both desktop-file tools present,
// the launch asked for or not.
QStringList typical_log(const QString &target_dir, const QString &launcher_path, bool launch);

} // namespace launchwright::testing
