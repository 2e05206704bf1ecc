#include "launcher_file.h"

#include "deploy_error.h"

namespace launchwright {

QString normalised_categories(const QString &categories) { return categories; }
QString normalised_keywords(const QString &keywords) { return keywords; }
QString launcher_text(const GeneratorConfig &, const Path &, const Path &) { return {}; }

void run_launcher_stage(const GeneratorConfig &, const DeploymentPlan &plan, const Reporter &)
{
    throw DeployError(QStringLiteral("Launcher writing is not available yet: %1").arg(plan.launcher_path.text()));
}

} // namespace launchwright
