#include "deploy/system/detached_launch.h"

#include "deploy/deploy_error.h"
#include "deploy/system/posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launchwright {

// Forked by hand rather than through QProcess::startDetached: it can close
// the descriptors a child inherits only from Qt 6.6 on, and Debian 12 ships
// 6.4; the program would keep this process's files open for its lifetime.

namespace {

enum class Stage : int { chdir = 1, null_device = 2, exec = 3 };

struct ChildFailure {
    int stage;
    int error;
};

// Runs in the forked grandchild of a multithreaded process: only
// async-signal-safe calls from here on.
[[noreturn]] void exec_child(const char *program, const char *directory, int report_fd)
{
    auto fail = [report_fd](Stage stage) {
        const ChildFailure failure{static_cast<int>(stage), errno};
        write_all(report_fd, reinterpret_cast<const char *>(&failure), sizeof failure);
        ::_exit(127);
    };
    ::setsid();
    // The worker thread's signal mask and an ignored SIGPIPE must not leak
    // into the program.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGPIPE, &default_action, nullptr);
    if (::chdir(directory) != 0)
        fail(Stage::chdir);
    // Standard input too: the caller's terminal or pipe carries what is
    // meant for the caller, not for the program.
    const int null_fd = open_at(AT_FDCWD, "/dev/null", O_RDWR).release();
    if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0 || ::dup2(null_fd, STDOUT_FILENO) < 0 ||
        ::dup2(null_fd, STDERR_FILENO) < 0)
        fail(Stage::null_device);
    // Only the standard three descriptors go on; the report pipe closes itself
    // on a successful exec.
    if (report_fd > 3)
        ::close_range(3, static_cast<unsigned>(report_fd) - 1, 0);
    ::close_range(static_cast<unsigned>(report_fd) + 1, ~0u, 0);
    char *const argv[] = {const_cast<char *>(program), nullptr};
    ::execve(program, argv, environ);
    fail(Stage::exec);
    ::_exit(127);
}

} // namespace

std::optional<QString> start_detached(const Path &program, const Path &working_directory)
{
    const QByteArray program_native = program.native();
    const QByteArray directory_native = working_directory.native();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return system_error_text(errno, program.text());
    UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);

    // Fork twice, so that the program is adopted by init (or the nearest
    // subreaper) and no unreaped child is left to us.
    const pid_t middle = ::fork();
    if (middle < 0)
        return system_error_text(errno, program.text());
    if (middle == 0) {
        ::close(read_end.get());
        const pid_t child = ::fork();
        if (child < 0) {
            const ChildFailure failure{static_cast<int>(Stage::exec), errno};
            write_all(write_end.get(), reinterpret_cast<const char *>(&failure), sizeof failure);
            ::_exit(127);
        }
        if (child == 0)
            exec_child(program_native.constData(), directory_native.constData(), write_end.get());
        ::_exit(0);
    }
    write_end.reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }

    ChildFailure failure{};
    const ssize_t n = read_some(read_end.get(), &failure, sizeof failure);
    if (n != static_cast<ssize_t>(sizeof failure))
        return std::nullopt;
    const QString &where = failure.stage == static_cast<int>(Stage::chdir)         ? working_directory.text()
                           : failure.stage == static_cast<int>(Stage::null_device) ? QStringLiteral("/dev/null")
                                                                                   : program.text();
    return system_error_text(failure.error, where);
}

} // namespace launchwright
