#include "process.h"

#include "deploy_error.h"
#include "posix.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

// Tools are run with posix_spawn rather than QProcess: the Qt that Debian 12
// ships (6.4) can neither close inherited descriptors nor make the child a
// session leader.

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
    struct stat st {};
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

// Reads both pipes to their end at once, so that a tool filling one of them
// never blocks while we wait on the other.
void drain(UniqueFd &out, UniqueFd &err, QByteArray &out_bytes, QByteArray &err_bytes, const Path &program)
{
    std::array<char, 65536> buffer{};
    while (out.valid() || err.valid()) {
        std::array<pollfd, 2> fds{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw_system_error(errno, program.text());
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            UniqueFd &fd = k == 0 ? out : err;
            QByteArray &bytes = k == 0 ? out_bytes : err_bytes;
            const ssize_t n = read_some(fd.get(), buffer.data(), buffer.size());
            if (n > 0)
                bytes.append(buffer.data(), n);
            else if (n == 0)
                fd.reset();
            else if (errno != EAGAIN)
                throw_system_error(errno, program.text());
        }
    }
}

QString decode_output(const QByteArray &bytes, const Path &program, const char *stream)
{
    // The whole output at once: stateless, so that a sequence cut off at the
    // end counts as an error instead of waiting for more. A leading
    // byte-order mark is kept as a character: the output is taken as written.
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DeployError(QStringLiteral("Output of %1 on %2 is not valid text in the locale's encoding.")
                              .arg(program.text(), QString::fromLatin1(stream)));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

std::optional<Path> find_program(const QString &name)
{
    const QByteArray search = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : default_search_path();
    // PATH set but empty names no folder at all, not the working directory.
    if (search.isEmpty())
        return std::nullopt;
    const QByteArray encoded_name = QFile::encodeName(name);
    for (const QByteArray &folder : search.split(':')) {
        // An empty entry is the working directory, searched by the bare name.
        const QByteArray candidate = folder.isEmpty() ? encoded_name : folder + '/' + encoded_name;
        if (is_runnable_file(candidate))
            return Path(QFile::decodeName(folder)).joined(name);
    }
    return std::nullopt;
}

ProcessResult run_captured(const Path &program, const QStringList &arguments)
{
    const QByteArray program_native = program.native();
    std::vector<QByteArray> encoded{program_native};
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        throw_system_error(errno, program.text());
    UniqueFd out_read(out_pipe[0]);
    UniqueFd out_write(out_pipe[1]);
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0)
        throw_system_error(errno, program.text());
    UniqueFd err_read(err_pipe[0]);
    UniqueFd err_write(err_pipe[1]);

    // Standard input stays ours; the child gets the two pipes and nothing
    // else that this process happens to hold open.
    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.get(), out_write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err_write.get(), STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

    // The worker thread's signal mask and an ignored SIGPIPE must not leak
    // into the tool.
    SpawnAttributes attributes;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    ::posix_spawnattr_setsigmask(attributes.get(), &no_signals);
    ::posix_spawnattr_setsigdefault(attributes.get(), &default_signals);
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The C library reports a failed exec (not executable, no interpreter,
    // missing) as the return value, so the message carries that errno.
    const int spawn_error =
        ::posix_spawn(&pid, program_native.constData(), actions.get(), attributes.get(), argv.data(), environ);
    if (spawn_error != 0)
        throw_system_error(spawn_error, program.text());
    out_write.reset();
    err_write.reset();

    QByteArray out_bytes;
    QByteArray err_bytes;
    int status = 0;
    try {
        drain(out_read, err_read, out_bytes, err_bytes, program);
    } catch (...) {
        // Closing our ends lets a tool still writing end on SIGPIPE instead
        // of blocking the wait.
        out_read.reset();
        err_read.reset();
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw;
    }
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw_system_error(errno, program.text());
    }

    ProcessResult result;
    // A tool killed by a signal did not succeed: report it as a shell would.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standard_output = decode_output(out_bytes, program, "standard output");
    result.standard_error = decode_output(err_bytes, program, "standard error");
    return result;
}

} // namespace launchwright
