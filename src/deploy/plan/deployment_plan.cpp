#include "deploy/plan/deployment_plan.h"

#include "deploy/archive/archive_listing.h"
#include "deploy/archive/archive_support.h"
#include "deploy/archive/archive_unpack.h"
#include "deploy/archive/listing_cache.h"
#include "deploy/archive/program_profile.h"
#include "deploy/launcher/command_link.h"
#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_check.h"
#include "deploy/launcher/launcher_folder.h"
#include "deploy/launcher/launcher_record.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/naming.h"
#include "deploy/plan/writable_check.h"
#include "deploy/request/download_form.h"
#include "deploy/request/generic_icon.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"
#include "deploy/system/progress.h"
#include "deploy/system/protected_folders.h"
#include "deploy/system/text.h"
#include "deploy/system/trash.h"
#include "deploy/system/xdg_folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <iterator>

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

// Whether anything, a dangling link included, stands at `path`. A place that
// cannot be looked at counts as free here: the conflict checks name that
// failure with the path it concerns.
bool stands_at(const Path &path)
{
    struct stat st = {};
    return status_at(AT_FDCWD, path.native().constData(), st, false) == 0;
}

// Whether an existing folder (or the folder a link there points to) holds
// any entry, hidden ones included, but for the hidden folder of an
// unpacking: one a killed run left goes to the Trash in the run, and none
// blocks it.
bool has_entries(const Path &folder)
{
    UniqueFd fd;
    if (const int error = open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, fd))
        throw_system_error(error, folder.text());
    OpenFolder listing;
    if (const int error = list_folder(std::move(fd), listing))
        throw_system_error(error, folder.text());
    return std::any_of(listing.entries.cbegin(), listing.entries.cend(), [](const FolderEntry &entry) {
        return !is_unpacking_name(QByteArray::fromStdString(entry.name));
    });
}

// A name that is not valid UTF-8 reaches the program decoded, with U+FFFD
// in place of each byte that could not be read, and encoding that text again
// names a different file: "par\xff" would become a new folder "par\uFFFD"
// beside the user's. So a path whose text holds U+FFFD is refused unless a
// file of exactly that name exists (a name that really holds the character).
// `refusal` is the whole sentence for that path, with %1 for it, so that a
// translation words each kind of path as a whole.
void refuse_undecodable(const Path &path, const char *refusal)
{
    if (path.text().contains(QChar::ReplacementCharacter) && !status_of(path, false))
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan", refusal).arg(path.text()));
}

// Only a regular file at the executable's or icon's place is overwritten,
// and a symbolic link there is replaced as a link; anything else would
// receive the copy inside it or be written to, so it is refused before
// anything is created. `refusal` is the whole sentence, with %1 for the kind
// of file in the way and %2 for its path.
void refuse_non_file(const Path &target, const char *refusal)
{
    const auto st = status_of(target, false);
    if (st && !S_ISREG(st->st_mode) && !S_ISLNK(st->st_mode))
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan", refusal)
                              .arg(kind_of_mode(st->st_mode), target.text()));
}

// The launcher's file name must fit in one directory entry; finding that out
// while writing it would leave everything else already deployed.
void check_launcher_name(const QString &app_folder_name)
{
    const qsizetype size = QFile::encodeName(app_folder_name + QStringLiteral(".desktop")).size();
    if (size > NAME_MAX)
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "Application name is too long: its launcher file name would have %1 bytes, "
                                        "more than the %2 a file name may have.")
                .arg(size)
                .arg(NAME_MAX));
}

