#pragma once

#include "deploy/archive/archive_unpack.h"
#include "deploy/plan/deployment_plan.h"

#include <functional>

namespace launchwright {

// Points where a test changes the file system while a run is under way, to
// show what the run does then; the programs give none. `after_copy` is
// called on the run's thread after each copy of the plan, with the step just
// made; `at_unpack_point` is each unpacking's UnpackOptions::at_point.
struct RunHooks final {
    std::function<void(const CopyStep &)> after_copy = {};
    std::function<void(UnpackPoint, const Path &)> at_unpack_point = {};
};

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
QString execute_plan(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter,
                     const RunHooks &hooks = {});

} // namespace launchwright
