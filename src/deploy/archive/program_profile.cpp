#include "deploy/archive/program_profile.h"

#include "deploy/archive/byte_path.h"
#include "deploy/archive/listing_cache.h"
#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/menu_entry.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>

namespace launchwright {

namespace {

// "tool.sh" and "Tool" both give "tool": how names are compared when a
// program, its folder and its icon are matched.
QString name_key(QString name)
{
    static const QRegularExpression suffix(QStringLiteral("\\.(sh|py|pl|bin|run|exe|x86_64|x86|amd64|appimage)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    name.remove(suffix);
    QString key;
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            key += c.toLower();
    }
    return key;
}

QString stem_of(const QByteArray &name)
{
    const QString text = text_of(name);
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot > 0 ? text.left(dot) : text;
}

bool is_program_file(const ProgramEntry &entry)
{
    if (entry.kind != ProgramEntry::Kind::file || (entry.mode & 0111) == 0)
        return false;
    // Shared libraries carry execute bits too, and are no program to start.
    const QByteArray name = final_part(entry.path);
    if (name.endsWith(".so") || name.contains(".so."))
        return false;
    return entry.head.startsWith("\x7f"
                                 "ELF") ||
           entry.head.startsWith("#!");
}

// The program an Exec value starts, from its arguments: the first one
// (after "env" and its settings).
QString exec_program(const QStringList &words)
{
    qsizetype k = 0;
    if (k < words.size() && (words.at(k) == u"env" || words.at(k).endsWith(u"/env"))) {
        for (++k; k < words.size() && (words.at(k).contains(u'=') || words.at(k).startsWith(u'-')); ++k) {
        }
    }
    return k < words.size() ? words.at(k) : QString();
}

// The path inside the download with "." and ".." worked out; empty when it
// climbs out.
QString inside(const QString &base, const QString &relative)
{
    QStringList parts = base.isEmpty() ? QStringList() : base.split(u'/');
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    return parts.join(u'/');
}

// The size an icon's path says it has ("…/256x256/apps/tool.png"), 0 when
// none.
int icon_size(const QByteArray &path)
{
    static const QRegularExpression size(QStringLiteral("(^|/)(\\d+)x\\d+(@\\d+)?/"));
    const QRegularExpressionMatch match = size.match(text_of(path));
    return match.hasMatch() ? match.captured(2).toInt() : 0;
}

struct Desktop final {
    QString path;
    DesktopEntry entry;
};

std::optional<Desktop> bundled_entry(const ProgramListing &listing, const QByteArray &base)
{
    std::optional<Desktop> best;
    int best_rank = 99;
    for (const ProgramEntry &entry : listing.entries) {
        if (entry.content.isEmpty() || !entry.path.endsWith(".desktop") || !entry.path.startsWith(base))
            continue;
        const QByteArray relative = entry.path.mid(base.size());
        const int depth = int(relative.count('/'));
        const int rank = depth == 0                                                 ? 0
                         : depth == 2 && relative.startsWith("share/applications/") ? 1
                         : depth == 1                                               ? 2
                                                                                    : 99;
        if (rank >= best_rank)
            continue;
        DesktopEntry desktop = parse_desktop_entry(entry.content, text_of(entry.path), EntryReading::lenient);
        const QString type = desktop.keys.value(QStringLiteral("Type"));
        if (desktop.keys.isEmpty() || (!type.isEmpty() && type != u"Application"))
            continue;
        best = Desktop{text_of(entry.path), std::move(desktop)};
        best_rank = rank;
    }
    return best;
}

} // namespace

bool wanted_for_profile(const QByteArray &path, std::uint64_t size)
{
    if (!path.endsWith(".desktop") || size == 0)
        return false;
    const qsizetype depth = path.count('/');
    return depth <= 2 || (depth <= 3 && path.contains("share/applications/"));
}

namespace {

// The words of a name before its first version or platform part.
QStringList readable_words(const QString &name)
{
    static const QSet<QString> platform_words{
        QStringLiteral("linux"),   QStringLiteral("x64"),    QStringLiteral("x86"),     QStringLiteral("x86_64"),
        QStringLiteral("amd64"),   QStringLiteral("arm64"),  QStringLiteral("aarch64"), QStringLiteral("i386"),
        QStringLiteral("i686"),    QStringLiteral("64bit"),  QStringLiteral("32bit"),   QStringLiteral("portable"),
        QStringLiteral("release"), QStringLiteral("stable"), QStringLiteral("gtk"),     QStringLiteral("glibc"),
        QStringLiteral("static"),  QStringLiteral("bin"),    QStringLiteral("linux64"), QStringLiteral("linux32")};
    static const QRegularExpression version(QStringLiteral("^v?\\d"), QRegularExpression::CaseInsensitiveOption);
    QStringList kept;
    for (const QString &word : name.split(QRegularExpression(QStringLiteral("[-_ .+]")), Qt::SkipEmptyParts)) {
        if (version.match(word).hasMatch() || platform_words.contains(word.toLower()))
            break;
        kept << word;
    }
    return kept;
}

} // namespace

QString readable_program_name(const QString &name)
{
    const QStringList kept = readable_words(name);
    return kept.isEmpty() ? name : kept.join(u' ');
}

bool is_program_download(const Path &path)
{
    const auto status = status_of(path);
    if (!status)
        return false;
    return S_ISDIR(status->st_mode) || (S_ISREG(status->st_mode) && opens_as_archive(path));
}

ProgramProfile profile_of_listing(const ProgramListing &listing, const Path &download, bool is_archive,
                                  const QString &program)
{
    ProgramProfile profile;
    profile.is_archive = is_archive;
    profile.total_size = listing.total_size;

    // One top folder holds everything when every path starts with the same
    // name and that name is a folder.
    QByteArray top;
    bool one_top = is_archive && !listing.entries.empty();
    for (const ProgramEntry &entry : listing.entries) {
        const qsizetype slash = entry.path.indexOf('/');
        const QByteArray first = slash < 0 ? entry.path : entry.path.left(slash);
        if (slash < 0 && entry.kind != ProgramEntry::Kind::folder)
            one_top = false;
        if (top.isNull())
            top = first;
        else if (first != top)
            one_top = false;
    }
    const QByteArray base = one_top ? top + '/' : QByteArray();
    if (one_top)
        profile.top_folder = text_of(top);
    profile.folder_name = one_top ? profile.top_folder : is_archive ? archive_stem(download) : download.final_name();

    std::vector<const ProgramEntry *> programs;
    for (const ProgramEntry &entry : listing.entries) {
        if (is_program_file(entry)) {
            programs.push_back(&entry);
            profile.programs << text_of(entry.path);
        }
    }

    QString icon_name;
    const std::optional<Desktop> desktop = bundled_entry(listing, base);
    QString exec_name;
    QString exec_path;
    if (desktop) {
        const auto &values = desktop->entry.keys;
        profile.desktop_entry = desktop->path;
        profile.entry = menu_entry_of(desktop->entry);
        icon_name = values.value(QStringLiteral("Icon"));
        const QStringList words = exec_arguments(values.value(QStringLiteral("Exec")));
        const QString exec = exec_program(words);
        if (exec.contains(u'/') && !exec.startsWith(u'/'))
            exec_path = inside(text_of(folder_part(desktop->path.toUtf8())), exec);
        exec_name = exec.mid(exec.lastIndexOf(u'/') + 1);
    }

    const QString readable = readable_program_name(one_top      ? profile.top_folder
                                                   : is_archive ? archive_stem(download)
                                                                : download.final_name());
    if (profile.entry.name.isEmpty())
        profile.entry.name = readable;

    // The entry's Exec names the program; its path inside the download
    // first, then its name, taking the one nearest the top.
    const ProgramEntry *chosen = nullptr;
    for (const ProgramEntry *one : programs) {
        if (!program.isEmpty() && text_of(one->path) == program)
            chosen = one;
    }
    if (!chosen && !exec_name.isEmpty()) {
        for (const ProgramEntry *one : programs) {
            if (!exec_path.isEmpty() && text_of(one->path) == exec_path) {
                chosen = one;
                break;
            }
            if (text_of(final_part(one->path)) == exec_name &&
                (!chosen || one->path.count('/') < chosen->path.count('/')))
                chosen = one;
        }
    }
    if (!chosen) {
        std::vector<const ProgramEntry *> matching;
        const QSet<QString> keys{name_key(readable), name_key(profile.entry.name)};
        for (const ProgramEntry *one : programs) {
            if (keys.contains(name_key(text_of(final_part(one->path)))))
                matching.push_back(one);
        }
        if (matching.size() == 1)
            chosen = matching.front();
        else if (matching.empty() && programs.size() == 1)
            chosen = programs.front();
        else
            for (const ProgramEntry *one : matching.empty() ? programs : matching)
                profile.candidates << text_of(one->path);
    }
    if (chosen) {
        profile.binary = text_of(chosen->path);
        // A folder named only for its kind ("bin", "linux-x64") says less
        // than the program in it.
        if (!desktop && readable_words(readable).isEmpty())
            profile.entry.name = readable_program_name(stem_of(final_part(chosen->path)));
    }

    // The icon: the entry's Icon= by path or by name, else one named like
    // the program or the folder. Scalable first, then the largest.
    QSet<QString> icon_keys;
    QString icon_path;
    if (!icon_name.isEmpty()) {
        if (icon_name.contains(u'/') && !icon_name.startsWith(u'/'))
            icon_path = inside(text_of(folder_part(desktop->path.toUtf8())), icon_name);
        QString bare = icon_name.mid(icon_name.lastIndexOf(u'/') + 1);
        static const QRegularExpression image_suffix(QStringLiteral("\\.(png|svg|xpm)$"),
                                                     QRegularExpression::CaseInsensitiveOption);
        bare.remove(image_suffix);
        icon_keys << bare.toLower();
    }
    if (chosen)
        icon_keys << stem_of(final_part(chosen->path)).toLower();
    QSet<QString> loose_keys{name_key(readable), name_key(profile.entry.name)};
    const ProgramEntry *icon = nullptr;
    int icon_score = -1;
    for (const ProgramEntry &entry : listing.entries) {
        if (entry.kind != ProgramEntry::Kind::file)
            continue;
        const QString path = text_of(entry.path);
        const QString suffix = path.mid(path.lastIndexOf(u'.') + 1).toLower();
        if (suffix != u"png" && suffix != u"svg" && suffix != u"xpm")
            continue;
        const QString stem = stem_of(final_part(entry.path)).toLower();
        const bool by_path = !icon_path.isEmpty() && path == icon_path;
        if (!by_path && !icon_keys.contains(stem) && !loose_keys.contains(name_key(stem)))
            continue;
        const bool beside = chosen && folder_part(entry.path) == folder_part(chosen->path);
        const bool themed = entry.path.contains("hicolor/") || entry.path.contains("pixmaps/") ||
                            entry.path.contains("icons/") || folder_part(entry.path) + '/' == base ||
                            (base.isEmpty() && !entry.path.contains('/'));
        if (!by_path && !beside && !themed)
            continue;
        if (entry.size > ICON_SIZE_LIMIT) {
            if (profile.icon_problem.isEmpty())
                profile.icon_problem = QCoreApplication::translate("launchwright::ProgramProfile",
                                                                   "The icon %1 is larger than 1 MiB; it was not "
                                                                   "taken.")
                                           .arg(path);
            continue;
        }
        const int kind = suffix == u"svg" ? 3 : suffix == u"png" ? 2 : 1;
        const int size = suffix == u"png" ? std::min(icon_size(entry.path), 4096) : 0;
        const int score = (by_path ? 1 << 24 : 0) + (icon_keys.contains(stem) ? 1 << 23 : 0) + kind * (1 << 20) +
                          size * 16 + std::min<int>(int(entry.size >> 10), 15);
        if (score > icon_score) {
            icon = &entry;
            icon_score = score;
        }
    }
    if (icon)
        profile.icon = text_of(icon->path);
    return profile;
}

ProgramListing list_program_folder(const Path &folder, const std::stop_token &stop)
{
    ProgramListing listing;
    QElapsedTimer clock;
    clock.start();
    // As an archive's listing keeps them: at most 16 whole contents, and
    // names that cannot fill the memory.
    std::size_t contents = 0;
    qsizetype name_bytes = 0;
    struct Pending {
        UniqueFd fd;
        QByteArray path;
        int depth;
    };
    UniqueFd root;
    if (const int error = open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, root))
        throw_system_error(error, folder.text());
    std::vector<Pending> pending;
    pending.push_back({std::move(root), QByteArray(), 0});
    while (!pending.empty()) {
        Pending here = std::move(pending.back());
        pending.pop_back();
        OpenFolder open;
        if (const int error = list_folder(std::move(here.fd), open))
            throw_system_error(error, folder.joined(text_of(here.path)).text());
        for (const FolderEntry &item : open.entries) {
            if (listing.entries.size() >= FOLDER_ENTRY_LIMIT)
                throw DeployError(QCoreApplication::translate("launchwright::ProgramProfile",
                                                              "The folder %1 holds more than %n entries.", nullptr,
                                                              int(FOLDER_ENTRY_LIMIT))
                                      .arg(folder.text()));
            stop_point(stop);
            if (clock.elapsed() > LISTING_SECONDS_LIMIT * 1000)
                throw DeployError(QCoreApplication::translate("launchwright::ProgramProfile",
                                                              "Reading the folder %1 takes longer than %n seconds.",
                                                              nullptr, LISTING_SECONDS_LIMIT)
                                      .arg(folder.text()));
            const QByteArray name = QByteArray::fromStdString(item.name);
            ProgramEntry entry;
            entry.path = here.path.isEmpty() ? name : here.path + '/' + name;
            name_bytes += entry.path.size();
            if (name_bytes > qsizetype(64) << 20)
                throw DeployError(QCoreApplication::translate("launchwright::ProgramProfile",
                                                              "The names in the folder %1 take more than 64 MiB.")
                                      .arg(folder.text()));
            struct stat status = {};
            if (status_at(open.fd.get(), item.name.c_str(), status, false) != 0)
                continue;
            entry.mode = status.st_mode & 07777;
            if (S_ISDIR(status.st_mode)) {
                entry.kind = ProgramEntry::Kind::folder;
                UniqueFd sub;
                if (here.depth + 1 < FOLDER_DEPTH_LIMIT &&
                    open_at(open.fd.get(), item.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, sub) ==
                        0)
                    pending.push_back({std::move(sub), entry.path, here.depth + 1});
            } else if (S_ISLNK(status.st_mode)) {
                entry.kind = ProgramEntry::Kind::link;
            } else if (S_ISREG(status.st_mode)) {
                entry.kind = ProgramEntry::Kind::file;
                entry.size = static_cast<std::uint64_t>(status.st_size);
                listing.total_size += entry.size;
                const bool whole = contents < 16 && wanted_for_profile(entry.path, entry.size) &&
                                   entry.size <= std::uint64_t(ENTRY_CONTENT_LIMIT);
                if (whole || (entry.mode & 0111) != 0) {
                    UniqueFd file;
                    if (open_at(open.fd.get(), item.name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, file) == 0) {
                        QByteArray bytes(whole ? qsizetype(entry.size) : ENTRY_HEAD_SIZE, '\0');
                        std::size_t got = 0;
                        if (read_some_at(file.get(), bytes.data(), std::size_t(bytes.size()), 0, got) == 0) {
                            bytes.resize(qsizetype(got));
                            if (whole) {
                                entry.content = bytes;
                                ++contents;
                            }
                            entry.head = bytes.left(ENTRY_HEAD_SIZE);
                        }
                    }
                }
            } else {
                entry.kind = ProgramEntry::Kind::other;
            }
            listing.entries.push_back(std::move(entry));
        }
    }
    return listing;
}

ProgramProfile read_program_profile(const Path &path, const QString &program, const std::stop_token &stop,
                                    const ListingProgress &progress)
{
    const auto status = status_of(path);
    if (status && S_ISDIR(status->st_mode))
        return profile_of_listing(list_program_folder(path, stop), path, false, program);
    // A second reading of the same archive (the user's choice among its
    // programs) takes the listing the first one kept.
    if (std::optional<ProgramListing> listing = kept_listing(path))
        return profile_of_listing(*listing, path, true, program);
    if (!status)
        return profile_of_listing(list_archive(path, wanted_for_profile, stop, progress), path, true, program);
    ProgramListing listing = list_archive(path, wanted_for_profile, stop, progress);
    keep_listing(path, *status, listing);
    return profile_of_listing(listing, path, true, program);
}

} // namespace launchwright
