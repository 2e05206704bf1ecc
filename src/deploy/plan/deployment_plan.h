#pragma once

#include "deploy/request/generator_config.h"
#include "deploy/system/path.h"
#include "deploy/system/reporter.h"
#include "deploy/system/run_lock.h"

#include <cstdint>
#include <memory>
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
    // A support folder that comes as an archive: the source is the archive,
    // unpacked as the destination (its top folder's content, when it has
    // one top folder).
    bool unpacks = false;
    QString top_folder = {};
    // What the archive lists: the bytes of its files and its entries.
    std::uint64_t unpacked_bytes = 0;
    std::size_t unpacked_entries = 0;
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
    // run writes over it, after moving it to the Trash when it is not this
    // deployment's own (launcher_to_trash).
    bool replaces_launcher = false;
    bool launcher_to_trash = false;
    Path binary_target;
    Path icon_target;
    // The program (unless it lies inside a support folder), the icon, then the
    // support folders in the order they were given.
    std::vector<CopyStep> copies;
    // Set when the executable lies inside a support folder: binary_target is
    // then inside that folder's destination and no separate copy is made.
    std::optional<BinaryInSupport> binary_in_support;
    // Set when the icon lies inside an archive that is unpacked as a support
    // folder: its copy to icon_target then comes after that folder's.
    std::optional<BinaryInSupport> icon_in_support;
    // The link to the program among the user's commands that the run makes
    // after the launcher, when asked to: ~/.local/bin/ and the program's
    // file name. Whether the plan found this deployment's own link there (a
    // redeploy), which the run replaces; nothing else there ever is.
    std::optional<Path> command_link;
    bool replaces_command_link = false;
    // Keeps other runs for this application out until the last copy of the
    // plan is gone; empty for a plan that was only looked at.
    std::shared_ptr<const RunLock> run_lock;

    // The support folders' copies, in order.
    std::vector<CopyStep> support_copies() const;
};

// What the plan is worked out for. A run that goes on to deploy takes the
// run's lock. A dry run creates nothing: it only fails when another run holds
// the lock.
enum class PlanUse { deploy, dry_run };

// The first phase of a deployment, which only reads the file system. Throws
// DeployError with the text that ends the run.
//
// Validates the request and works out the plan, reporting
// progress::checked, progress::planned and its log lines: the validation's,
// what filled the profile (an AppImage, an archive or a folder), an earlier
// deployment under the old naming rule, the deployment folder and the
// launcher.
DeploymentPlan plan_deployment(const GeneratorConfig &config, const Reporter &reporter);

// Takes the run's lock for a deployment, or, for a dry run, fails when another
// run holds it.
void take_run_lock(DeploymentPlan &plan, PlanUse use);

// Refuses what the plan would run into: a non-empty deployment folder without
// overwrite, something other than a file where the program or icon goes, a
// support folder that overlaps the deployment folder, a forbidden deployment
// folder, name clashes, a program leading out of its folder, anything but a
// regular file or a link where the launcher goes, a launcher there that
// records another deployment: of another application (always) or of this one
// in another folder (without overwrite); and, for a command link, a command
// of that name anywhere on PATH or anything at the link's place but this
// deployment's own link.
void refuse_conflicts(const GeneratorConfig &config, const DeploymentPlan &plan);

// Has the launcher's text validated before anything is made.
void check_launcher_before_run(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter);

// The one check sequence of a run and of a dry run: plan_deployment (stored
// in `plan` at once, so that a refused run still tells where it would have
// gone), take_run_lock, refuse_conflicts, check_launcher_before_run, then
// check_writable. Throws DeployError
// with the first refusal. Of the file system, only the run's lock file (with
// the folder that holds it, see RunLock) may have changed, and only for a
// run that deploys.
void check_and_plan(const GeneratorConfig &config, const Reporter &reporter, PlanUse use,
                    std::optional<DeploymentPlan> &plan);

// The same, returning the plan.
DeploymentPlan check_and_plan(const GeneratorConfig &config, const Reporter &reporter, PlanUse use = PlanUse::deploy);

} // namespace launchwright
