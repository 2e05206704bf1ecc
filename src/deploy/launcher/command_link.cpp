/*
 * Puts a symbolic link to a deployed program among the user's commands and recognises it again
 * purely by where it points. links_into is the test of ownership behind the lookups, the
 * replacement and the cleanup. make_command_link builds the link under a random hidden name and
 * then renames it, so the visible name is never missing or half made. A run that ends between
 * those two steps leaves the hidden link, which remove_leftover_links finds by the same prefix.
 */
#include "deploy/launcher/command_link.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"
#include "deploy/system/process.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace launchwright {

namespace {

// The hidden name the new link has until it is whole; never a command
// anybody types.
const QByteArray temporary_prefix = QByteArrayLiteral(".launchwright-link-");

// 64 random bits take at most 13 characters in base 36. A clash is unlikely but possible, and the
// loop in make_command_link draws again.
QByteArray temporary_link_name()
{
    return temporary_prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

Path command_folder()
{
    // An empty HOME stands for "/" where a path begins with "~", but
    // /.local/bin is no user's folder of commands.
    if (qEnvironmentVariableIsSet("HOME") && qEnvironmentVariableIsEmpty("HOME"))
        throw DeployError(QCoreApplication::translate("launchwright::CommandLink",
                                                      "HOME is empty, so there is no home folder for the command."));
    const Path home = home_directory();
    if (!home.is_absolute() || home.components().isEmpty())
        throw DeployError(QCoreApplication::translate("launchwright::CommandLink",
                                                      "The home folder \"%1\" cannot hold the command: it must be an "
                                                      "absolute path other than \"/\".")
                              .arg(home.text()));
    return home.joined(QStringLiteral(".local/bin"));
}

bool links_into(const Path &link, const Path &folder)
{
    const QByteArray native = link.native();
    struct stat st = {};
    // The link itself is examined and its target never opened, so a link whose program has been
    // deleted still counts.
    if (status_at(AT_FDCWD, native.constData(), st, false) != 0 || !S_ISLNK(st.st_mode))
        return false;
    std::string target;
    if (read_link_at(AT_FDCWD, native.constData(), target, static_cast<std::size_t>(st.st_size)) != 0)
        return false;
    const QString text = QFile::decodeName(QByteArray::fromStdString(target));
    // The run writes the program's absolute path as it is; a ".." would let
    // a link that only looks as if it led into the folder pass.
    if (!text.startsWith(u'/'))
        return false;
    const Path path(text);
    // With the folder /opt/app, a target of /opt/app/bin/run passes, while /opt/app itself and
    // /opt/app/../x do not.
    return path != folder && !path.components().contains(QStringLiteral("..")) && is_same_or_inside(path, folder);
}

std::optional<Path> linked_command(const DeployedApplication &application)
{
    Path link;
    try {
        link = command_folder().joined(application.program.final_name());
    } catch (const DeployError &) {
        // No usable home folder means no link to report, so the error ends here as an empty
        // answer.
        return std::nullopt;
    }
    if (!links_into(link, application.deployment_folder))
        return std::nullopt;
    return link;
}

std::optional<Path> command_in_the_way(const QString &name, const Path &deployment_folder)
{
    // The deployment's own link is passed over rather than ending the search, so another program
    // of that name further along is still reported.
    for (Path &found : find_programs(name)) {
        if (!links_into(found, deployment_folder))
            return std::move(found);
    }
    return std::nullopt;
}

bool folder_on_path(const Path &folder)
{
    struct stat wanted = {};
    const bool exists = status_at(AT_FDCWD, folder.native().constData(), wanted, true) == 0;
    for (const QByteArray &entry : qgetenv("PATH").split(':')) {
        // Empty and relative entries depend on the working directory, so they cannot stand for a
        // fixed folder.
        if (!entry.startsWith('/'))
            continue;
        // The text is compared first because a folder that does not exist yet can only match that
        // way; the comparison by status needs both folders to exist.
        if (Path(QFile::decodeName(entry)) == folder)
            return true;
        struct stat st = {};
        if (exists && status_at(AT_FDCWD, entry.constData(), st, true) == 0 && same_file(st, wanted))
            return true;
    }
    return false;
}

void make_command_link(const Path &link, const Path &program, const Path &deployment_folder, bool replace_own)
{
    const Path folder = link.parent();
    make_directories(folder, 0755);
    // The new link and the rename concern this one folder, even if its path
    // is swapped meanwhile.
    UniqueFd folder_fd;
    // O_PATH is enough for a descriptor that only serves as the base of the calls below, and it
    // needs no read permission on the folder.
    if (const int error = open_at(AT_FDCWD, folder.native().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, folder_fd))
        throw_system_error(error, link.text());
    const QByteArray target = program.native();
    QByteArray temporary;
    for (;;) {
        temporary = temporary_link_name();
        const int error = make_link_at(target.constData(), folder_fd.get(), temporary.constData());
        if (error == 0)
            break;
        if (error != EEXIST)
            throw_system_error(error, link.text());
    }
    const QByteArray name = QFile::encodeName(link.final_name());
    // The plan found the deployment's own link there: it is replaced only
    // while it still is one. Anything else keeps its place.
    const int error =
        replace_own && links_into(link, deployment_folder)
            ? rename_at(folder_fd.get(), temporary.constData(), folder_fd.get(), name.constData())
            : rename_no_replace_at(folder_fd.get(), temporary.constData(), folder_fd.get(), name.constData());
    // Past this point the rename has failed. The hidden link is taken away before anything is
    // thrown, and the result of that removal is dropped so that the rename's own error is the one
    // reported.
    if (error == 0)
        return;
    (void)remove_at(folder_fd.get(), temporary.constData(), 0);
    if (error == EEXIST)
        throw DeployError(QCoreApplication::translate("launchwright::CommandLink",
                                                      "%1 appeared while the command was linked; it was left as it "
                                                      "is and no link was made.")
                              .arg(link.text()));
    throw_system_error(error, link.text());
}

QStringList remove_leftover_links(const Path &folder, const Path &deployment_folder)
{
    QStringList removed;
    UniqueFd fd;
    if (open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, fd) != 0)
        return removed;
    OpenFolder listing;
    if (list_folder(std::move(fd), listing) != 0)
        return removed;
    for (const FolderEntry &entry : listing.entries) {
        const QByteArray name = QByteArray::fromStdString(entry.name);
        if (!name.startsWith(temporary_prefix))
            continue;
        const Path path = folder.joined(QFile::decodeName(name));
        // The prefix alone does not tell whose link it is: one made by another deployment, perhaps
        // still running, points elsewhere and stays.
        if (links_into(path, deployment_folder) && remove_at(listing.fd.get(), name.constData(), 0) == 0)
            removed << path.text();
    }
    return removed;
}

} // namespace launchwright
