#pragma once

#include "deploy/deployment_plan.h"

namespace launchwright {

// The second phase of a deployment: creates the folders, copies the files,
// repairs the execute bit, writes the launcher, optionally starts the program
// once, and returns the success message. What it has done stays done when it
// throws.
QString execute_plan(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter);

} // namespace launchwright
