#pragma once

#include "deploy/system/deploy_error.h"
#include "deploy/system/reporter.h"

#include <QThread>

#include <optional>
#include <stop_token>

namespace launchwright {

// One operation of the engine run off the front end's thread: a deployment,
// its dry run, a removal. The work runs on the job's own thread and reports
// through three signals, which reach a receiver on another thread as queued
// events in the order emitted, `completed` exactly once and last. A job
// serves one run.
//
// A kind of job is a final class that implements _work. Its destructor calls
// _stop_and_wait() first: by the time ~Job runs, the members the work uses
// are gone already.
class Job : public QThread {
    Q_OBJECT

  public:
    // Asks a job still running to stop at its next safe point and waits for
    // its thread: the thread never outlives the job.
    ~Job() override;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    // Asks the work to end at its next safe point; callable from any thread.
    // Nothing is interrupted by force and what is done stays done.
    void request_stop() noexcept { stop_.request_stop(); }

    // The failure the work ended with, kind included, so that a front end
    // can word its own hint; empty after a success. Read it only after the
    // thread has ended.
    const std::optional<DeployError> &failure() const noexcept { return failure_; }

  signals:
    void log(const QString &text);
    void progress(int percent);
    // Emitted exactly once per run, as its last signal.
    void completed(bool success, const QString &message);

  protected:
    explicit Job(QObject *parent = nullptr);

    // What the work reports through: the log and progress signals, and the
    // job's stop token, which the work checks at its safe points.
    Reporter _reporter();
    // The work, on the job's thread: returns the success message, or throws
    // DeployError with the text the job ends with.
    virtual QString _work() = 0;
    // Called on the job's thread when the work has ended, either way, just
    // before `completed`: what must not outlive the work (a run's lock) is
    // released here.
    virtual void _work_ended() {}

    void _stop_and_wait() noexcept;

  private:
    void run() final;

    std::stop_source stop_;
    std::optional<DeployError> failure_;
};

} // namespace launchwright
