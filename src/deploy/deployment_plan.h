#pragma once

#include "generator_config.h"
#include "reporter.h"

#include <vector>

namespace launchwright {

// Where everything of one deployment goes, worked out before anything on the
// file system changes.
struct DeploymentPlan final {
    std::vector<Path> resolved_support_folders;
    QString app_folder_name;
    Path target_dir;
    Path launcher_dir;
    Path launcher_path;
    Path binary_target;
    Path icon_target;
    // The destination of each support folder, parallel to resolved_support_folders.
    std::vector<Path> support_targets;
};

// The first phase of a deployment: validates the request, works out the plan
// and refuses conflicts, reporting 5% and 15% and three log lines. Only reads
// the file system. Throws DeployError with the text that ends the run.
DeploymentPlan check_and_plan(const GeneratorConfig &config, const Reporter &reporter);

} // namespace launchwright
