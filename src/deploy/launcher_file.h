#pragma once

#include "deployment_plan.h"

namespace launchwright {

QString normalised_categories(const QString &categories);
QString normalised_keywords(const QString &keywords);

// The whole desktop-entry text of the launcher, thirteen lines.
QString launcher_text(const GeneratorConfig &config, const Path &binary_target, const Path &icon_target);

// Writes the launcher, makes it executable, reports 78%, validates it and
// refreshes the menu database when those tools are installed.
void run_launcher_stage(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter);

} // namespace launchwright
