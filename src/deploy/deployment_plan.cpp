#include "deploy/deployment_plan.h"

#include "deploy/deploy_error.h"
#include "deploy/naming.h"
#include "deploy/system/file_system.h"
#include "deploy/system/permissions.h"
#include "deploy/system/posix.h"
#include "deploy/system/text.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace launchwright {

namespace {

const QStringList accepted_icon_suffixes = {QStringLiteral(".ico"), QStringLiteral(".png"), QStringLiteral(".svg"),
                                            QStringLiteral(".xpm")};

bool is_regular_file(const Path &path)
{
    const auto st = status_of(path);
    return st && S_ISREG(st->st_mode);
}

bool is_directory(const Path &path)
{
    const auto st = status_of(path);
    return st && S_ISDIR(st->st_mode);
}

// Whether an existing folder (or the folder a link there points to) holds
// any entry, hidden ones included.
bool has_entries(const Path &folder)
{
    UniqueFd fd = open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!fd.valid())
        throw_system_error(errno, folder.text());
    OpenFolder listing;
    if (const int error = list_folder(std::move(fd), listing))
        throw_system_error(error, folder.text());
    return !listing.entries.empty();
}

// A name that is not valid UTF-8 reaches the program decoded, with U+FFFD
// in place of each byte that could not be read, and encoding that text again
// names a different file: "par\xff" would become a new folder "par\uFFFD"
// beside the user's. So a path whose text holds U+FFFD is refused unless a
// file of exactly that name exists (a name that really holds the character).
void refuse_undecodable(const Path &path, const QString &what)
{
    if (path.text().contains(QChar::ReplacementCharacter) && !status_of(path, false))
        throw DeployError(QStringLiteral("%1 cannot be used: its name is not valid UTF-8: %2").arg(what, path.text()));
}

// Only a regular file at the executable's or icon's place is overwritten,
// and a symbolic link there is replaced as a link; anything else would
// receive the copy inside it or be written to, so it is refused before
// anything is created.
void refuse_non_file(const Path &target, const QString &what)
{
    const auto st = status_of(target, false);
    if (st && !S_ISREG(st->st_mode) && !S_ISLNK(st->st_mode))
        throw DeployError(
            QStringLiteral("Cannot copy the %1 over %2: %3").arg(what, kind_of_mode(st->st_mode), target.text()));
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `inner` is `outer` or lies inside it on the real file system: some
// folder on `inner`'s way up, from the deepest one that exists, is `outer`
// itself. Decided by device and inode, so that links, bind mounts and
// differently spelt paths all count.
bool lies_inside(const Path &inner, const Path &outer)
{
    const auto outer_status = status_of(outer);
    if (!outer_status)
        return false;
    Path folder = inner;
    for (;;) {
        if (const auto st = status_of(folder); st && same_file(*st, *outer_status))
            return true;
        const Path up = folder.parent();
        if (up == folder)
            return false;
        folder = up;
    }
}

// Whether the support folder and the deployment folder overlap: the same,
// or one inside the other, by their texts, by the deployment folder's
// resolved path (it may be a link, or lie below one), and by identity.
bool overlaps(const Path &support, const Path &target_dir)
{
    if (is_same_or_inside(target_dir, support) || is_same_or_inside(support, target_dir))
        return true;
    const Path real_target = resolve(target_dir);
    if (is_same_or_inside(real_target, support) || is_same_or_inside(support, real_target))
        return true;
    return lies_inside(real_target, support) || lies_inside(support, real_target);
}

// The launcher's file name must fit in one directory entry; finding that out
// while writing it would leave everything else already deployed.
void check_launcher_name(const QString &app_folder_name)
{
    const qsizetype size = QFile::encodeName(app_folder_name + QStringLiteral(".desktop")).size();
    if (size > NAME_MAX)
        throw DeployError(QStringLiteral("Application name is too long: its launcher file name would have %1 bytes, "
                                         "more than the %2 a file name may have.")
                              .arg(size)
                              .arg(NAME_MAX));
}

} // namespace

// The launcher folder lies in the user's home folder. An empty HOME stands
// for "/" where a path begins with "~", but a launcher folder made at
// /.local/share/applications, or in a home folder that does not exist, would
// be one that no desktop reads.
Path launcher_folder()
{
    if (qEnvironmentVariableIsSet("HOME") && qEnvironmentVariableIsEmpty("HOME"))
        throw DeployError(QStringLiteral("HOME is empty, so there is no home folder for the desktop launcher."));
    const Path home = home_directory();
    if (!home.is_absolute() || home.components().isEmpty())
        throw DeployError(QStringLiteral("The home folder \"%1\" cannot hold the desktop launcher: it must be an "
                                         "absolute path other than \"/\".")
                              .arg(home.text()));
    if (!is_directory(home))
        throw DeployError(
            QStringLiteral("The home folder %1 does not exist, so there is no place for the desktop launcher.")
                .arg(home.text()));
    // Each folder on the way is made later when missing; one that exists
    // must be a folder (or a link to one), or making the launcher folder
    // would fail after the deployment was copied.
    Path folder = home;
    for (const QString &name : {QStringLiteral(".local"), QStringLiteral("share"), QStringLiteral("applications")}) {
        folder = folder.joined(name);
        if (!status_of(folder, false))
            break;
        const auto st = status_of(folder);
        if (!st || !S_ISDIR(st->st_mode))
            throw DeployError(QStringLiteral("Cannot make the launcher folder: %1 is in the way and is not a folder.")
                                  .arg(folder.text()));
    }
    return home.joined(QStringLiteral(".local/share/applications"));
}

