#include "deploy/run/job.h"

#include <exception>

namespace launchwright {

Job::Job(QObject *parent) : QThread(parent)
{
}

Job::~Job()
{
    _stop_and_wait();
}

void Job::_stop_and_wait() noexcept
{
    request_stop();
    wait();
}

Reporter Job::_reporter()
{
    return Reporter{
        [this](const QString &text) { emit log(text); },
        [this](int percent) { emit progress(percent); },
        stop_.get_token(),
    };
}

void Job::run()
{
    // Where a job's failures end: whatever escapes the work ends the job with
    // its text. Inside the work a catch either releases what it holds and
    // throws the failure on (run_captured's pipes, copy_tree's threads, an
    // unpacking's hidden folder) or takes a failure for an answer (a reader
    // that decides whether something is ours or usable, as CONTRIBUTING
    // lists them).
    QString message;
    try {
        message = _work();
    } catch (const DeployError &error) {
        failure_ = error;
    } catch (const std::exception &error) {
        failure_ = DeployError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        failure_ = DeployError(tr("Unexpected internal error."));
    }
    _work_ended();
    emit completed(!failure_, failure_ ? failure_->message() : message);
}

} // namespace launchwright
