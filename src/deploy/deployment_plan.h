#pragma once

#include "deploy/generator_config.h"
#include "deploy/reporter.h"
#include "deploy/system/path.h"

#include <optional>
#include <vector>

namespace launchwright {

// One copy a run makes: the program, the icon or a support folder, from its
// source to its place in the deployment folder.
struct CopyStep final {
    enum class Kind { program, icon, support_folder };

    Kind kind = Kind::program;
    Path source;
    Path destination;
    // Whether something stood at the destination when the plan was made: the
    // copy replaces it (a support folder's place is moved to the Trash first).
    bool replaces = false;
};

// An executable that lies inside one of the support folders: it is started
// from that folder's copy, where the files it looks for beside it are.
struct BinaryInSupport final {
    // Which support folder holds it, counted in the order they were given.
    std::size_t support = 0;
    // The executable's path inside the support folder, e.g. "bin/app.sh".
    QString relative_path;
};

// Where everything of one deployment goes, worked out before anything on the
// file system changes: every copy the run makes, in the order it makes them,
// and the launcher it writes.
struct DeploymentPlan final {
    QString app_folder_name;
    Path target_dir;
    Path launcher_dir;
    Path launcher_path;
    // Whether a launcher stood at launcher_path when the plan was made; the
    // run writes over it.
    bool replaces_launcher = false;
    Path binary_target;
    Path icon_target;
    // The program (unless it lies inside a support folder), the icon, then the
    // support folders in the order they were given.
    std::vector<CopyStep> copies;
    // Set when the executable lies inside a support folder: binary_target is
    // then inside that folder's destination and no separate copy is made.
    std::optional<BinaryInSupport> binary_in_support;

    // The support folders' copies, in order.
    std::vector<CopyStep> support_copies() const;
};

// The first phase of a deployment, which only reads the file system. Throws
// DeployError with the text that ends the run.
//
// Validates the request and works out the plan, reporting
// progress::checked, progress::planned and three log lines.
DeploymentPlan plan_deployment(const GeneratorConfig &config, const Reporter &reporter);

// Refuses what the plan would run into: a non-empty deployment folder without
// overwrite, something other than a file where the program or icon goes, a
// support folder that overlaps the deployment folder, anything but a regular
// file (or a link to one) where the launcher goes.
void refuse_conflicts(const GeneratorConfig &config, const DeploymentPlan &plan);

// plan_deployment, then refuse_conflicts.
DeploymentPlan check_and_plan(const GeneratorConfig &config, const Reporter &reporter);

} // namespace launchwright