namespace {

// Only a regular file is ever written as the launcher. Absent is fine, and so
// is a link that ends at a regular file (it is written through, in place);
// anything else there would be written into, blocked on, or would place the
// launcher outside its folder.
void check_launcher_path(const Path &launcher)
{
    const auto own = status_of(launcher, false);
    if (!own || S_ISREG(own->st_mode))
        return;
    if (!S_ISLNK(own->st_mode))
        throw DeployError(QStringLiteral("Cannot write the desktop launcher: %1 is %2, not a regular file.")
                              .arg(launcher.text(), kind_of_mode(own->st_mode)));
    const auto target = status_of(launcher);
    if (!target)
        throw DeployError(QStringLiteral("Cannot write the desktop launcher: %1 is a link that leads to no file.")
                              .arg(launcher.text()));
    if (!S_ISREG(target->st_mode))
        throw DeployError(
            QStringLiteral("Cannot write the desktop launcher: %1 is a link to %2, not to a regular file.")
                .arg(launcher.text(), kind_of_mode(target->st_mode)));
}

} // namespace

DeploymentPlan check_and_plan(const GeneratorConfig &config, const Reporter &reporter)
{
    reporter.progress(5);
    reporter.log(QStringLiteral("Validating project configuration..."));

    if (trim_text(config.app_name).isEmpty())
        throw DeployError(QStringLiteral("Application name is required."));
    check_launcher_name(slugify(config.app_name));
    refuse_undecodable(config.binary_source, QStringLiteral("Binary"));
    if (!is_regular_file(config.binary_source))
        throw DeployError(QStringLiteral("Binary not found: %1").arg(config.binary_source.text()));
    refuse_undecodable(config.icon_source, QStringLiteral("Icon"));
    if (!is_regular_file(config.icon_source))
        throw DeployError(QStringLiteral("Icon not found: %1").arg(config.icon_source.text()));
    if (!accepted_icon_suffixes.contains(config.icon_source.suffix().toLower()))
        throw DeployError(QStringLiteral("Icon must be PNG, SVG, XPM, or ICO."));

    DeploymentPlan plan;
    std::vector<Path> support_sources;
    QSet<QString> folder_names;
    for (const Path &folder : config.support_folders) {
        const Path resolved = resolve(expand_home(folder));
        refuse_undecodable(resolved, QStringLiteral("Support folder"));
        if (!is_directory(resolved))
            throw DeployError(QStringLiteral("Support folder not found: %1").arg(resolved.text()));
        const QString name = resolved.final_name();
        if (folder_names.contains(name))
            throw DeployError(QStringLiteral("Multiple support folders use the same directory name: %1").arg(name));
        folder_names.insert(name);
        support_sources.push_back(resolved);
    }

    plan.app_folder_name = slugify(config.app_name);
    const Path parent = resolve(expand_home(config.parent_directory));
    refuse_undecodable(parent, QStringLiteral("Parent folder"));
    plan.target_dir = parent.joined(plan.app_folder_name);
    plan.launcher_dir = launcher_folder();
    plan.launcher_path = plan.launcher_dir.joined(plan.app_folder_name + QStringLiteral(".desktop"));
    plan.binary_target = plan.target_dir.joined(config.binary_source.final_name());
    plan.icon_target = plan.target_dir.joined(config.icon_source.final_name());
    for (Path &source : support_sources) {
        Path destination = plan.target_dir.joined(source.final_name());
        plan.support_copies.push_back(SupportCopy{std::move(source), std::move(destination)});
    }
    // A program that comes as a folder finds its neighbours from its own
    // path, so it is started from inside that folder's copy. The final name
    // is kept as entered, as for a lone executable; support folders cannot
    // be nested, so at most one holds it.
    const Path binary_real = resolve(config.binary_source.parent()).joined(config.binary_source.final_name());
    for (std::size_t i = 0; i < plan.support_copies.size(); ++i) {
        const SupportCopy &copy = plan.support_copies[i];
        if (binary_real == copy.source || !is_same_or_inside(binary_real, copy.source))
            continue;
        const QString relative = binary_real.components().mid(copy.source.components().size()).join(u'/');
        plan.binary_target = copy.destination.joined(relative);
        plan.binary_in_support = BinaryInSupport{i, relative};
        break;
    }

    reporter.progress(15);
    reporter.log(QStringLiteral("Target application directory: %1").arg(plan.target_dir.text()));
    reporter.log(QStringLiteral("Desktop launcher: %1").arg(plan.launcher_path.text()));

    // The listing is made whenever the folder exists, so a file standing in its
    // place, or a folder that cannot be read, ends the run here, before
    // anything is created, whatever overwrite says.
    if (status_of(plan.target_dir) && has_entries(plan.target_dir) && !config.overwrite)
        throw DeployError(
            QStringLiteral("Target directory is not empty: %1\nEnable overwrite to replace matching files.")
                .arg(plan.target_dir.text()));
    // Inside a support folder the executable arrives with its folder, which
    // replaces whatever was there.
    if (!plan.binary_in_support)
        refuse_non_file(plan.binary_target, QStringLiteral("binary"));
    refuse_non_file(plan.icon_target, QStringLiteral("icon"));

    for (const SupportCopy &copy : plan.support_copies) {
        if (overlaps(copy.source, plan.target_dir))
            throw DeployError(
                QStringLiteral("Support folders must be outside the deployment directory: %1").arg(copy.source.text()));
    }
    check_launcher_path(plan.launcher_path);
    return plan;
}

} // namespace launchwright
