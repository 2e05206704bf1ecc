#pragma once

#include <QObject>

class QSocketNotifier;

namespace launchwright {

// Turns SIGINT, SIGTERM and SIGHUP (the terminal was closed) into a Qt
// signal on the thread that made the object. The handler itself only writes
// one byte to a pipe, the one thing a signal handler may safely do here; the
// notifier reads it in the event loop. A second signal while the first is
// being handled ends the process at once with 128 + its number, as an
// impatient user expects, after ending the process group of the tool that is
// running, so that nothing outlives the program. One object at a time; once
// it is destroyed, any of these signals ends the process at once with
// 128 + its number.
class InterruptNotifier final : public QObject {
    Q_OBJECT

  public:
    explicit InterruptNotifier(QObject *parent = nullptr);
    ~InterruptNotifier() override;
    InterruptNotifier(const InterruptNotifier &) = delete;
    InterruptNotifier &operator=(const InterruptNotifier &) = delete;

    // The first signal received, or 0.
    int received() const noexcept { return received_; }

  signals:
    void interrupted(int signal_number);

  private:
    void _read_pipe();

    int read_fd_ = -1;
    int received_ = 0;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace launchwright
