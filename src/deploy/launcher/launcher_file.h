#pragma once

#include "deploy/deployment_plan.h"

namespace launchwright {

// Writes the launcher, makes it executable, reports
// progress::launcher_written, validates it and refreshes the menu database
// when those tools are installed.
void run_launcher_stage(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter);

} // namespace launchwright
