#pragma once

#include "deploy/plan/deployment_plan.h"

#include <functional>

namespace launchwright {

// The second phase of a deployment: creates the folders, removes what a
// killed run left there, copies the files, repairs the execute bit, writes
// the launcher, optionally starts the program once, puts what it wrote on the
// disk and returns the success message. It acts on what the plan saw: a
// support folder's place the plan found taken (a dangling link included)
// goes to the Trash. What it has done stays done when it throws.
QString execute_plan(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter);

// For tests: called on the run's thread after each copy of the plan, with the
// step just made, so that a test can change the file system at that known
// point. Empty (the default) in the programs.
void set_after_copy_hook(std::function<void(const CopyStep &)> hook);

} // namespace launchwright
