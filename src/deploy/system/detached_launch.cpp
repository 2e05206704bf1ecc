#include "deploy/system/detached_launch.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

namespace launchwright {

// Forked by hand rather than through QProcess::startDetached: it can close
// the descriptors a child inherits only from Qt 6.6 on, and Debian 12 ships
// 6.4; the program would keep this process's files open for its lifetime.

namespace {

enum class Stage : int { chdir = 1, null_device = 2, exec = 3 };

// The two children share one pipe: the middle one reports the program's
// process id (stage 0), the program a failure before exec. Each report is
// one write of a few bytes, so the two never interleave.
struct ChildFailure {
    int stage;
    int error;
    pid_t pid = 0;
};

// Runs in the forked grandchild of a multithreaded process: only
// async-signal-safe calls from here on.
[[noreturn]] void exec_child(const char *program, const char *directory, int report_fd)
{
    auto fail = [report_fd](Stage stage, int error) {
        const ChildFailure failure{static_cast<int>(stage), error, 0};
        (void)write_all(report_fd, reinterpret_cast<const char *>(&failure), sizeof failure);
        ::_exit(127);
    };
    ::setsid();
    // The worker thread's signal mask and an ignored SIGPIPE must not leak
    // into the program.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGPIPE, &default_action, nullptr);
    if (const int error = change_folder(directory))
        fail(Stage::chdir, error);
    // Standard input too: the caller's terminal or pipe carries what is
    // meant for the caller, not for the program.
    UniqueFd null_device;
    int error = open_at(AT_FDCWD, "/dev/null", O_RDWR, null_device);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (error == 0)
            error = duplicate_onto(null_device.get(), standard);
    }
    if (error != 0)
        fail(Stage::null_device, error);
    // Only the standard three descriptors go on; the report pipe closes itself
    // on a successful exec.
    if (report_fd > 3)
        ::close_range(3, static_cast<unsigned>(report_fd) - 1, 0);
    ::close_range(static_cast<unsigned>(report_fd) + 1, ~0u, 0);
    char *const argv[] = {const_cast<char *>(program), nullptr};
    fail(Stage::exec, execute(program, argv));
    ::_exit(127);
}

} // namespace

std::optional<QString> start_detached(const Path &program, const Path &working_directory, pid_t *started)
{
    const QByteArray program_native = program.native();
    const QByteArray directory_native = working_directory.native();

    UniqueFd read_end;
    UniqueFd write_end;
    if (const int error = make_pipe(read_end, write_end))
        return system_error_text(error, program.text());

    // Fork twice, so that the program is adopted by init (or the nearest
    // subreaper) and no unreaped child is left to us.
    pid_t middle = 0;
    if (const int error = fork_process(middle))
        return system_error_text(error, program.text());
    if (middle == 0) {
        ::close(read_end.get());
        pid_t child = 0;
        if (const int error = fork_process(child)) {
            const ChildFailure failure{static_cast<int>(Stage::exec), error, 0};
            (void)write_all(write_end.get(), reinterpret_cast<const char *>(&failure), sizeof failure);
            ::_exit(127);
        }
        if (child == 0)
            exec_child(program_native.constData(), directory_native.constData(), write_end.get());
        const ChildFailure started_report{0, 0, child};
        (void)write_all(write_end.get(), reinterpret_cast<const char *>(&started_report), sizeof started_report);
        ::_exit(0);
    }
    write_end.reset();
    int status = 0;
    // The middle child is ours: a failure could only mean that it is gone
    // already.
    (void)wait_for_child(middle, status);

    // Reports until both ends are closed: the middle child's when it exits,
    // the program's when its exec succeeds.
    pid_t program_pid = 0;
    std::optional<ChildFailure> failed;
    for (;;) {
        ChildFailure report{};
        std::size_t n = 0;
        if (read_some(read_end.get(), &report, sizeof report, n) != 0 || n != sizeof report)
            break;
        if (report.stage == 0)
            program_pid = report.pid;
        else
            failed = report;
    }
    if (!failed) {
        if (started)
            *started = program_pid;
        return std::nullopt;
    }
    const ChildFailure &failure = *failed;
    const QString &where = failure.stage == static_cast<int>(Stage::chdir)         ? working_directory.text()
                           : failure.stage == static_cast<int>(Stage::null_device) ? QStringLiteral("/dev/null")
                                                                                   : program.text();
    return system_error_text(failure.error, where);
}

} // namespace launchwright
