#pragma once

#include <QString>

#include <exception>
#include <stop_token>

namespace launchwright {

struct SystemFailure;

// The engine's one failure type. It carries the finished, human-readable text
// and the kind of failure: front ends show message(), and only a refusal that
// overwrite would lift is told apart, so that each front end can name its own
// switch. A run's failures reach the front ends through the job's completed
// signal and failure(). Where else it is caught, and why, CONTRIBUTING's "How
// errors travel" lists. The document types' refusal is told apart too: each
// front end names its own way to leave the types out.
class DeployError final : public std::exception {
  public:
    enum class Kind {
        failure,
        // The deployment folder already holds files.
        deployment_folder_not_empty,
        // The launcher's place holds the launcher of this application
        // deployed in another folder.
        launcher_of_other_folder,
        // A document type cannot be written into the launcher, or there are
        // too many: the same request without the types goes past it.
        document_types,
    };

    explicit DeployError(QString message) : DeployError(Kind::failure, std::move(message), QString()) {}
    // A refusal of `kind`: `reason` says what stands in the way, and the
    // window's `hint`, a sentence of its own, says how to go on.
    DeployError(Kind kind, QString reason, const QString &hint)
        : kind_(kind), reason_(std::move(reason)), message_(hint.isEmpty() ? reason_ : reason_ + u'\n' + hint),
          utf8_(message_.toUtf8())
    {
    }

    Kind kind() const noexcept { return kind_; }
    // Whether the same request with overwrite would go past this refusal.
    bool needs_overwrite() const noexcept
    {
        return kind_ == Kind::deployment_folder_not_empty || kind_ == Kind::launcher_of_other_folder;
    }
    // The text without the window's hint.
    const QString &reason() const noexcept { return reason_; }
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

  private:
    Kind kind_;
    QString reason_;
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
