#pragma once

#include "deploy/launcher/menu_refresh.h"
#include "deploy/plan/deployment_plan.h"
#include "deploy/system/process.h"

namespace launchwright {

// Writes the launcher, makes it executable, reports
// progress::launcher_written, validates it and
// refreshes the menu database when those tools are installed (a refresh
// that fails or runs out of time is logged as a warning).
// `limits` bound each desktop-file tool.
void run_launcher_stage(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter,
                        const RunLimits &limits = {});

// Writes the launcher of `plan` again with `window_class` as its
// StartupWMClass (by a new file renamed over it) and logs "Window class
// recorded: {class}", when the launcher is still the text `config` gave it
// and the class can be written; otherwise logs why and leaves the launcher
// as it is.
void record_window_class(const GeneratorConfig &config, const DeploymentPlan &plan, const QString &window_class,
                         const Reporter &reporter);

} // namespace launchwright
