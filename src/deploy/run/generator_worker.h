#pragma once

#include "deploy/plan/deployment_plan.h"
#include "deploy/request/generator_config.h"

#include <QThread>

#include <optional>
#include <stop_token>

namespace launchwright {

// Runs one deployment on its own thread and reports through three signals,
// which reach the window as queued events in the order emitted. A worker
// serves one run.
class GeneratorWorker final : public QThread {
    Q_OBJECT

  public:
    explicit GeneratorWorker(GeneratorConfig request, QObject *parent = nullptr);

    const GeneratorConfig config;

    // Asks the run to end at its next safe point; callable from any thread.
    // Nothing is interrupted by force and what is done stays done.
    void request_stop() noexcept { stop_.request_stop(); }

    // The run's plan once it was worked out, whether or not the run went on
    // to carry it out: where the deployment and its launcher go. Read it only
    // after the thread has ended.
    const std::optional<DeploymentPlan> &plan() const noexcept { return plan_; }

  signals:
    void log(const QString &text);
    void progress(int percent);
    // Emitted exactly once per run, as its last signal.
    void completed(bool success, const QString &message);

  protected:
    void run() override;

  private:
    void _generate();
    void release_run_lock();

    std::stop_source stop_;
    std::optional<DeploymentPlan> plan_;
};

} // namespace launchwright
