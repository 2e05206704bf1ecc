#pragma once

#include "deploy/plan/deployment_plan.h"

namespace launchwright {

// For a run that only looks: fails as the run's first writing step would
// when the deployment folder, the launcher folder or the command's folder
// cannot be made (their nearest existing folder is not writable) or, when it
// exists, cannot be written into. Throws DeployError with the system's text
// and the path the run would name; changes nothing.
void check_writable(const DeploymentPlan &plan);

} // namespace launchwright
