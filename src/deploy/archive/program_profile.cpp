#include "deploy/archive/program_profile.h"

#include "deploy/appimage/elf_needed.h"
#include "deploy/archive/byte_path.h"
#include "deploy/archive/download_rules.h"
#include "deploy/archive/listing_cache.h"
#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/menu_entry.h"
#include "deploy/launcher/naming.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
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
    if (is_library_name(entry.path))
        return false;
    return entry.head.startsWith("\x7f"
                                 "ELF") ||
           entry.head.startsWith("#!");
}

// The first program a shell command runs: of its simple commands the first
// that is not a "cd", an "export" or a setting, past "exec", "env" and
// "nohup", with command substitutions left out.
QString shell_program(QString command)
{
    static const QRegularExpression substitution(QStringLiteral("\\$\\([^)]*\\)|`[^`]*`"));
    static const QRegularExpression commands(QStringLiteral("[;&|\\n]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression setting(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    command.remove(substitution);
    command.remove(u'"');
    command.remove(u'\'');
    for (const QString &simple : command.split(commands, Qt::SkipEmptyParts)) {
        const QStringList words = simple.split(blanks, Qt::SkipEmptyParts);
        for (const QString &word : words) {
            if (word == u"cd" || word == u"export" || word == u"set" || word == u"." || word == u"source")
                break;
            if (word == u"exec" || word == u"env" || word == u"nohup" || word.startsWith(u'-') ||
                setting.match(word).hasMatch())
                continue;
            // "$HOME/Apps/tool/tool" is found by its tail.
            if (word.startsWith(u'$') || word.startsWith(u'~')) {
                const qsizetype slash = word.indexOf(u'/');
                if (slash < 0)
                    break;
                return word.mid(slash);
            }
            return word;
        }
    }
    return QString();
}

// The program an Exec value starts: its first argument, after "env" and its
// settings; for a shell wrapper ("sh -c '...'"), the program its command
// runs, or the script it is given.
QString exec_program(const QStringList &words)
{
    const auto name_of = [](const QString &word) { return word.mid(word.lastIndexOf(u'/') + 1); };
    qsizetype k = 0;
    if (k < words.size() && name_of(words.at(k)) == u"env") {
        for (++k; k < words.size() && (words.at(k).contains(u'=') || words.at(k).startsWith(u'-')); ++k) {
        }
    }
    if (k >= words.size())
        return QString();
    static const QSet<QString> shells{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"),
                                      QStringLiteral("zsh")};
    if (shells.contains(name_of(words.at(k)))) {
        for (qsizetype j = k + 1; j < words.size(); ++j) {
            if (words.at(j) == u"-c")
                return j + 1 < words.size() ? shell_program(words.at(j + 1)) : QString();
            if (!words.at(j).startsWith(u'-'))
                return words.at(j);
        }
    }
    return words.at(k);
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

// How many of the two paths' last parts are the same: "/usr/bin/tool" and
// "usr/bin/tool" share 3, "/opt/tool/tool" and "Tool-2/tool" 1.
int shared_tail(const QString &one, const QString &other)
{
    const QStringList a = one.split(u'/', Qt::SkipEmptyParts);
    const QStringList b = other.split(u'/', Qt::SkipEmptyParts);
    int shared = 0;
    while (shared < a.size() && shared < b.size() && a.at(a.size() - 1 - shared) == b.at(b.size() - 1 - shared))
        ++shared;
    return shared;
}

// The size of a picture: a PNG's width from its header, else the size its
// path says ("…/256x256/apps/tool.png", "default128.png"); 0 when none.
int icon_size(const ProgramEntry &entry)
{
    const QByteArray &head = entry.head;
    if (head.size() >= PNG_HEAD_SIZE && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
        const auto byte = [&head](int at) { return std::uint32_t(static_cast<unsigned char>(head.at(at))); };
        const std::uint32_t width = (byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19);
        return int(std::min<std::uint32_t>(width, 4096));
    }
    static const QRegularExpression folder(QStringLiteral("(^|/)(\\d+)x\\d+(@\\d+)?/"));
    static const QRegularExpression trailing(QStringLiteral("(\\d+)\\.png$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString path = text_of(entry.path);
    QRegularExpressionMatch match = folder.match(path);
    if (match.hasMatch())
        return std::min(match.captured(2).toInt(), 4096);
    match = trailing.match(path);
    return match.hasMatch() ? std::min(match.captured(1).toInt(), 4096) : 0;
}

struct Desktop final {
    QString path;
    DesktopEntry entry;
};

// The download's desktop entries that could be its program's main one,
// nearest the top first: at the top, in share/applications, one level down.
std::vector<Desktop> bundled_entries(const ProgramListing &listing, const QByteArray &base)
{
    std::vector<std::pair<int, Desktop>> found;
    for (const ProgramEntry &entry : listing.entries) {
        if (entry.content.isEmpty() || !entry.path.endsWith(".desktop") || !entry.path.startsWith(base))
            continue;
        const QByteArray relative = entry.path.mid(base.size());
        const int depth = int(relative.count('/'));
        const int rank = depth == 0                                                 ? 0
                         : depth == 2 && relative.startsWith("share/applications/") ? 1
                         : depth == 1                                               ? 2
                                                                                    : 99;
        if (rank == 99)
            continue;
        DesktopEntry desktop = parse_desktop_entry(entry.content, text_of(entry.path), EntryReading::lenient);
        const QString type = desktop.keys.value(QStringLiteral("Type"));
        if (desktop.keys.isEmpty() || (!type.isEmpty() && type != u"Application"))
            continue;
        if (is_settings_entry(desktop.keys, text_of(entry.path)))
            continue;
        found.push_back({rank, Desktop{text_of(entry.path), std::move(desktop)}});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second.path < b.second.path;
    });
    std::vector<Desktop> entries;
    entries.reserve(found.size());
    for (auto &one : found)
        entries.push_back(std::move(one.second));
    return entries;
}

// What a download's manifest says: an npm package's package.json, or an
// IDE's product-info.json, at the download's top.
struct Manifest final {
    QString name;
    QString comment;
    // The programs it names, as paths in the download.
    QStringList programs;
    QString icon;
};

// "@esbuild/linux-x64" names the product esbuild for one platform;
// "left-pad" names itself.
QString package_name(const QString &name)
{
    if (!name.startsWith(u'@'))
        return name;
    const QString scope = name.mid(1).section(u'/', 0, 0);
    const QString bare = name.section(u'/', 1);
    return bare.isEmpty() || is_kind_name(bare) ? scope : bare;
}

Manifest read_manifest(const ProgramListing &listing, const QByteArray &base)
{
    Manifest manifest;
    const QString top = text_of(base.chopped(base.isEmpty() ? 0 : 1));
    for (const ProgramEntry &entry : listing.entries) {
        if (entry.content.isEmpty() || folder_part(entry.path) + (base.isEmpty() ? "" : "/") != base)
            continue;
        const QByteArray name = final_part(entry.path);
        if (name != "package.json" && name != "product-info.json")
            continue;
        const QJsonObject object = QJsonDocument::fromJson(entry.content).object();
        if (object.isEmpty())
            continue;
        if (name == "package.json") {
            if (manifest.name.isEmpty())
                manifest.name = package_name(object.value(QStringLiteral("name")).toString());
            if (manifest.comment.isEmpty())
                manifest.comment = object.value(QStringLiteral("description")).toString();
            const QJsonValue bin = object.value(QStringLiteral("bin"));
            if (bin.isString())
                manifest.programs << inside(top, bin.toString());
            for (const QJsonValue one : bin.toObject())
                manifest.programs << inside(top, one.toString());
        } else {
            manifest.name = object.value(QStringLiteral("name")).toString();
            for (const QJsonValue launch : object.value(QStringLiteral("launch")).toArray())
                manifest.programs << inside(top, launch.toObject().value(QStringLiteral("launcherPath")).toString());
            if (const QString icon = object.value(QStringLiteral("svgIconPath")).toString(); !icon.isEmpty())
                manifest.icon = inside(top, icon);
        }
    }
    manifest.programs.removeAll(QString());
    manifest.programs.removeAll(top);
    return manifest;
}

} // namespace

bool wanted_for_profile(const QByteArray &path, std::uint64_t size)
{
    if (size == 0)
        return false;
    const qsizetype depth = path.count('/');
    // A manifest lies at the top, in the archive's top folder at most.
    if (path.endsWith("package.json") || path.endsWith("product-info.json")) {
        const QByteArray name = final_part(path);
        return depth <= 1 && (name == "package.json" || name == "product-info.json");
    }
    if (!path.endsWith(".desktop"))
        return false;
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

// The name a menu shows for a file's or folder's name: its readable words,
// a single word in lower case capitalised ("firefox" gives "Firefox"); empty
// for a name that says only its kind ("usr", "package").
QString shown_name(const QString &name)
{
    if (name.isEmpty() || is_kind_name(name))
        return QString();
    QString readable = readable_program_name(name);
    if (is_kind_name(readable))
        return QString();
    if (is_lower_case_word(readable))
        readable[0] = readable.at(0).toUpper();
    return readable;
}

// The program an entry's Exec names, among the download's: by its path
// inside the download, else by the longest tail it shares with one ("/usr/bin/tool"
// is "usr/bin/tool", "/opt/tool/tool" is "Tool-2/tool"), the one nearest the
// top among equals.
const ProgramEntry *program_of_exec(const std::vector<const ProgramEntry *> &programs, const QString &exec,
                                    const QString &entry_folder, const QByteArray &base)
{
    if (exec.isEmpty())
        return nullptr;
    if (exec.contains(u'/') && !exec.startsWith(u'/')) {
        for (const QString &from : {entry_folder, text_of(base.chopped(base.isEmpty() ? 0 : 1))}) {
            const QString path = inside(from, exec);
            for (const ProgramEntry *one : programs) {
                if (!path.isEmpty() && text_of(one->path) == path)
                    return one;
            }
        }
    }
    const ProgramEntry *best = nullptr;
    int best_shared = 0;
    for (const ProgramEntry *one : programs) {
        const int shared = shared_tail(exec, text_of(one->path));
        if (shared > best_shared ||
            (shared == best_shared && shared > 0 && best && one->path.count('/') < best->path.count('/'))) {
            best = one;
            best_shared = shared;
        }
    }
    return best;
}

// Where a download keeps its program's own icon, whatever its name: an icon
// theme's applications, pixmaps, a browser's default icon
// ("chrome/icons/default/default128.png"), a file named "icon" or "logo".
bool is_app_icon_place(const QString &path, const QString &stem)
{
    static const QRegularExpression places(
        QStringLiteral("(^|/)(hicolor/[^/]+/apps|pixmaps|icons/default|Icon/[^/]+)/[^/]+$"));
    return places.match(path).hasMatch() || stem == u"icon" || stem == u"logo" || stem == u"appicon" ||
           stem.endsWith(u"-icon") || stem.endsWith(u"_icon");
}

// The icon: the entry's Icon by path or by name, else one named like the
// program or the download, else one in the places a program's icon is kept,
// else one in an "icons" folder or beside the program. Within each, scalable
// first, then the largest. Icons named for a helper are passed over.
QString choose_icon(const ProgramListing &listing, const QByteArray &base, const QString &desktop_path,
                    const QString &icon_name, const QString &manifest_icon, const ProgramEntry *chosen,
                    ProgramProfile &profile)
{
    QStringList icon_paths;
    if (!manifest_icon.isEmpty())
        icon_paths << manifest_icon;
    QSet<QString> icon_keys;
    if (!icon_name.isEmpty()) {
        if (icon_name.contains(u'/') && !icon_name.startsWith(u'/'))
            icon_paths << inside(text_of(folder_part(desktop_path.toUtf8())), icon_name);
        QString bare = icon_name.mid(icon_name.lastIndexOf(u'/') + 1);
        static const QRegularExpression image_suffix(QStringLiteral("\\.(png|svg|xpm)$"),
                                                     QRegularExpression::CaseInsensitiveOption);
        bare.remove(image_suffix);
        icon_keys << bare.toLower();
    }
    QSet<QString> loose_keys{name_key(profile.entry.name), name_key(shown_name(profile.top_folder))};
    if (chosen)
        loose_keys << name_key(stem_of(final_part(chosen->path)));
    loose_keys.remove(QString());
    const ProgramEntry *icon = nullptr;
    std::int64_t icon_score = -1;
    for (const ProgramEntry &entry : listing.entries) {
        if (entry.kind != ProgramEntry::Kind::file)
            continue;
        const QString path = text_of(entry.path);
        const QString suffix = path.mid(path.lastIndexOf(u'.') + 1).toLower();
        if (suffix != u"png" && suffix != u"svg" && suffix != u"xpm")
            continue;
        const QString stem = stem_of(final_part(entry.path)).toLower();
        const QString relative = text_of(entry.path.mid(base.size()));
        const bool beside = chosen && folder_part(entry.path) == folder_part(chosen->path);
        const bool at_top = folder_part(entry.path) + '/' == base || (base.isEmpty() && !entry.path.contains('/'));
        const bool in_icons =
            relative.startsWith(u"icons/") || relative.contains(u"/icons/") || relative.startsWith(u"share/pixmaps/");
        int tier = 0;
        if (icon_paths.contains(path))
            tier = 5;
        else if (icon_keys.contains(stem))
            tier = 4;
        else if (loose_keys.contains(name_key(stem)) && (beside || at_top || in_icons))
            tier = 3;
        else if (is_helper_icon(stem))
            continue;
        else if (is_app_icon_place(relative, stem) && relative.count(u'/') <= 8)
            tier = 2;
        else if ((in_icons && relative.count(u'/') <= 2) || beside)
            tier = 1;
        else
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
        const int size = suffix == u"png" ? icon_size(entry) : 0;
        const std::int64_t score = (std::int64_t(tier) << 40) + (std::int64_t(kind) << 32) +
                                   (std::int64_t(size) << 16) + std::min<std::int64_t>(entry.size >> 10, 0xffff);
        if (score > icon_score) {
            icon = &entry;
            icon_score = score;
        }
    }
    return icon ? text_of(icon->path) : QString();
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
    const QString download_name = is_archive ? archive_stem(download) : download.final_name();

    std::vector<const ProgramEntry *> programs;
    for (const ProgramEntry &entry : listing.entries) {
        if (is_program_file(entry)) {
            programs.push_back(&entry);
            profile.programs << text_of(entry.path);
        }
    }

    // The names the download gives itself, to match programs and entries
    // against: its manifest's, its top folder's, the archive's or folder's.
    const Manifest manifest = read_manifest(listing, base);
    QSet<QString> download_keys;
    for (const QString &name : {manifest.name, shown_name(profile.top_folder), shown_name(download_name)}) {
        if (!name.isEmpty())
            download_keys << name_key(name);
    }
    download_keys.remove(QString());

    // The main entry: of those not hidden, settings or URL handlers, the
    // one named like the download, or whose program it holds; nearest the
    // top among equals. A hidden entry or a URL handler stands in only when
    // there is no other; a settings dialog's never does.
    const std::vector<Desktop> entries = bundled_entries(listing, base);
    const Desktop *desktop = nullptr;
    int desktop_score = -1;
    for (const Desktop &one : entries) {
        const QString exec = exec_program(exec_arguments(one.entry.keys.value(QStringLiteral("Exec"))));
        QString stem = text_of(final_part(one.path.toUtf8()));
        stem.chop(QStringLiteral(".desktop").size());
        const QSet<QString> keys{name_key(stem.section(u'.', -1)), name_key(stem),
                                 name_key(one.entry.keys.value(QStringLiteral("Name"))),
                                 name_key(exec.mid(exec.lastIndexOf(u'/') + 1))};
        int score = (is_stand_in_entry(one.entry.keys) ? 0 : 4) + (keys.intersects(download_keys) ? 2 : 0);
        if (program_of_exec(programs, exec, text_of(folder_part(one.path.toUtf8())), base))
            score += 1;
        if (score > desktop_score) {
            desktop = &one;
            desktop_score = score;
        }
    }

    QString icon_name;
    QString exec;
    if (desktop) {
        const auto &values = desktop->entry.keys;
        profile.desktop_entry = desktop->path;
        profile.entry = menu_entry_of(desktop->entry);
        // The entry's words in the session's language where it has them.
        const QString locale = QLocale().name();
        profile.entry.name = localized_value(profile.entry, QStringLiteral("Name"), profile.entry.name, locale);
        profile.entry.generic_name =
            localized_value(profile.entry, QStringLiteral("GenericName"), profile.entry.generic_name, locale);
        profile.entry.comment =
            localized_value(profile.entry, QStringLiteral("Comment"), profile.entry.comment, locale);
        icon_name = values.value(QStringLiteral("Icon"));
        exec = exec_program(exec_arguments(values.value(QStringLiteral("Exec"))));
    }
    if (profile.entry.name.isEmpty())
        profile.entry.name = manifest.name;
    if (profile.entry.comment.isEmpty())
        profile.entry.comment = manifest.comment;
    if (profile.entry.name.isEmpty())
        profile.entry.name = shown_name(profile.top_folder);
    if (profile.entry.name.isEmpty())
        profile.entry.name = shown_name(download_name);
    if (!profile.entry.name.isEmpty())
        download_keys << name_key(profile.entry.name);

    // The program: the user's choice; else the one the main entry or the
    // manifest names; else of the programs that are no helpers those named
    // like the download, if any, and of those the ones that draw windows, if
    // any: the one left is the program, several left are asked about.
    const ProgramEntry *chosen = nullptr;
    for (const ProgramEntry *one : programs) {
        if (!program.isEmpty() && text_of(one->path) == program)
            chosen = one;
    }
    if (!chosen && desktop)
        chosen = program_of_exec(programs, exec, text_of(folder_part(desktop->path.toUtf8())), base);
    for (const QString &path : manifest.programs) {
        for (const ProgramEntry *one : programs) {
            if (!chosen && text_of(one->path) == path)
                chosen = one;
        }
    }
    if (!chosen) {
        std::vector<const ProgramEntry *> pool;
        for (const ProgramEntry *one : programs) {
            if (!is_helper_program(text_of(one->path.mid(base.size()))))
                pool.push_back(one);
        }
        if (pool.empty())
            pool = programs;
        const auto keep = [](std::vector<const ProgramEntry *> &from, const auto &test) {
            std::vector<const ProgramEntry *> kept;
            std::copy_if(from.begin(), from.end(), std::back_inserter(kept), test);
            if (!kept.empty())
                from = std::move(kept);
        };
        const auto named = [&download_keys](const ProgramEntry *one) {
            return download_keys.contains(name_key(text_of(final_part(one->path))));
        };
        const auto windowed = [](const ProgramEntry *one) { return one->links_gui == true; };
        keep(pool, named);
        keep(pool, windowed);
        if (pool.size() == 1) {
            chosen = pool.front();
        } else {
            for (const ProgramEntry *one : pool)
                profile.candidates << text_of(one->path);
            // In the order of their paths, whatever order the archive has.
            profile.candidates.sort();
        }
    }
    if (chosen) {
        profile.binary = text_of(chosen->path);
        // Nothing named the program better than its own file's name, taken
        // as a dropped program's is.
        if (profile.entry.name.isEmpty())
            profile.entry.name = readable_program_name(stem_of(final_part(chosen->path)));
    }
    if (profile.entry.name.isEmpty())
        profile.entry.name = readable_program_name(download_name);
    // A folder named only for its kind ("usr", "package") is named after
    // the program once deployed.
    const QString folder = one_top ? profile.top_folder : download_name;
    profile.folder_name = !is_archive || !is_kind_name(folder) ? folder : slugify(profile.entry.name);

    profile.icon =
        choose_icon(listing, base, desktop ? desktop->path : QString(), icon_name, manifest.icon, chosen, profile);
    // Its picture, when the listing kept a small image whole, to be shown
    // before the archive is unpacked.
    if (is_archive && !profile.icon.isEmpty()) {
        const QByteArray icon_path = profile.icon.toUtf8();
        for (const ProgramEntry &entry : listing.entries) {
            if (entry.path == icon_path && entry.kind == ProgramEntry::Kind::file) {
                profile.icon_bytes = entry.content;
                break;
            }
        }
    }
    // A program that draws no window, in a download that gives it neither
    // a menu entry nor an icon, is a command run in a terminal.
    if (chosen && chosen->links_gui == false && !desktop && profile.icon.isEmpty()) {
        profile.command_line_tool = true;
        profile.entry.terminal = true;
    }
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
                const bool program = (entry.mode & 0111) != 0;
                if (whole || program || has_png_name(entry.path)) {
                    UniqueFd file;
                    if (open_at(open.fd.get(), item.name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, file) == 0) {
                        QByteArray bytes(whole     ? qsizetype(entry.size)
                                         : program ? ENTRY_HEAD_SIZE
                                                   : PNG_HEAD_SIZE,
                                         '\0');
                        std::size_t got = 0;
                        if (read_some_at(file.get(), bytes.data(), std::size_t(bytes.size()), 0, got) == 0) {
                            bytes.resize(qsizetype(got));
                            if (whole) {
                                entry.content = bytes;
                                ++contents;
                            }
                            entry.head = bytes.left(ENTRY_HEAD_SIZE);
                        }
                        // An ELF program's libraries are read where they lie
                        // in the file, a few small tables.
                        if (program && !is_library_name(entry.path) &&
                            entry.head.startsWith("\x7f"
                                                  "ELF"))
                            entry.links_gui = links_window_library(elf_links(file.get(), entry.size));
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
        return profile_of_listing(list_archive(path, wanted_for_profile, stop, progress, true), path, true, program);
    ProgramListing listing = list_archive(path, wanted_for_profile, stop, progress, true);
    keep_listing(path, *status, listing);
    return profile_of_listing(listing, path, true, program);
}

} // namespace launchwright
