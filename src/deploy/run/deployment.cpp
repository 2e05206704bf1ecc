#include "deploy/run/deployment.h"

#include "deploy/archive/archive_unpack.h"
#include "deploy/copy/file_copy.h"
#include "deploy/copy/tree_copy.h"
#include "deploy/launcher/command_link.h"
#include "deploy/run/launcher_stage.h"
#include "deploy/run/window_program.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/detached_launch.h"
#include "deploy/system/file_system.h"
#include "deploy/system/permissions.h"
#include "deploy/system/progress.h"
#include "deploy/system/replacement_file.h"
#include "deploy/system/reporter.h"
#include "deploy/system/trash.h"
#include "deploy/system/window_class.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <vector>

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
// only once complete. An unpacked folder comes back held open, for the
// steps that still work in it.
std::optional<UnpackedFolder> copy_support_folder(const CopyStep &step, std::size_t index, std::size_t count,
                                                  const Reporter &reporter, const RunHooks &hooks)
{
    // What the plan saw there, a dangling link included: the run does what
    // the dry run said. Without overwrite the checks refused a deployment
    // folder holding anything, so a place taken here is one overwrite may
    // replace.
    const auto make_room = [&step, &reporter] {
        if (!step.replaces)
            return;
        // Whatever stands there (a folder, a file, or a link, which goes as a
        // link) is moved aside whole, never deleted: it may hold files the
        // user made, and one rename is not stopped halfway by a read-only
        // folder inside.
        move_to_trash(step.destination);
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Moved previous support folder to the Trash: %1")
                .arg(step.destination.final_name()));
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
        options.progress = [&reporter, &step, before, after, shown = before](std::uint64_t done) mutable {
            const double share =
                step.unpacked_bytes == 0 ? 0 : std::min(1.0, double(done) / double(step.unpacked_bytes));
            const int value = before + static_cast<int>((after - before) * share);
            if (value > shown && value < after) {
                shown = value;
                reporter.progress(value);
            }
        };
        options.at_point = hooks.at_unpack_point;
        UnpackedFolder unpacked = unpack_archive(step.source, step.destination, options);
        reporter.progress(after);
        return unpacked;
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
    return std::nullopt;
}

// A download's run that fails before its launcher is written leaves no
// deployment folder it made itself: the folder goes again when it is still the one the
// run made (`made`) and holds nothing but the run's own copies. One that
// was there before, or that holds anything else, stays as it is.
void remove_made_folder(const DeploymentPlan &plan, const struct stat &made, const Reporter &reporter)
{
    const Path parent = plan.target_dir.parent();
    UniqueFd parent_fd;
    if (open_at(AT_FDCWD, parent.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, parent_fd) != 0)
        return;
    const QByteArray name = QFile::encodeName(plan.target_dir.final_name());
    UniqueFd folder;
    struct stat status = {};
    if (open_at(parent_fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, folder) != 0 ||
        status_of_fd(folder.get(), status) != 0 || !same_file(status, made))
        return;
    QSet<QByteArray> own;
    for (const CopyStep &step : plan.copies) {
        if (step.destination.parent() == plan.target_dir)
            own.insert(QFile::encodeName(step.destination.final_name()));
    }
    OpenFolder listing;
    if (list_folder(std::move(folder), listing) != 0)
        return;
    for (const FolderEntry &entry : listing.entries) {
        if (!own.contains(QByteArray::fromStdString(entry.name)))
            return;
    }
    if (remove_own_tree(parent_fd.get(), name) == 0)
        reporter.log(QCoreApplication::translate("launchwright::Deployment", "Removed the folder this run made: %1")
                         .arg(plan.target_dir.text()));
}

// How long the verification launch is watched for the program's window: a
// program that shows one shows it within this on any usual machine.
constexpr int WINDOW_WAIT_SECONDS = 5;
// The counts for the plural forms, as plain names: lupdate reads no cast there.
constexpr int DISPLAY_ANSWER_SECONDS = static_cast<int>(DISPLAY_ANSWER_LIMIT.count());
constexpr int WINDOW_CLASS_BYTES = static_cast<int>(WINDOW_CLASS_LIMIT);

