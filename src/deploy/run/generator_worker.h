#pragma once

#include "deploy/plan/deployment_plan.h"
#include "deploy/request/generator_config.h"
#include "deploy/run/job.h"

#include <optional>

namespace launchwright {

// The deployment job: the checks, the plan and its execution on the job's
// own thread, reported through the job's three signals.
class GeneratorWorker final : public Job {
    Q_OBJECT

  public:
    explicit GeneratorWorker(GeneratorConfig request, QObject *parent = nullptr);
    ~GeneratorWorker() override;
    GeneratorWorker(const GeneratorWorker &) = delete;
    GeneratorWorker &operator=(const GeneratorWorker &) = delete;

    const GeneratorConfig config;

    // The run's plan once it was worked out, whether or not the run went on
    // to carry it out: where the deployment and its launcher go. Read it only
    // after the thread has ended.
    const std::optional<DeploymentPlan> &plan() const noexcept { return plan_; }

    // Whether the run ended in its checks, before anything was made: a
    // refusal, not a failure halfway. Read it only after the thread has
    // ended.
    bool refused() const noexcept { return refused_; }

  private:
    QString _work() override { return _generate(); }
    void _work_ended() override;
    QString _generate();

    std::optional<DeploymentPlan> plan_;
    bool refused_ = false;
};

} // namespace launchwright