// Earlier versions kept only ASCII letters in folder and launcher names, so
// an application deployed then under a name like "Größe" has its folder
// elsewhere ("Gr-e"). That copy is left as it is, and the log says where it
// is, so the user can remove it.
void report_earlier_folder(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter)
{
    const QString earlier_name = legacy_slug(config.entry.name);
    if (earlier_name == plan.app_folder_name)
        return;
    const auto earlier = read_deployed_application(plan.launcher_dir.joined(earlier_name + QStringLiteral(".desktop")));
    if (!earlier || slugify(earlier->entry.name) != plan.app_folder_name)
        return;
    reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan",
                                             "An earlier deployment of %1 stays in %2 with its launcher %3: earlier "
                                             "versions kept only ASCII letters in folder names. Remove it when it "
                                             "is no longer needed.")
                     .arg(earlier->entry.name, earlier->deployment_folder.text(), earlier->launcher.text()));
}

} // namespace

namespace {

// The launcher takes the place of a regular file or of a link (which goes to
// the Trash as a link, whatever it points to); a folder, pipe, socket or
// device there is refused before anything is created.
void check_launcher_path(const Path &launcher)
{
    const auto own = status_of(launcher, false);
    if (own && !S_ISREG(own->st_mode) && !S_ISLNK(own->st_mode))
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "Cannot write the desktop launcher: %1 is %2, not a regular file.")
                .arg(launcher.text(), kind_of_mode(own->st_mode)));
}

// A deployment with overwrite would send the content of a protected folder
// to the Trash or mix with it.
void check_deployment_folder(const DeploymentPlan &plan)
{
    const Path &target = plan.target_dir;
    const auto protected_one = protected_folder(target, plan.launcher_dir);
    if (!protected_one)
        return;
    switch (*protected_one) {
    case ProtectedFolder::Home:
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "Cannot deploy into %1: it is the home folder or a folder that holds it.")
                .arg(target.text()));
    case ProtectedFolder::Trash:
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "Cannot deploy into %1: it is the Trash, lies inside it or holds it.")
                .arg(target.text()));
    case ProtectedFolder::LauncherFolder:
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "Cannot deploy into %1: it is the launcher folder %2, lies inside it or "
                                        "holds it.")
                .arg(target.text(), plan.launcher_dir.text()));
    }
}

// The program, the icon and each support folder take one name each in the
// deployment folder; two with the same name (case counts) would replace one
// another. A program inside a support folder arrives with it and takes no
// name of its own.
void check_name_clashes(const GeneratorConfig &config, const DeploymentPlan &plan)
{
    // Each pair of kinds has a sentence of its own, so that a translation
    // words and inflects both names as its grammar wants.
    enum class Kind { binary, icon, support_folder };
    struct Item {
        Kind kind;
        Path source;
        Path target;
    };
    std::vector<Item> items;
    if (!plan.binary_in_support)
        items.push_back({Kind::binary, config.binary_source, plan.binary_target});
    items.push_back({Kind::icon, config.icon_source, plan.icon_target});
    for (const CopyStep &copy : plan.support_copies())
        items.push_back({Kind::support_folder, copy.source, copy.destination});
    const auto sentence = [](Kind first, Kind second) {
        if (first == Kind::binary && second == Kind::icon)
            return QCoreApplication::translate("launchwright::DeploymentPlan",
                                               "Binary %1 and icon %2 would both be deployed as %3.");
        if (first == Kind::binary)
            return QCoreApplication::translate("launchwright::DeploymentPlan",
                                               "Binary %1 and support folder %2 would both be deployed as %3.");
        if (first == Kind::icon)
            return QCoreApplication::translate("launchwright::DeploymentPlan",
                                               "Icon %1 and support folder %2 would both be deployed as %3.");
        return QCoreApplication::translate("launchwright::DeploymentPlan",
                                           "Support folder %1 and support folder %2 would both be deployed as %3.");
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (items[i].target != items[j].target)
                continue;
            throw DeployError(sentence(items[i].kind, items[j].kind)
                                  .arg(items[i].source.text(), items[j].source.text(), items[i].target.text()));
        }
    }
}