// Learns the class of the started program's window, for a program that can
// show one. The log speaks only where the user can do something about it:
// a program that links a window library but showed no window that could be
// read, a display that did not answer, a class that was not taken. A script
// that ended or runs on without a window (a command, a server) passes in
// silence, as does a program that ended before showing one.
void learn_window_class(const GeneratorConfig &config, const DeploymentPlan &plan, pid_t program,
                        const Reporter &reporter)
{
    const WindowProgram kind = window_program(plan.binary_target);
    if (kind == WindowProgram::none)
        return;
    // A script may show a window or none; only a program made for windows
    // is expected to.
    const bool expects_window = kind != WindowProgram::script;
    const WindowClassSighting sighting =
        wait_for_window_class(program, std::chrono::seconds(WINDOW_WAIT_SECONDS), reporter.stop);
    const auto say = [&reporter](const char *text) {
        reporter.log(QCoreApplication::translate("launchwright::Deployment", text));
    };
    if (sighting.claim_refused && sighting.outcome != WindowClassOutcome::found)
        say(QT_TRANSLATE_NOOP("launchwright::Deployment",
                              "Window class not learned: a window claims to be the program's, but the X server "
                              "names another process as its maker."));
    switch (sighting.outcome) {
    case WindowClassOutcome::found:
        if (sighting.client == WindowClient::server_cannot_tell)
            say(QT_TRANSLATE_NOOP("launchwright::Deployment",
                                  "The X server cannot tell which process made the program's window (it has no "
                                  "X-Resource extension); its class is taken on the window's own word."));
        else if (sighting.client == WindowClient::process_unknown)
            say(QT_TRANSLATE_NOOP("launchwright::Deployment",
                                  "The X server knows no process of the client that made the program's window; its "
                                  "class is taken on the window's own word."));
        record_window_class(config, plan, sighting.window_class, reporter);
        break;
    case WindowClassOutcome::no_display:
        if (expects_window)
            say(QT_TRANSLATE_NOOP("launchwright::Deployment",
                                  "Window class not learned: no X11 display to read the program's window from; give "
                                  "it as the window class if the taskbar needs it."));
        break;
    case WindowClassOutcome::no_answer:
        reporter.log(QCoreApplication::translate(
            "launchwright::Deployment", "Window class not learned: the X11 display did not answer within %n second(s).",
            nullptr, DISPLAY_ANSWER_SECONDS));
        break;
    case WindowClassOutcome::no_window:
        if (expects_window)
            reporter.log(QCoreApplication::translate(
                "launchwright::Deployment",
                "Window class not learned: no X11 window of the program appeared within %n second(s).", nullptr,
                WINDOW_WAIT_SECONDS));
        break;
    case WindowClassOutcome::ended:
        break;
    case WindowClassOutcome::too_long:
        reporter.log(QCoreApplication::translate(
            "launchwright::Deployment",
            "Window class not learned: the program's window gives a class longer than %n byte(s).", nullptr,
            WINDOW_CLASS_BYTES));
        break;
    case WindowClassOutcome::unsupported:
        if (expects_window)
            say(QT_TRANSLATE_NOOP("launchwright::Deployment",
                                  "Window class not learned: this build cannot read X11 windows."));
        break;
    case WindowClassOutcome::stopped:
        stop_point(reporter.stop);
        break;
    }
}

