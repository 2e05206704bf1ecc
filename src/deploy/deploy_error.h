#pragma once

#include <QString>

#include <exception>

namespace launchwright {

// The engine's one failure type. It carries the finished, human-readable text
// that the worker hands to the window; nothing above the worker inspects it.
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