// A program inside a support folder is started, and made executable, at its
// place in the folder's copy; the copy holds the same links as the source,
// so following them on the source tells where that place leads. A link that
// leaves the folder (absolute, or climbing out of it) would make the
// launcher start, and the permission repair change, a file outside the
// deployment; it is refused before anything is created.
void check_binary_stays_inside(const DeploymentPlan &plan)
{
    if (!plan.binary_in_support)
        return;
    const std::vector<CopyStep> supports = plan.support_copies();
    const CopyStep &copy = supports.at(plan.binary_in_support->support);
    // An archive's links are checked as it is unpacked: one that leads out
    // is not made.
    if (copy.unpacks)
        return;
    QStringList pending = plan.binary_in_support->relative_path.split(u'/', Qt::SkipEmptyParts);
    QStringList done;
    Path link;
    QString link_target;
    int links = 0;
    bool leaves = false;
    while (!leaves && !pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QStringLiteral("."))
            continue;
        if (name == QStringLiteral("..")) {
            if (done.isEmpty())
                leaves = true;
            else
                done.removeLast();
            continue;
        }
        done.append(name);
        const Path here = copy.source.joined(done.join(u'/'));
        const auto st = status_of(here, false);
        if (!st || !S_ISLNK(st->st_mode))
            continue;
        if (++links > 40)
            throw_system_error(ELOOP, plan.binary_target.text());
        std::string target;
        if (const int error = read_link_at(AT_FDCWD, here.native().constData(), target))
            throw_system_error(error, here.text());
        link = copy.destination.joined(done.join(u'/'));
        link_target = QFile::decodeName(QByteArray::fromStdString(target));
        done.removeLast();
        const Path absolute(link_target);
        if (absolute.is_absolute()) {
            // Into the copy itself is fine; anywhere else is out.
            if (!is_same_or_inside(absolute, copy.destination)) {
                leaves = true;
                continue;
            }
            done.clear();
            pending = absolute.components().mid(copy.destination.components().size()) + pending;
        } else {
            pending = link_target.split(u'/', Qt::SkipEmptyParts) + pending;
        }
    }
    if (!leaves)
        return;
    throw DeployError(
        QCoreApplication::translate("launchwright::DeploymentPlan",
                                    "Binary %1 would lead outside the deployment folder: the link %2 points to %3")
            .arg(plan.binary_target.text(), link.text(), link_target));
}

// The Name the run's launcher will carry, as a reader of it sees it.
QString launcher_name(const GeneratorConfig &config, const DeploymentPlan &plan)
{
    const QString text = launcher_text(config.entry, plan.binary_target, plan.icon_target);
    try {
        return parse_desktop_entry(text.toUtf8(), plan.launcher_path.text())
            .value(QStringLiteral("Name"))
            .value_or(config.entry.name);
    } catch (const DeployError &) {
        return config.entry.name;
    }
}

// A launcher of Launchwright's at the launcher's place records another
// deployment: of another application whose name has the same slug, which is
// never replaced, or of this application in another folder, which goes to
// the Trash only with overwrite (the folder it names stays where it is).
void check_recorded_launcher(const GeneratorConfig &config, const DeploymentPlan &plan)
{
    const auto st = status_of(plan.launcher_path, false);
    if (!st || !S_ISREG(st->st_mode))
        return;
    const auto recorded = read_deployed_application(plan.launcher_path);
    if (!recorded)
        return;
    if (recorded->entry.name != launcher_name(config, plan))
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "Cannot deploy %1: its launcher %2 is that of another application, %3, "
                                        "deployed in %4. Choose another name.")
                .arg(trim_text(config.entry.name), plan.launcher_path.text(), recorded->entry.name,
                     recorded->deployment_folder.text()));
    if (recorded->deployment_folder != plan.target_dir && !config.overwrite)
        // The hint names the window's switch; the command line words its own
        // from the kind.
        throw DeployError(
            DeployError::Kind::launcher_of_other_folder,
            QCoreApplication::translate("launchwright::DeploymentPlan",
                                        "The launcher %1 is that of %2 deployed in %3; deploying into %4 replaces "
                                        "it.")
                .arg(plan.launcher_path.text(), recorded->entry.name, recorded->deployment_folder.text(),
                     plan.target_dir.text()),
            QCoreApplication::translate("launchwright::Deployment", "Enable overwrite to replace it."));
}

