#pragma once

#include "deploy/generator_config.h"
#include "deploy/reporter.h"

#include <optional>
#include <vector>

namespace launchwright {

// One support folder to copy: its resolved source and where the copy goes.
struct SupportCopy final {
    Path source;
    Path destination;
};

// An executable that lies inside one of the support folders: it is started
// from that folder's copy, where the files it looks for beside it are.
struct BinaryInSupport final {
    // Index into DeploymentPlan::support_copies.
    std::size_t support = 0;
    // The executable's path inside the support folder, e.g. "bin/app.sh".
    QString relative_path;
};

// Where everything of one deployment goes, worked out before anything on the
// file system changes.
struct DeploymentPlan final {
    QString app_folder_name;
    Path target_dir;
    Path launcher_dir;
    Path launcher_path;
    Path binary_target;
    Path icon_target;
    // In the order the folders were given, which is the order they are copied in.
    std::vector<SupportCopy> support_copies;
    // Set when the executable lies inside a support folder: binary_target is
    // then inside that folder's destination and no separate copy is made.
    std::optional<BinaryInSupport> binary_in_support;
};

// The folder the launchers go to, checked as a deployment needs it: HOME
// set to an existing absolute folder other than "/", and nothing but folders
// on the way. Throws DeployError with the text that ends the run.
Path launcher_folder();

// The first phase of a deployment: validates the request, works out the plan
// and refuses conflicts, reporting 5% and 15% and three log lines. Only reads
// the file system. Throws DeployError with the text that ends the run.
DeploymentPlan check_and_plan(const GeneratorConfig &config, const Reporter &reporter);

} // namespace launchwright