// The steps of a run up to its launcher; `launcher_started` is set when the
// launcher stage begins.
void make_copies_and_launcher(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter,
                              const RunHooks &hooks, bool &launcher_started)
{
    // The hidden new files of a run of this application that was killed
    // before it renamed them; the run's lock keeps a living run's apart.
    for (const Path &folder : {plan.target_dir, plan.launcher_dir}) {
        for (const QString &leftover : remove_leftover_files(folder))
            reporter.log(
                QCoreApplication::translate("launchwright::Deployment", "Removed a file left by an interrupted run: %1")
                    .arg(leftover));
    }
    // And the folders of its unpackings, which may hold much: to the Trash.
    for (const QString &leftover : trash_unpacking_leftovers(plan.target_dir, reporter.log))
        reporter.log(QCoreApplication::translate("launchwright::Deployment",
                                                 "Moved a folder left by an interrupted unpacking to the Trash: %1")
                         .arg(leftover));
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
    // The count for the plural forms, as a plain name: lupdate reads no cast there.
    const int folders = static_cast<int>(folder_count);
    std::size_t folders_copied = 0;
    // Each support folder that was unpacked, held open, by its place among
    // the support folders.
    std::vector<std::optional<UnpackedFolder>> unpacked(folder_count);
    bool made_executable = false;
    for (const CopyStep &step : plan.copies) {
        switch (step.kind) {
        case CopyStep::Kind::program:
            stop_point(reporter.stop);
            reporter.log(QCoreApplication::translate("launchwright::Deployment", "Copying binary: %1")
                             .arg(step.source.final_name()));
            // Made executable on the new file's descriptor, before it takes
            // its name: never through whatever stands there later.
            made_executable = copy_executable(step.source, step.destination, reporter.stop);
            reporter.progress(progress::files_copied);
            break;
        case CopyStep::Kind::icon:
            stop_point(reporter.stop);
            reporter.log(QCoreApplication::translate("launchwright::Deployment", "Copying icon: %1")
                             .arg(step.source.final_name()));
            // An icon out of an unpacked archive is read through the folder
            // that was unpacked, never through its name.
            if (const auto &inside = plan.icon_in_support; inside && unpacked.at(inside->support)) {
                const UniqueFd icon =
                    unpacked.at(inside->support)
                        ->open_inside(inside->relative_path, O_RDONLY | O_NOCTTY | O_NONBLOCK, step.source);
                copy_open_file(icon.get(), step.source, step.destination, reporter.stop);
            } else {
                copy_file(step.source, step.destination, reporter.stop);
            }
            // An icon out of an unpacked archive comes after the folders.
            if (folders_copied == 0)
                reporter.progress(progress::files_copied);
            break;
        case CopyStep::Kind::support_folder:
            if (folders_copied == 0)
                reporter.log(QCoreApplication::translate("launchwright::Deployment", "Copying %n support folder(s)...",
                                                         nullptr, folders));
            stop_point(reporter.stop);
            unpacked.at(folders_copied) = copy_support_folder(step, folders_copied, folder_count, reporter, hooks);
            ++folders_copied;
            break;
        }
        if (hooks.after_copy)
            hooks.after_copy(step);
    }
    if (folder_count == 0) {
        reporter.log(QCoreApplication::translate("launchwright::Deployment", "No support folders selected."));
        reporter.progress(progress::support_copied);
    }

    stop_point(reporter.stop);
    // A program inside a support folder is reached in that folder's copy,
    // through its links only while they stay in it; in an unpacked one,
    // through the folder that was unpacked.
    if (const auto &inside = plan.binary_in_support) {
        if (auto &folder = unpacked.at(inside->support)) {
            const UniqueFd program = folder->open_inside(inside->relative_path, O_PATH, plan.binary_target);
            made_executable = ensure_executable(program.get(), plan.binary_target);
        } else {
            made_executable = ensure_executable_beneath(plan.support_copies().at(inside->support).destination,
                                                        inside->relative_path, plan.binary_target);
        }
    }
    if (made_executable)
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Executable permission added to deployed binary."));
    else
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Binary already has executable permission."));

    stop_point(reporter.stop);
    // The launcher names the unpacked folders' places: they must still hold
    // what was unpacked.
    for (auto &folder : unpacked) {
        if (folder)
            folder->check_in_place();
    }
    launcher_started = true;
    run_launcher_stage(config, plan, reporter);
    reporter.progress(progress::launcher_done);
}

