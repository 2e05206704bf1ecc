#include "deploy/plan/writable_check.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"

#include <fcntl.h>
#include <unistd.h>

namespace launchwright {

namespace {

// Where the run writes first for a folder: in the deepest folder on the way
// that exists, either the first missing folder, which it makes, or, when the
// folder itself exists, `first_file`.
struct FirstWrite final {
    Path in;
    Path what;
};

FirstWrite first_write(const Path &folder, const Path &first_file)
{
    Path existing = folder;
    Path made = first_file;
    // Following links, as the run's folder making does.
    while (!status_of(existing)) {
        const Path up = existing.parent();
        if (up == existing)
            break;
        made = existing;
        existing = up;
    }
    return FirstWrite{existing, made};
}

// The permission the run needs in a folder, asked as the run's own calls
// would be answered: with the effective ids, and refused with EROFS on a
// read-only mount, for root too.
void check(const FirstWrite &write)
{
    if (const int error = access_at(AT_FDCWD, write.in.native().constData(), W_OK | X_OK))
        throw_system_error(error, write.what.text());
}

} // namespace

void check_writable(const DeploymentPlan &plan)
{
    // The program is the first file the run writes in the deployment
    // folder, unless it arrives inside a support folder; then the icon is.
    // An archive's unpacking writes beside its support folder's place.
    const Path first_in_target = !plan.binary_in_support ? plan.binary_target
                                 : !plan.icon_in_support ? plan.icon_target
                                                         : plan.support_copies().at(0).destination;
    const FirstWrite target = first_write(plan.target_dir, first_in_target);
    const FirstWrite launcher = first_write(plan.launcher_dir, plan.launcher_path);
    // In the run's order: both folders are made, then written into.
    const bool target_made = target.what != first_in_target;
    const bool launcher_made = launcher.what != plan.launcher_path;
    if (target_made)
        check(target);
    if (launcher_made)
        check(launcher);
    if (!target_made)
        check(target);
    if (!launcher_made)
        check(launcher);
    // The command link comes last, after the launcher.
    if (plan.command_link)
        check(first_write(plan.command_link->parent(), *plan.command_link));
}

} // namespace launchwright