// The command link never replaces or hides a command: none of its name may
// be on PATH (in ~/.local/bin or anywhere else), and nothing may stand at
// its place but this deployment's own link, which a redeploy replaces.
void check_command_link(const DeploymentPlan &plan)
{
    if (!plan.command_link)
        return;
    const Path &link = *plan.command_link;
    const QString name = link.final_name();
    if (is_same_or_inside(link, plan.target_dir) || is_same_or_inside(plan.target_dir, link))
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                      "The command %1 cannot be linked: its place is the deployment "
                                                      "folder %2 or lies in it.")
                              .arg(link.text(), plan.target_dir.text()));
    if (const auto found = command_in_the_way(name, plan.target_dir))
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                      "A command named %1 is already on PATH: %2; no link was made.")
                              .arg(name, found->text()));
    if (stands_at(link) && !plan.replaces_command_link)
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                      "%1 is already there and is not a link of this deployment; no "
                                                      "link was made.")
                              .arg(link.text()));
    check_folders_on_the_way(Path(link.root()), link.parent(),
                             QT_TRANSLATE_NOOP("launchwright::DeploymentPlan",
                                               "Cannot make the folder of the command: %1 is in the way and is not "
                                               "a folder."));
}

// A support folder as given and as found: a folder, or an archive that is
// unpacked as one.
struct SupportSource final {
    Path path;
    Path given;
    std::optional<ArchiveSupport> archive = {};
};

// A path written as a path inside one of the archives among `supports`:
// which of them, and the member it names there.
struct InArchive final {
    std::size_t support = 0;
    ArchiveMember member;
};

std::optional<InArchive> in_archive(const std::vector<SupportSource> &supports, const Path &path)
{
    for (std::size_t i = 0; i < supports.size(); ++i) {
        if (!supports[i].archive)
            continue;
        if (auto member = archive_member(supports[i].path, supports[i].given, *supports[i].archive, path))
            return InArchive{i, std::move(*member)};
    }
    return std::nullopt;
}

} // namespace

std::vector<CopyStep> DeploymentPlan::support_copies() const
{
    std::vector<CopyStep> folders;
    std::copy_if(copies.begin(), copies.end(), std::back_inserter(folders),
                 [](const CopyStep &step) { return step.kind == CopyStep::Kind::support_folder; });
    return folders;
}

