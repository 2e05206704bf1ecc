#pragma once

#include "deployment_plan.h"

namespace launchwright {

QString normalised_categories(const QString &categories);
QString normalised_keywords(const QString &keywords);

// The value of the Exec key that starts `program` with no arguments, as a
// desktop reads it back: the bare path when nothing in it needs quoting,
// otherwise one quoted argument with "%" doubled; a path holding "%" is
// started through env (or sh, when it also holds "=") because GLib refuses
// "%%" in the program itself. String escapes are applied last.
QString exec_value(const Path &program);

// The whole desktop-entry text of the launcher, thirteen lines.
QString launcher_text(const GeneratorConfig &config, const Path &binary_target, const Path &icon_target);

// Writes the launcher, makes it executable, reports 78%, validates it and
// refreshes the menu database when those tools are installed.
void run_launcher_stage(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter);

} // namespace launchwright
