#include "deploy/appimage/appimage_profile.h"

#include "deploy/launcher/menu_entry.h"

#include "deploy/appimage/elf_extent.h"
#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"
#include "deploy/system/replacement_file.h"
#include "deploy/system/text.h"
#include "deploy/system/xdg_folders.h"

#if LAUNCHWRIGHT_APPIMAGE
#include "deploy/appimage/squashfs_image.h"
#endif

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace launchwright {

namespace {

// The desktop entry and the icon are small files; a larger one is not read,
// so a crafted image cannot make the program hold much in memory.
constexpr std::uint64_t ENTRY_LIMIT = 1u << 20;

struct OpenFile final {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// The file open for reading when it is a regular file. O_NONBLOCK keeps a
// named pipe picked by mistake from blocking the open.
std::optional<OpenFile> open_regular(const Path &file)
{
    UniqueFd fd;
    struct stat status = {};
    if (open_at(AT_FDCWD, file.native().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, fd) != 0 ||
        status_of_fd(fd.get(), status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return OpenFile{std::move(fd), static_cast<std::uint64_t>(status.st_size)};
}

#if LAUNCHWRIGHT_APPIMAGE

QString text_of(const std::string &name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The icon's kind from its first bytes, for .DirIcon, whose name says none.
QString sniffed_suffix(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("/* XPM */"))
        return QStringLiteral("xpm");
    if (bytes.left(4096).contains("<svg"))
        return QStringLiteral("svg");
    return QString();
}

void read_icon(SquashfsImage &image, const QString &icon_name, AppImageProfile &profile)
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm")};
    std::vector<std::pair<QString, QString>> candidates; // name in the image, suffix (empty: sniff)
    // The entry names its icon without a folder; a name with a slash would
    // reach past the top folder, so only .DirIcon is tried then.
    if (!icon_name.isEmpty() && !icon_name.contains(u'/')) {
        for (const QString &suffix : suffixes) {
            if (icon_name.endsWith(u'.' + suffix, Qt::CaseInsensitive))
                candidates.emplace_back(icon_name, suffix);
        }
        for (const QString &suffix : suffixes)
            candidates.emplace_back(icon_name + u'.' + suffix, suffix);
    }
    candidates.emplace_back(QStringLiteral(".DirIcon"), QString());

    QStringList problems;
    for (const auto &[name, suffix] : candidates) {
        const SquashfsImage::FileRead read = image.read_file(name.toStdString(), ENTRY_LIMIT);
        switch (read.outcome) {
        case SquashfsImage::Outcome::Found: {
            const QString kind = suffix.isEmpty() ? sniffed_suffix(read.bytes) : suffix;
            if (kind.isEmpty()) {
                problems << QCoreApplication::translate("launchwright::AppImageProfile",
                                                        "%1 is no PNG, SVG or XPM image")
                                .arg(name);
                continue;
            }
            profile.icon = read.bytes;
            profile.icon_suffix = kind;
            return;
        }
        case SquashfsImage::Outcome::TooLarge:
            problems
                << QCoreApplication::translate("launchwright::AppImageProfile", "%1 is larger than 1 MiB").arg(name);
            break;
        case SquashfsImage::Outcome::LeavesImage:
            problems << QCoreApplication::translate("launchwright::AppImageProfile",
                                                    "%1 is a link that leads out of the image")
                            .arg(name);
            break;
        case SquashfsImage::Outcome::Missing:
            break;
        }
    }
    if (problems.isEmpty())
        problems << (icon_name.isEmpty() ? QCoreApplication::translate("launchwright::AppImageProfile",
                                                                       "the desktop entry names no icon")
                                         : QCoreApplication::translate("launchwright::AppImageProfile",
                                                                       "the icon %1 is not in the image")
                                               .arg(icon_name));
    profile.icon_problem = problems.join(QStringLiteral("; "));
}

AppImageProfile read_profile(const OpenFile &file)
{
    SquashfsImage image(file.fd.get(), elf_extent(file.fd.get(), file.size), file.size);
    std::vector<std::string> entries;
    for (std::string &name : image.top_names()) {
        if (name.size() > 8 && name.ends_with(".desktop"))
            entries.push_back(std::move(name));
    }
    if (entries.empty())
        throw DeployError(
            QCoreApplication::translate("launchwright::AppImageProfile", "its top folder holds no desktop entry"));
    if (entries.size() > 1) {
        QStringList names;
        for (const std::string &name : entries)
            names << text_of(name);
        throw DeployError(QCoreApplication::translate("launchwright::AppImageProfile",
                                                      "its top folder holds %1 desktop entries, not one: %2")
                              .arg(names.size())
                              .arg(names.join(QStringLiteral(", "))));
    }
    const QString entry_name = text_of(entries.front());
    const SquashfsImage::FileRead entry = image.read_file(entries.front(), ENTRY_LIMIT);
    switch (entry.outcome) {
    case SquashfsImage::Outcome::Found:
        break;
    case SquashfsImage::Outcome::TooLarge:
        throw DeployError(
            QCoreApplication::translate("launchwright::AppImageProfile", "its desktop entry %1 is larger than 1 MiB")
                .arg(entry_name));
    case SquashfsImage::Outcome::LeavesImage:
        throw DeployError(QCoreApplication::translate("launchwright::AppImageProfile",
                                                      "its desktop entry %1 is a link that leads out of the image")
                              .arg(entry_name));
    case SquashfsImage::Outcome::Missing:
        throw DeployError(
            QCoreApplication::translate("launchwright::AppImageProfile", "its desktop entry %1 is not a file")
                .arg(entry_name));
    }
    const DesktopEntry desktop = parse_desktop_entry(entry.bytes, entry_name, EntryReading::lenient);
    const QHash<QString, QString> &values = desktop.keys;
    if (values.isEmpty())
        throw DeployError(
            QCoreApplication::translate("launchwright::AppImageProfile", "%1 has no [Desktop Entry] group")
                .arg(entry_name));

    AppImageProfile profile;
    profile.entry = menu_entry_of(desktop);
    read_icon(image, values.value(QStringLiteral("Icon")), profile);
    return profile;
}

#endif

} // namespace

bool appimage_reading_available()
{
    return LAUNCHWRIGHT_APPIMAGE != 0;
}

std::optional<AppImageProfile> read_appimage_profile(const Path &file)
{
    const std::optional<OpenFile> open = open_regular(file);
    unsigned char ident[ELF_IDENT_SIZE] = {};
    std::size_t got = 0;
    if (!open || open->size < ELF_IDENT_SIZE || read_some_at(open->fd.get(), ident, sizeof ident, 0, got) != 0 ||
        got != ELF_IDENT_SIZE || !has_appimage_type2_mark(ident) || !appimage_reading_available())
        return std::nullopt;
#if LAUNCHWRIGHT_APPIMAGE
    try {
        return read_profile(*open);
    } catch (const DeployError &error) {
        throw DeployError(
            QCoreApplication::translate("launchwright::AppImageProfile", "Cannot read the AppImage %1: %2.")
                .arg(file.text(), error.message()));
    }
#else
    return std::nullopt;
#endif
}

Path appimage_icon_cache_path(const AppImageProfile &profile)
{
    // Named from the icon alone: the same icon gets the same file, and an
    // AppImage of gigabytes is not read through to name a small picture.
    const QByteArray hash = QCryptographicHash::hash(profile.icon, QCryptographicHash::Sha256).toHex();
    return user_cache_folder()
        .joined(QStringLiteral("launchwright"))
        .joined(QString::fromLatin1(hash) + u'.' + profile.icon_suffix);
}

Path cache_appimage_icon(const AppImageProfile &profile)
{
    const Path icon = appimage_icon_cache_path(profile);
    const Path folder = icon.parent();
    const auto refuse = [&folder](const QString &reason) {
        throw DeployError(
            QCoreApplication::translate("launchwright::AppImageProfile", "Cannot store the AppImage's icon in %1: %2.")
                .arg(folder.text(), reason));
    };
    try {
        make_directories(folder);
    } catch (const DeployError &error) {
        // mkdir's "File exists" does not say which part of the path is in
        // the way: name the file that stands where a folder should be.
        Path prefix(folder.root());
        for (const QString &name : folder.components()) {
            prefix = prefix.joined(name);
            struct stat status = {};
            if (status_at(AT_FDCWD, prefix.native().constData(), status, true) == 0 && !S_ISDIR(status.st_mode))
                refuse(QCoreApplication::translate("launchwright::AppImageProfile", "%1 is not a folder")
                           .arg(prefix.text()));
        }
        refuse(error.message());
    }
    // A file written beside the final name and renamed over it: a reader
    // never sees half an icon, and a link standing at that name is replaced,
    // not written through (QSaveFile would write to the link's target).
    try {
        ReplacementFile out(icon, 0644);
        if (const int error = write_all(out.fd(), profile.icon))
            throw_system_error(error, icon.text());
        out.commit();
    } catch (const DeployError &error) {
        refuse(error.message());
    }
    return icon;
}

} // namespace launchwright