DeploymentPlan plan_deployment(const GeneratorConfig &config, const Reporter &reporter)
{
    reporter.progress(progress::checked);
    reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan", "Validating project configuration..."));
    if (config.filled_from_appimage)
        reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan", "Profile filled from AppImage: %1")
                         .arg(config.binary_source.text()));
    if (!config.filled_from_download.isEmpty())
        reporter.log(download_filled_text(config.filled_from_download, config.download_is_archive));
    // The launcher's file name is the slug of its Name, not the D-Bus name
    // such a start needs, so the launcher starts the program itself.
    if (config.entry.dbus_activatable)
        reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                 "The program's own entry asks to be started through D-Bus "
                                                 "(DBusActivatable); the launcher starts the program directly."));
    if (is_generic_icon(config.icon_source))
        reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                 "No icon in the download; the generic program icon is used."));

    if (trim_text(config.entry.name).isEmpty())
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan", "Application name is required."));
    check_launcher_name(slugify(config.entry.name));
    refuse_undecodable(
        config.binary_source,
        QT_TRANSLATE_NOOP("launchwright::DeploymentPlan", "Binary cannot be used: its name is not valid UTF-8: %1"));
    if (!is_regular_file(config.binary_source) && !names_archive_member(config.support_folders, config.binary_source))
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan", "Binary not found: %1")
                              .arg(config.binary_source.text()));
    refuse_undecodable(config.icon_source, QT_TRANSLATE_NOOP("launchwright::DeploymentPlan",
                                                             "Icon cannot be used: its name is not valid UTF-8: %1"));
    // Only a dry run has an icon still to be written (an AppImage's, or the
    // generic one, which it does not cache): it stands in for the file.
    if (config.pending_icon.isEmpty() && !is_regular_file(config.icon_source) &&
        !names_archive_member(config.support_folders, config.icon_source))
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan", "Icon not found: %1")
                              .arg(config.icon_source.text()));
    if (!accepted_icon_suffixes.contains(config.icon_source.suffix().toLower()))
        throw DeployError(
            QCoreApplication::translate("launchwright::DeploymentPlan", "Icon must be PNG, SVG, XPM, or ICO."));
    // The types come unasked from a program's own entry as often as typed:
    // the hint names the window's way to leave them out, and the command
    // line words its own from the kind.
    if (const QString problem = document_types_problem(config.entry.mime_types); !problem.isEmpty())
        throw DeployError(DeployError::Kind::document_types, problem,
                          QCoreApplication::translate("launchwright::DeploymentPlan",
                                                      "Press Drop beside Opens to deploy without the document types."));
    if (const QString problem = launcher_extras_problem(config.entry); !problem.isEmpty())
        throw DeployError(problem);

    std::vector<SupportSource> support_sources;
    QSet<QString> folder_names;
    for (const Path &folder : config.support_folders) {
        SupportSource support{resolve(folder), folder};
        refuse_undecodable(support.path,
                           QT_TRANSLATE_NOOP("launchwright::DeploymentPlan",
                                             "Support folder cannot be used: its name is not valid UTF-8: %1"));
        QString name = support.path.final_name();
        if (!is_directory(support.path)) {
            if (!is_regular_file(support.path) || !has_archive_name(support.path))
                throw DeployError(
                    QCoreApplication::translate("launchwright::DeploymentPlan", "Support folder not found: %1")
                        .arg(support.path.text()));
            support.archive = read_archive_support(support.path, support.given, config.binary_source, reporter.stop);
            name = support.archive->folder_name;
        }
        if (folder_names.contains(name))
            throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                          "Multiple support folders use the same directory name: %1")
                                  .arg(name));
        folder_names.insert(name);
        support_sources.push_back(std::move(support));
    }
    // A program or icon named inside an archive must be one it lists.
    const std::optional<InArchive> binary_inside =
        is_regular_file(config.binary_source) ? std::nullopt : in_archive(support_sources, config.binary_source);
    if (binary_inside && !binary_inside->member.listed)
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan", "Binary not found: %1")
                              .arg(config.binary_source.text()));
    const std::optional<InArchive> icon_inside =
        is_regular_file(config.icon_source) ? std::nullopt : in_archive(support_sources, config.icon_source);
    if (icon_inside && !icon_inside->member.listed)
        throw DeployError(QCoreApplication::translate("launchwright::DeploymentPlan", "Icon not found: %1")
                              .arg(config.icon_source.text()));

    DeploymentPlan plan;
    plan.app_folder_name = slugify(config.entry.name);
    const Path parent = resolve(config.parent_directory);
    refuse_undecodable(parent, QT_TRANSLATE_NOOP("launchwright::DeploymentPlan",
                                                 "Parent folder cannot be used: its name is not valid UTF-8: %1"));
    plan.target_dir = parent.joined(plan.app_folder_name);
    plan.launcher_dir = launcher_folder();
    plan.launcher_path = plan.launcher_dir.joined(plan.app_folder_name + QStringLiteral(".desktop"));
    plan.binary_target = plan.target_dir.joined(config.binary_source.final_name());
    plan.icon_target = plan.target_dir.joined(config.icon_source.final_name());

    // A program that comes as a folder finds its neighbours from its own
    // path, so it is started from inside that folder's copy. The final name
    // is kept as entered, as for a lone executable; support folders cannot
    // be nested, so at most one holds it.
    if (binary_inside) {
        const SupportSource &source = support_sources.at(binary_inside->support);
        plan.binary_target = plan.target_dir.joined(source.archive->folder_name).joined(binary_inside->member.relative);
        plan.binary_in_support = BinaryInSupport{binary_inside->support, binary_inside->member.relative};
    } else {
        const Path binary_real = resolve(config.binary_source.parent()).joined(config.binary_source.final_name());
        for (std::size_t i = 0; i < support_sources.size(); ++i) {
            const Path &source = support_sources[i].path;
            if (support_sources[i].archive || binary_real == source || !is_same_or_inside(binary_real, source))
                continue;
            const QString relative = binary_real.components().mid(source.components().size()).join(u'/');
            plan.binary_target = plan.target_dir.joined(source.final_name()).joined(relative);
            plan.binary_in_support = BinaryInSupport{i, relative};
            break;
        }
    }
    // An icon inside an archive exists only once the archive is unpacked:
    // it is copied out of the unpacked folder then, to lie directly in the
    // deployment folder like every other icon. That is where the launcher's
    // record looks for it, so list and remove find the deployment.
    std::optional<Path> icon_unpacked;
    if (icon_inside) {
        const SupportSource &source = support_sources.at(icon_inside->support);
        icon_unpacked = plan.target_dir.joined(source.archive->folder_name).joined(icon_inside->member.relative);
        plan.icon_in_support = BinaryInSupport{icon_inside->support, icon_inside->member.relative};
    }

    // The copies in the order the run makes them; a program inside a support
    // folder arrives with that folder, not on its own.
    if (!plan.binary_in_support)
        plan.copies.push_back({CopyStep::Kind::program, config.binary_source, plan.binary_target});
    if (!plan.icon_in_support)
        plan.copies.push_back({CopyStep::Kind::icon, config.icon_source, plan.icon_target});
    for (SupportSource &source : support_sources) {
        const QString name = source.archive ? source.archive->folder_name : source.path.final_name();
        CopyStep step{CopyStep::Kind::support_folder, std::move(source.path), plan.target_dir.joined(name)};
        step.unpacks = source.archive.has_value();
        if (source.archive) {
            step.top_folder = source.archive->top_folder;
            step.unpacked_bytes = source.archive->bytes;
            step.unpacked_entries = source.archive->entries;
        }
        plan.copies.push_back(std::move(step));
    }
    if (icon_unpacked)
        plan.copies.push_back({CopyStep::Kind::icon, *icon_unpacked, plan.icon_target});

    reporter.progress(progress::planned);
    reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan", "Target application directory: %1")
                     .arg(plan.target_dir.text()));
    reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan", "Desktop launcher: %1")
                     .arg(plan.launcher_path.text()));
    report_earlier_folder(config, plan, reporter);
    if (config.link_command) {
        const Path folder = command_folder();
        plan.command_link = folder.joined(plan.binary_target.final_name());
        reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan", "Command link: %1")
                         .arg(plan.command_link->text()));
        // The link is still made: the user may add the folder later.
        if (!folder_on_path(folder))
            reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                     "%1 is not on PATH: add it to PATH to run %2 by its name.")
                             .arg(folder.text(), plan.command_link->final_name()));
    }

    for (CopyStep &step : plan.copies)
        step.replaces = stands_at(step.destination);
    plan.replaces_launcher = stands_at(plan.launcher_path);
    plan.launcher_to_trash = plan.replaces_launcher && !replaced_in_place(plan.launcher_path, plan.target_dir);
    plan.replaces_command_link = plan.command_link && links_into(*plan.command_link, plan.target_dir);
    return plan;
}

