#include "deploy/system/process.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stop_token>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

// Tools are run with posix_spawn rather than QProcess: QProcess can close
// the descriptors a child inherits only from Qt 6.6 on, and Debian 12 ships
// 6.4; a validator left holding another pipe's end would keep it open.

namespace {

// The search list when PATH is not set at all, as the C library's own exec
// functions would use it.
QByteArray default_search_path()
{
    const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
    if (size == 0)
        return {};
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    ::confstr(_CS_PATH, buffer.data(), size);
    buffer.truncate(static_cast<qsizetype>(size) - 1);
    return buffer;
}

bool is_runnable_file(const QByteArray &candidate)
{
    struct stat st = {};
    if (status_at(AT_FDCWD, candidate.constData(), st, true) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::access(candidate.constData(), X_OK) == 0;
}

class SpawnActions final {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;
    posix_spawn_file_actions_t *get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes final {
  public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;
    posix_spawnattr_t *get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

// Each stream keeps this much of its start; the rest is read and dropped,
// so a tool never blocks on a full pipe and a flood never fills memory.
constexpr qsizetype kept_output = 64 * 1024;

// One captured stream: our end of its pipe and what it kept.
struct Capture final {
    UniqueFd fd;
    QByteArray bytes;
    bool cut = false;
};

void keep(Capture &capture, const char *data, qsizetype size)
{
    const qsizetype room = kept_output - capture.bytes.size();
    if (size > room)
        capture.cut = true;
    capture.bytes.append(data, std::min(size, room));
}

// An eventfd that turns readable when a stop is asked for, so that the poll
// loops below wake at once instead of looking at the token now and then.
// Without a stop source there is nothing to watch and the descriptor stays
// invalid, which poll ignores.
class StopWake final {
  public:
    explicit StopWake(const std::stop_token &stop, const Path &program)
    {
        if (!stop.stop_possible())
            return;
        if (const int error = make_event(fd_))
            throw_system_error(error, program.text());
        // Runs at once when the stop was already asked for.
        callback_.emplace(stop, Raise{fd_.get()});
    }

    int fd() const noexcept { return fd_.get(); }

  private:
    struct Raise final {
        int fd;
        void operator()() const noexcept { raise_event(fd); }
    };
    // Declared first so that it is closed last, after the callback is gone.
    UniqueFd fd_;
    std::optional<std::stop_callback<Raise>> callback_;
};

// The process group of the program run_captured is running, for
// kill_running_programs(); 0 when none. Cleared before the program is reaped,
// so it never names a group whose id may already be someone else's.
std::atomic<pid_t> running_group{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Whether the child has ended, without reaping it: its zombie keeps its
// process and group ids from being used again until we do.
bool has_ended(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Forgets the child's group, then reaps the child.
void reap(pid_t pid, int &status)
{
    pid_t expected = pid;
    running_group.compare_exchange_strong(expected, 0);
    // The child is ours: a failure could only mean that it is gone already.
    (void)wait_for_child(pid, status);
}

// Ends the tool and everything it started in its process group: SIGTERM,
// then SIGKILL after a short grace, then reaps it.
void terminate(pid_t pid)
{
    constexpr int grace_ms = 300;
    constexpr int step_ms = 10;
    ::kill(-pid, SIGTERM);
    for (int waited = 0; waited < grace_ms && !has_ended(pid); waited += step_ms)
        ::poll(nullptr, 0, step_ms);
    // Also what the tool started and that outlived it; the group id is still
    // held by the tool's unreaped zombie, so it names no one else.
    ::kill(-pid, SIGKILL);
    int status = 0;
    reap(pid, status);
}

enum class Outcome { finished, stopped, timed_out };

// `left` in whole milliseconds for poll, rounded up so that a wait never ends
// just before its time and spins.
int poll_timeout(std::chrono::steady_clock::duration left)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, std::numeric_limits<int>::max()));
}

// Reads both pipes at once, so that a tool filling one of them never blocks
// while we wait on the other, until the tool has exited and its output has
// ended. Once it has exited, a child it left behind may hold the pipes open
// for as long as it lives, so what is left is read for `output_grace` at
// most. The tool's end is seen through a pidfd; without one (an old kernel)
// it is looked for every few milliseconds.
Outcome watch(Capture &out, Capture &err, pid_t pid, int wake, const RunLimits &limits, const Path &program)
{
    using Clock = std::chrono::steady_clock;
    UniqueFd process;
    // Without a pidfd the descriptor stays invalid: the loop then looks for
    // the end itself.
    (void)open_process(pid, process);
    const Clock::time_point deadline = Clock::now() + limits.time_limit;
    std::optional<Clock::time_point> grace_end;
    std::array<char, 65536> buffer{};
    for (;;) {
        const bool exited = grace_end.has_value();
        if (exited && !out.fd.valid() && !err.fd.valid())
            return Outcome::finished;
        const Clock::time_point now = Clock::now();
        if (!exited && now >= deadline)
            return Outcome::timed_out;
        if (exited && now >= *grace_end)
            return Outcome::finished;
        int timeout = poll_timeout((exited ? *grace_end : deadline) - now);
        if (!exited && !process.valid())
            timeout = std::min(timeout, 10);
        std::array<pollfd, 4> fds{pollfd{out.fd.get(), POLLIN, 0}, pollfd{err.fd.get(), POLLIN, 0},
                                  pollfd{wake, POLLIN, 0}, pollfd{exited ? -1 : process.get(), POLLIN, 0}};
        if (const int error = poll_events(fds.data(), fds.size(), timeout)) {
            if (error == EINTR)
                continue;
            throw_system_error(error, program.text());
        }
        if (fds[2].revents != 0)
            return Outcome::stopped;
        if (!exited && (fds[3].revents != 0 || (!process.valid() && has_ended(pid))))
            grace_end = Clock::now() + limits.output_grace;
        for (std::size_t k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            Capture &capture = k == 0 ? out : err;
            std::size_t n = 0;
            const int error = read_some(capture.fd.get(), buffer.data(), buffer.size(), n);
            if (error == 0 && n > 0)
                keep(capture, buffer.data(), static_cast<qsizetype>(n));
            else if (error == 0)
                capture.fd.reset();
            else if (error != EAGAIN)
                throw_system_error(error, program.text());
        }
    }
}

QString decode_output(const Capture &capture)
{
    // Lenient: a byte that is not valid text becomes U+FFFD. The output only
    // explains a failed validation, so it must never fail a run itself. The
    // whole output at once: stateless, so that a sequence cut off at the end
    // is replaced instead of waiting for more. A leading byte-order mark is
    // kept as a character: the output is taken as written.
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(capture.bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (capture.cut) {
        if (!text.endsWith(u'\n'))
            text += u'\n';
        text += output_cut_text() + u'\n';
    }
    return text;
}

} // namespace

std::optional<Path> find_program(const QString &name)
{
    std::vector<Path> found = find_programs(name);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<Path> find_programs(const QString &name)
{
    const QByteArray search = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : default_search_path();
    // PATH set but empty names no folder at all, not the working directory.
    if (search.isEmpty())
        return {};
    const QByteArray encoded_name = QFile::encodeName(name);
    std::vector<Path> found;
    for (const QByteArray &folder : search.split(':')) {
        // An empty entry is the working directory, searched by the bare name.
        const QByteArray candidate = folder.isEmpty() ? encoded_name : folder + '/' + encoded_name;
        if (is_runnable_file(candidate))
            found.push_back(Path(QFile::decodeName(folder)).joined(name));
    }
    return found;
}

QString output_cut_text()
{
    return QCoreApplication::translate("launchwright::Process", "[Output cut: only its first 64 KiB are kept.]");
}

QString time_limit_text(const Path &program, std::chrono::milliseconds limit)
{
    const qint64 ms = limit.count();
    const QString amount = ms == 1000 ? QCoreApplication::translate("launchwright::Process", "1 second")
                                      : QCoreApplication::translate("launchwright::Process", "%1 seconds")
                                            .arg(QString::number(double(ms) / 1000.0));
    return QCoreApplication::translate("launchwright::Process", "%1 did not finish within %2 and was stopped.")
        .arg(program.text(), amount);
}

void kill_running_programs() noexcept
{
    if (const pid_t group = running_group.load(); group > 0)
        ::kill(-group, SIGKILL);
}

ProcessResult run_captured(const Path &program, const QStringList &arguments, const std::stop_token &stop,
                           const RunLimits &limits)
{
    stop_point(stop);
    const QByteArray program_native = program.native();
    std::vector<QByteArray> encoded{program_native};
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const StopWake wake(stop, program);
    Capture out;
    UniqueFd out_write;
    if (const int error = make_pipe(out.fd, out_write))
        throw_system_error(error, program.text());
    Capture err;
    UniqueFd err_write;
    if (const int error = make_pipe(err.fd, err_write))
        throw_system_error(error, program.text());

    // Standard input stays ours; the child gets the two pipes and nothing
    // else that this process happens to hold open.
    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.get(), out_write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err_write.get(), STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

    // The worker thread's signal mask and an ignored SIGPIPE must not leak
    // into the tool. Its own process group lets a stop end it together with
    // whatever it started.
    SpawnAttributes attributes;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    ::posix_spawnattr_setsigmask(attributes.get(), &no_signals);
    ::posix_spawnattr_setsigdefault(attributes.get(), &default_signals);
    ::posix_spawnattr_setpgroup(attributes.get(), 0);
    ::posix_spawnattr_setflags(attributes.get(),
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    // The C library reports a failed exec (not executable, no interpreter,
    // missing) as the return value, so the message carries that error.
    const int spawn_error =
        ::posix_spawn(&pid, program_native.constData(), actions.get(), attributes.get(), argv.data(), environ);
    if (spawn_error != 0)
        throw_system_error(spawn_error, program.text());
    out_write.reset();
    err_write.reset();

    running_group.store(pid);
    Outcome outcome = Outcome::finished;
    try {
        outcome = watch(out, err, pid, wake.fd(), limits, program);
    } catch (...) {
        // Closing our ends lets a tool still writing end on SIGPIPE.
        out.fd.reset();
        err.fd.reset();
        terminate(pid);
        throw;
    }
    out.fd.reset();
    err.fd.reset();
    if (outcome != Outcome::finished) {
        terminate(pid);
        throw DeployError(outcome == Outcome::stopped ? stopped_text() : time_limit_text(program, limits.time_limit));
    }
    // A desktop-file tool that has exited has nothing left to do: whatever
    // it left running in its group (the child that held the pipes) ends with
    // it. The tool's zombie still holds the group's id.
    ::kill(-pid, SIGKILL);
    int status = 0;
    reap(pid, status);

    ProcessResult result;
    // A tool killed by a signal did not succeed: report it as a shell would.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standard_output = decode_output(out);
    result.standard_error = decode_output(err);
    return result;
}

} // namespace launchwright
