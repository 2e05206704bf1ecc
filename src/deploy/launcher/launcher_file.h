#pragma once

#include "deploy/deployment_plan.h"
#include "deploy/system/process.h"

namespace launchwright {

// Writes the launcher, makes it executable, reports
// progress::launcher_written, validates it and
// refreshes the menu database when those tools are installed (a refresh
// that fails or runs out of time is logged as a warning).
// `limits` bound each desktop-file tool.
void run_launcher_stage(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter,
                        const RunLimits &limits = {});

// Validates the launcher's text before anything is made, when
// desktop-file-validate is installed: the text goes to a file of the
// launcher's name in a private temporary folder, and a text the validator
// refuses fails with the same message as the written launcher would, naming
// the launcher's path. Logs nothing.
void check_launcher_text(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter,
                         const RunLimits &limits = {});

// How a refresh of the menu database went: `failure` holds the text of a
// refresher that could not start or ran past its time.
struct MenuRefresh final {
    enum class Outcome { refreshed, warned, failed, not_installed };
    Outcome outcome = Outcome::not_installed;
    QString failure;
};

// Runs update-desktop-database on `launcher_dir`, when it is installed,
// within `limits`. Never fails for the refresher's sake: the launchers are
// in place whatever it does. A stop asked for ends the wait at once and
// throws stopped_text().
MenuRefresh refresh_menu(const Path &launcher_dir, const std::stop_token &stop, const RunLimits &limits = {});

// Writes the launcher of `plan` again with `window_class` as its
// StartupWMClass (by a new file renamed over it) and logs "Window class
// recorded: {class}", when the launcher is still the text `config` gave it
// and the class can be written; otherwise logs why and leaves the launcher
// as it is.
void record_window_class(const GeneratorConfig &config, const DeploymentPlan &plan, const QString &window_class,
                         const Reporter &reporter);

} // namespace launchwright