void refuse_conflicts(const GeneratorConfig &config, const DeploymentPlan &plan)
{
    // The listing is made whenever the folder exists, so a file standing in its
    // place, or a folder that cannot be read, ends the run here, before
    // anything is created, whatever overwrite says.
    if (status_of(plan.target_dir) && has_entries(plan.target_dir) && !config.overwrite)
        // The hint names the window's switch; the command line words its own
        // from the kind.
        throw DeployError(
            DeployError::Kind::deployment_folder_not_empty,
            QCoreApplication::translate("launchwright::DeploymentPlan", "Target directory is not empty: %1")
                .arg(plan.target_dir.text()),
            QCoreApplication::translate("launchwright::DeploymentPlan", "Enable overwrite to replace matching files."));
    // Inside a support folder the executable arrives with its folder, which
    // replaces whatever was there.
    for (const CopyStep &step : plan.copies) {
        if (step.kind == CopyStep::Kind::program)
            refuse_non_file(step.destination,
                            QT_TRANSLATE_NOOP("launchwright::DeploymentPlan", "Cannot copy the binary over %1: %2"));
        else if (step.kind == CopyStep::Kind::icon)
            refuse_non_file(step.destination,
                            QT_TRANSLATE_NOOP("launchwright::DeploymentPlan", "Cannot copy the icon over %1: %2"));
    }
    for (const CopyStep &step : plan.copies) {
        if (step.kind == CopyStep::Kind::support_folder &&
            (same_or_inside(step.source, plan.target_dir) || same_or_inside(plan.target_dir, step.source)))
            throw DeployError(
                QCoreApplication::translate("launchwright::DeploymentPlan",
                                            "Support folders must be outside the deployment directory: %1")
                    .arg(step.source.text()));
    }
    check_deployment_folder(plan);
    check_name_clashes(config, plan);
    check_binary_stays_inside(plan);
    check_launcher_path(plan.launcher_path);
    check_recorded_launcher(config, plan);
    check_command_link(plan);
}

