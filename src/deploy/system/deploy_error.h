#pragma once

#include <QString>

#include <exception>
#include <stop_token>

namespace launchwright {

struct SystemFailure;

// The engine's one failure type. It carries the finished, human-readable text
// and nothing else: callers show message() and never inspect it. A run's
// failures reach the front ends through the worker's completed signal. Outside
// a run it is caught only to show it (building the request in both front
// ends, resolving a chosen support folder in the window, the checks of the
// command line's dry run) or to fall back to an empty text
// (home_text_or_empty).
class DeployError final : public std::exception {
  public:
    explicit DeployError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};

// The system's description of `error`, the number a system call failed with,
// followed by the path it concerns, e.g.
// "Permission denied: /home/user/Apps/My-Tool".
QString system_error_text(int error, const QString &path);

[[noreturn]] void throw_system_error(int error, const QString &path);
[[noreturn]] void throw_system_error(const SystemFailure &failure);

// The text a run ends with when it was stopped at a safe point.
QString stopped_text();

// Ends the run with stopped_text() when a stop was asked for; what is done
// stays done.
void stop_point(const std::stop_token &stop);

} // namespace launchwright
