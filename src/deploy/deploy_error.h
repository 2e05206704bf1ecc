#pragma once

#include <QString>

#include <exception>

namespace launchwright {

// The engine's one failure type. It carries the finished, human-readable text
// and nothing else: callers show message() and never inspect it. A run's
// failures reach the window through the worker's completed signal; the only
// other catchers are the front ends' request building and folder resolution,
// which show the text before any run starts.
class DeployError final : public std::exception {
  public:
    explicit DeployError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};

// The system's description of errno value `error`, followed by the path it concerns,
// e.g. "Permission denied: /home/user/Apps/My-Tool".
QString system_error_text(int error, const QString &path);

[[noreturn]] void throw_system_error(int error, const QString &path);

} // namespace launchwright