void check_and_plan(const GeneratorConfig &config, const Reporter &reporter, PlanUse use,
                    std::optional<DeploymentPlan> &plan)
{
    plan = plan_deployment(config, reporter);
    take_run_lock(*plan, use);
    refuse_conflicts(config, *plan);
    check_launcher_before_run(config, *plan, reporter);
    // What the run's first writes would meet, refused before any of them.
    check_writable(*plan);
    // Every check the run makes on an archive's listing was made; what the
    // listing cannot show is said, so a passed dry run promises no more.
    if (use == PlanUse::dry_run) {
        for (const CopyStep &step : plan->copies) {
            if (step.unpacks)
                reporter.log(QCoreApplication::translate("launchwright::DeploymentPlan",
                                                         "Only the listing of %1 was read: damage in its content "
                                                         "shows only when it is unpacked.")
                                 .arg(step.source.text()));
        }
    }
}

DeploymentPlan check_and_plan(const GeneratorConfig &config, const Reporter &reporter, PlanUse use)
{
    std::optional<DeploymentPlan> plan;
    check_and_plan(config, reporter, use, plan);
    return std::move(*plan);
}

void take_run_lock(DeploymentPlan &plan, PlanUse use)
{
    // From here on the checks look at what another run for this application
    // would change, so that run must not be under way.
    if (use == PlanUse::deploy)
        plan.run_lock = std::make_shared<const RunLock>(lock_run(plan.app_folder_name));
    else if (use == PlanUse::dry_run)
        check_run_unlocked(plan.app_folder_name);
}

void check_launcher_before_run(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter)
{
    // A launcher the validator refuses fails here, before anything is made,
    // rather than after everything was copied.
    check_launcher_text(launcher_text(config.entry, plan.binary_target, plan.icon_target), plan.launcher_path,
                        reporter);
}

} // namespace launchwright
