#pragma once

#include "deploy/plan/deployment_plan.h"
#include "deploy/request/generator_config.h"
#include "deploy/run/job.h"

#include <optional>

namespace launchwright {

// A deployment's dry run: the run's own check sequence (check_and_plan) on
// the job's thread, so that a stop is seen while the launcher's validator
// runs and ends it rather than leaving it behind. Reads the file system and
// changes nothing; completes with an empty message when the checks passed.
class DryRunJob final : public Job {
    Q_OBJECT

  public:
    explicit DryRunJob(GeneratorConfig request, QObject *parent = nullptr);
    ~DryRunJob() override;
    DryRunJob(const DryRunJob &) = delete;
    DryRunJob &operator=(const DryRunJob &) = delete;

    const GeneratorConfig config;

    // The plan as far as it was worked out: a plan refused for a conflict
    // still says where the run would go. Read it only after the thread has
    // ended.
    const std::optional<DeploymentPlan> &plan() const noexcept { return plan_; }

  private:
    QString _work() override;

    std::optional<DeploymentPlan> plan_;
};

} // namespace launchwright
