#pragma once

#include "deploy/request/generator_config.h"
#include "deploy/run/generator_worker.h"

#include <QObject>

#include <memory>

namespace launchwright {

// One deployment as the window holds it: it owns the GeneratorWorker (the
// deployment job), starts it, passes its log, progress and completed signals
// on from this object's thread, in the order the job emitted them, and stops
// it. The command line runs the same job directly and sees the same reports
// in the same order.
class DeploymentRun final : public QObject {
    Q_OBJECT

  public:
    explicit DeploymentRun(GeneratorConfig request, QObject *parent = nullptr);
    // Asks a run still going to stop at its next safe point and waits for
    // its thread: the thread never outlives the worker.
    ~DeploymentRun() override;
    DeploymentRun(const DeploymentRun &) = delete;
    DeploymentRun &operator=(const DeploymentRun &) = delete;

    // Starts the worker's thread; a run starts once.
    void start();
    // Asks the run to end at its next safe point; what is done stays done.
    void request_stop() noexcept;
    // Waits until the worker's thread has ended. `completed` is emitted from
    // inside the thread body, just before it returns, so the thread may still
    // be running for a moment when its completion arrives.
    void wait();

    const GeneratorWorker &worker() const noexcept { return *worker_; }

  signals:
    void log(const QString &text);
    void progress(int percent);
    void completed(bool success, const QString &message);

  private:
    std::unique_ptr<GeneratorWorker> worker_;
};

} // namespace launchwright