// The command link comes after the launcher: a run refused or failed before
// it leaves no command behind that leads to a half-made deployment. Its
// failure ends the run, saying what was deployed.
void link_command(const DeploymentPlan &plan, const Reporter &reporter)
{
    if (!plan.command_link)
        return;
    stop_point(reporter.stop);
    for (const QString &leftover : remove_leftover_links(plan.command_link->parent(), plan.target_dir))
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Removed a file left by an interrupted run: %1")
                .arg(leftover));
    try {
        make_command_link(*plan.command_link, plan.binary_target, plan.target_dir, plan.replaces_command_link);
    } catch (const DeployError &error) {
        throw DeployError(QCoreApplication::translate("launchwright::Deployment",
                                                      "The command was not linked: %1\nThe application was deployed "
                                                      "in %2, with its launcher %3.")
                              .arg(error.message(), plan.target_dir.text(), plan.launcher_path.text()));
    }
    reporter.log(QCoreApplication::translate("launchwright::Deployment", "Command linked: %1 -> %2")
                     .arg(plan.command_link->text(), plan.binary_target.text()));
}

} // namespace

QString execute_plan(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter,
                     const RunHooks &hooks)
{
    // A run stopped before it starts creates nothing.
    stop_point(reporter.stop);
    struct stat made = {};
    bool makes_folder = status_at(AT_FDCWD, plan.target_dir.native().constData(), made, false) == ENOENT;
    make_directories(plan.target_dir);
    makes_folder = makes_folder && status_at(AT_FDCWD, plan.target_dir.native().constData(), made, false) == 0;

    bool launcher_started = false;
    try {
        make_directories(plan.launcher_dir);
        make_copies_and_launcher(config, plan, reporter, hooks, launcher_started);
        link_command(plan, reporter);
    } catch (...) {
        // Only a download's run tidies up: a program deployed from the
        // user's own files keeps, on failure, what it copied so far, as it
        // always has.
        const bool from_download =
            std::any_of(plan.copies.begin(), plan.copies.end(), [](const CopyStep &step) { return step.unpacks; });
        if (makes_folder && from_download) {
            // A launcher this run wrote, or one that stood there before, may
            // name the folder: it stays then.
            struct stat launcher = {};
            if (!launcher_started ||
                (!plan.replaces_launcher &&
                 status_at(AT_FDCWD, plan.launcher_path.native().constData(), launcher, false) == ENOENT))
                remove_made_folder(plan, made, reporter);
        }
        throw;
    }
    // Before success is reported, what the run wrote and renamed is on the
    // disk.
    std::vector<Path> written{plan.target_dir, plan.launcher_dir};
    if (plan.command_link)
        written.push_back(plan.command_link->parent());
    flush_file_systems(written);

    if (config.launch_after) {
        stop_point(reporter.stop);
        reporter.log(
            QCoreApplication::translate("launchwright::Deployment", "Launching application for verification..."));
        pid_t started = 0;
        if (const auto failure = start_detached(plan.binary_target, plan.target_dir, &started)) {
            reporter.log(QCoreApplication::translate("launchwright::Deployment", "Launch verification failed: %1")
                             .arg(*failure));
        } else {
            reporter.log(
                QCoreApplication::translate("launchwright::Deployment", "Application launch command completed."));
            // A class the user gave or the program's entry declares is the
            // one meant; the window is only asked when there is none.
            if (config.entry.window_class.isEmpty() && started > 0)
                learn_window_class(config, plan, started, reporter);
        }
    }
    reporter.progress(progress::finished);

    if (plan.command_link)
        return QCoreApplication::translate(
                   "launchwright::Deployment",
                   "Shortcut generated successfully.\n\nApplication: %1\nLauncher: %2\nCommand: %3")
            .arg(plan.target_dir.text(), plan.launcher_path.text(), plan.command_link->text());
    return QCoreApplication::translate("launchwright::Deployment",
                                       "Shortcut generated successfully.\n\nApplication: %1\nLauncher: %2")
        .arg(plan.target_dir.text(), plan.launcher_path.text());
}

} // namespace launchwright
