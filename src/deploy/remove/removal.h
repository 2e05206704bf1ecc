#pragma once

#include "deploy/launcher/launcher_record.h"
#include "deploy/system/process.h"
#include "deploy/system/reporter.h"
#include "deploy/system/run_lock.h"

#include <QString>

#include <memory>
#include <optional>

namespace launchwright {

// What removing one deployed application moves to the Trash.
struct Removal final {
    DeployedApplication application;
    Path launcher_dir;
    // False when the deployment folder is already gone: only the launcher
    // is left to move.
    bool folder_present = true;
    // The application's link among the user's commands (linked_command),
    // when it has one: it goes to the Trash too.
    std::optional<Path> command_link = {};
    // Keeps deployments of this application out until the removal is done;
    // empty for a removal that was only looked at.
    std::shared_ptr<const RunLock> run_lock;
};

// Whether the removal goes on to move (and takes the run's lock, as a
// deployment does) or is only looked at (and fails while a run holds it).
enum class RemovalUse { remove, dry_run };

// Finds the application deployed under `name` (the name it was given or its
// slug, the launcher's file name without ".desktop") among Launchwright's
// own launchers, and checks that its deployment folder may go: a real
// folder, or already gone, and never the home folder or a folder above it,
// the Trash or the launcher folder. Logs where the two are. A removal that
// goes on takes the application's run lock (a deployment of it under way
// refuses the removal); otherwise only reads. A refusal throws DeployError
// with its text, and nothing has moved.
Removal plan_removal(const QString &name, const Reporter &reporter, RemovalUse use = RemovalUse::remove);

// Moves the deployment folder (whole, in one rename), the command link (only
// while it still points into that folder) and then the launcher to the
// Trash, where the desktop can restore them, and refreshes the menu
// database as a deployment does, within `limits` (a refresh that fails is a
// warning). Returns the success message. A failure
// throws DeployError; what has moved stays moved, and the folder goes
// first, so a launcher is never left without being listed again.
QString execute_removal(const Removal &removal, const Reporter &reporter, const RunLimits &limits = {});

} // namespace launchwright
