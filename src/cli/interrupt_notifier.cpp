#include "cli/interrupt_notifier.h"

#include "cli/command_line.h"

#include "deploy/system/process.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace launchwright {

namespace {

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Shared with the handler, which may run on any thread: a lock-free atomic
// and a plain descriptor set before the handler is installed.
std::atomic<int> signals_seen{0};
static_assert(std::atomic<int>::is_always_lock_free);
int wake_fd = -1;

extern "C" void on_signal(int signal_number)
{
    if (signals_seen.fetch_add(1) > 0) {
        // The tool may ignore SIGTERM, or not yet have had its grace.
        kill_running_programs();
        ::_exit(exit_after_signal(signal_number));
    }
    // The code this handler interrupted may read errno as soon as it
    // resumes, so the write below must leave it as it was.
    const int saved_errno = errno;
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(wake_fd, &byte, 1);
    errno = saved_errno;
}

} // namespace

InterruptNotifier::InterruptNotifier(QObject *parent) : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the default action stays: the signal ends the program
    read_fd_ = fds[0];
    wake_fd = fds[1];
    signals_seen = 0;
    notifier_ = new QSocketNotifier(read_fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InterruptNotifier::_read_pipe);

    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep the engine's blocking reads and waits unaware of
    // the signal; the stop token is how the run learns of it.
    action.sa_flags = SA_RESTART;
    for (std::size_t k = 0; k < std::size(handled_signals); ++k)
        ::sigaction(handled_signals[k], &action, nullptr);
}

InterruptNotifier::~InterruptNotifier()
{
    if (read_fd_ < 0)
        return;
    // The handlers stay: the run is over and the program only exits, so a
    // signal from now on ends it at once with 128 + its number, as a second
    // one would, instead of killing it with the signal halfway through
    // writing its result.
    int none = 0;
    signals_seen.compare_exchange_strong(none, 1);
    ::close(wake_fd);
    wake_fd = -1;
    ::close(read_fd_);
}

void InterruptNotifier::_read_pipe()
{
    char byte = 0;
    while (::read(read_fd_, &byte, 1) == 1) {
        if (received_ == 0) {
            received_ = static_cast<unsigned char>(byte);
            emit interrupted(received_);
        }
    }
}

} // namespace launchwright
