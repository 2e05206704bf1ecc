#include "deploy/deployment.h"

#include "deploy/archive/archive_unpack.h"
#include "deploy/copy/file_copy.h"
#include "deploy/copy/tree_copy.h"
#include "deploy/deploy_error.h"
#include "deploy/launcher/launcher_file.h"
#include "deploy/progress.h"
#include "deploy/reporter.h"
#include "deploy/system/detached_launch.h"
#include "deploy/system/file_system.h"
#include "deploy/system/permissions.h"
#include "deploy/system/trash.h"

#include <QCoreApplication>

#include <algorithm>

namespace launchwright {

namespace {

// The value of the bar once `copied` of `count` support folders are copied.
int support_progress(std::size_t copied, std::size_t count)
{
    constexpr int span = progress::support_copied - progress::files_copied;
    return progress::files_copied + static_cast<int>((span * copied) / count);
}

// How much of a tree copy is done, from 0 to 1. Creating an entry costs about
// as much as copying this many bytes, so a tree of many small files and one
// of a few large ones both move the bar evenly.
constexpr double entry_weight = 32 * 1024;

double share_done(const TreeAmount &done, const TreeAmount &total)
{
    const double whole = double(total.bytes) + entry_weight * double(total.entries);
    if (whole <= 0)
        return 0;
    return std::min(1.0, (double(done.bytes) + entry_weight * double(done.entries)) / whole);
}

// Copies (or, from an archive, unpacks) one support folder as the `index`th
// of `count`, moving what stands in its place to the Trash when overwrite
// allows: before a copy, and after an unpacking, which is renamed into place
// only once complete.
void copy_support_folder(const GeneratorConfig &config, const CopyStep &step, std::size_t index, std::size_t count,
                         const Reporter &reporter)
{
    const auto make_room = [&config, &step, &reporter] {
        // Following links: a dangling link in the way is not seen here and
        // makes the tree copy fail because the name is taken.
        if (status_of(step.destination)) {
            if (!config.overwrite)
                // The hint is a line of its own, translated apart: the command
                // line puts its own switch in its place.
                throw DeployError(
                    QCoreApplication::translate("launchwright::Deployment", "Support folder already exists: %1")
                        .arg(step.destination.text()) +
                    u'\n' + QCoreApplication::translate("launchwright::Deployment", "Enable overwrite to replace it."));
            // Whatever stands there (a folder, a file, or a link, which goes as a
            // link) is moved aside whole, never deleted: it may hold files the
            // user made, and one rename is not stopped halfway by a read-only
            // folder inside.
            move_to_trash(step.destination);
            reporter.log(QCoreApplication::translate("launchwright::Deployment",
                                                     "Moved previous support folder to the Trash: %1")
                             .arg(step.destination.final_name()));
        }
    };
    const int before = support_progress(index, count);
    const int after = support_progress(index + 1, count);
    if (step.unpacks) {
        // Unpacked beside its place first: what stands there goes to the
        // Trash only once the new folder is complete.
        reporter.log(QCoreApplication::translate("launchwright::Deployment", "Unpacking archive: %1")
                         .arg(step.source.final_name()));
        UnpackOptions options;
        options.stop = reporter.stop;
        options.top_folder = step.top_folder;
        options.log = reporter.log;
        options.make_room = make_room;
        // Without overwrite the refusal comes before the work, not after it.
        if (!config.overwrite)
            make_room();
        options.progress = [&reporter, &step, before, after, shown = before](std::uint64_t done) mutable {
            const double share =
                step.unpacked_bytes == 0 ? 0 : std::min(1.0, double(done) / double(step.unpacked_bytes));
            const int value = before + static_cast<int>((after - before) * share);
            if (value > shown && value < after) {
                shown = value;
                reporter.progress(value);
            }
        };
        unpack_archive(step.source, step.destination, options);
        reporter.progress(after);
        return;
    }
    make_room();
    reporter.log(QCoreApplication::translate("launchwright::Deployment", "Copying support folder: %1")
                     .arg(step.source.final_name()));
    TreeCopyOptions options;
    options.stop = reporter.stop;
    options.progress = [&reporter, before, after, shown = before](const TreeAmount &done,
                                                                  const TreeAmount &total) mutable {
        const int value = before + static_cast<int>((after - before) * share_done(done, total));
        // The folder's own point is reached only when it is done.
        if (value > shown && value < after) {
            shown = value;
            reporter.progress(value);
        }
    };
    copy_tree(step.source, step.destination, options);
    reporter.progress(after);
}

} // namespace

QString execute_plan(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter)
{
    // A run stopped before it starts creates nothing.
    stop_point(reporter.stop);
    make_directories(plan.target_dir);
    make_directories(plan.launcher_dir);
    reporter.progress(progress::folders_made);

    if (const auto &inside = plan.binary_in_support) {
        // It arrives with its folder below; its point of the bar is still
        // reached here, where its own copy would have been.
        stop_point(reporter.stop);
        reporter.log(QCoreApplication::translate("launchwright::Deployment", "Binary is inside support folder %1: %2")
                         .arg(plan.support_copies().at(inside->support).source.final_name(), inside->relative_path));
        reporter.progress(progress::files_copied);
    }

    const std::size_t folder_count = plan.support_copies().size();
    std::size_t folders_copied = 0;
    for (const CopyStep &step : plan.copies) {
        switch (step.kind) {
        case CopyStep::Kind::program:
            stop_point(reporter.stop);
            reporter.log(QCoreApplication::translate("launchwright::Deployment", "Copying binary: %1")
                             .arg(step.source.final_name()));
            copy_file(step.source, step.destination, reporter.stop);
            reporter.progress(progress::files_copied);
            break;
        case CopyStep::Kind::icon:
            stop_point(reporter.stop);
            reporter.log(QCoreApplication::translate("launchwright::Deployment", "Copying icon: %1")
                             .arg(step.source.final_name()));
            copy_file(step.source, step.destination, reporter.stop);
            reporter.progress(progress::files_copied);
            break;
        case CopyStep::Kind::support_folder:
            if (folders_copied == 0)
                reporter.log(QCoreApplication::translate("launchwright::Deployment", "Copying %1 support folder(s)...")
                                 .arg(folder_count));
            stop_point(reporter.stop);
            copy_support_folder(config, step, folders_copied, folder_count, reporter);
            ++folders_copied;
            break;
        }
    }
    if (folder_count == 0) {
        reporter.log(QCoreApplication::translate("launchwright::Deployment", "No support folders selected."));
        reporter.progress(progress::support_copied);
    }

    stop_point(reporter.stop);
    if (ensure_executable(plan.binary_target))
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Executable permission added to deployed binary."));
    else
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Binary already has executable permission."));

    stop_point(reporter.stop);
    run_launcher_stage(config, plan, reporter);
    reporter.progress(progress::launcher_done);

    if (config.launch_after) {
        stop_point(reporter.stop);
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Launching application for verification..."));
        if (const auto failure = start_detached(plan.binary_target, plan.target_dir))
            reporter.log(QCoreApplication::translate("launchwright::Deployment", "Launch verification failed: %1")
                             .arg(*failure));
        else
            reporter.log(
                QCoreApplication::translate("launchwright::Deployment", "Application launch command completed."));
    }
    reporter.progress(progress::finished);

    return QCoreApplication::translate("launchwright::Deployment",
                                       "Shortcut generated successfully.\n\nApplication: %1\nLauncher: %2")
        .arg(plan.target_dir.text(), plan.launcher_path.text());
}

} // namespace launchwright
