#pragma once

#include "deploy/archive/archive_unpack.h"
#include "deploy/plan/deployment_plan.h"

#include <functional>

namespace launchwright {

// The second phase of a deployment: creates the folders, removes what a
// killed run left there (its unpacking folders go to the Trash), copies the
// files, repairs the execute bit, writes the launcher, links the command
// when asked (plan.command_link), optionally starts the
// program once, puts what it wrote on the disk and returns the success
// message. It acts on what the plan saw: a support folder's place the plan
// found taken (a dangling link included) goes to the Trash. What it has done
// stays done when it throws, but for a deployment folder it made itself
// before any launcher was written: that is removed again while it holds
// nothing but the run's own copies.
QString execute_plan(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter);

// For tests: called on the run's thread after each copy of the plan, with the
// step just made, so that a test can change the file system at that known
// point. Empty (the default) in the programs.
void set_after_copy_hook(std::function<void(const CopyStep &)> hook);

// For tests: given to each unpacking of a run as UnpackOptions::at_point, so
// that a test can swap the new folder at a known point. Empty (the default)
// in the programs.
void set_unpack_hook(std::function<void(UnpackPoint, const Path &)> hook);

} // namespace launchwright
