#pragma once

#include "deploy/archive/archive_listing.h"
#include "deploy/launcher/menu_entry.h"
#include "deploy/system/path.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace launchwright {

// What a program download (an archive, or the folder it was unpacked to)
// says about the program inside: from its bundled desktop entry where it has
// one, else from its names. Paths are relative to the download: for an
// archive they include its top folder, as the archive lists them.
struct ProgramProfile final {
    bool is_archive = false;
    // The one folder everything lies in ("Tool-2.1"), empty when the
    // archive holds several top entries; always empty for a folder, which
    // is its own top.
    QString top_folder;
    // What the support folder is called once deployed: the top folder, the
    // archive's stem when it has several top entries, or the folder's name;
    // for an archive, the program's name instead of a top folder or stem
    // that names only its kind ("usr", "package").
    QString folder_name;
    // The menu fields; carried for the launcher too: the entry's
    // StartupWMClass, MimeType and the file field code of its Exec ("%F"
    // for files, "%U" for URLs).
    MenuEntry entry;
    // The bundled desktop entry's path, empty when there is none.
    QString desktop_entry;
    // The program to start; empty when none or several fit.
    QString binary;
    // The executables that could be the program when several fit, or all
    // executables when none does.
    QStringList candidates;
    // Every executable found (ELF or "#!"), for a choice by name.
    QStringList programs;
    // The icon's path, empty when none was found.
    QString icon;
    // The icon's bytes when it lies inside an archive and the listing kept
    // it whole (a small image, see IMAGE_CONTENT_LIMIT), for a picture of it
    // before the archive is unpacked; empty otherwise.
    QByteArray icon_bytes{};
    // Why an icon that fits was passed over (it is larger than
    // ICON_SIZE_LIMIT), a sentence for the log; empty when none was.
    QString icon_problem;
    // The program draws no window (it links no library for one) and the
    // download gives it neither a desktop entry nor an icon: a command that
    // runs in a terminal, which entry.terminal then says.
    bool command_line_tool = false;
    // The sum of the files' sizes, for the unpacking's progress.
    std::uint64_t total_size = 0;
};

// Bounds of a folder's walk: deeper entries are not looked at, and more
// entries than this are refused.
inline constexpr int FOLDER_DEPTH_LIMIT = 8;
inline constexpr std::size_t FOLDER_ENTRY_LIMIT = 50'000;
// An icon larger than this is not taken from a download, as an AppImage's
// is not: no menu shows an icon of that size, and a crafted one would be
// copied whole.
inline constexpr std::uint64_t ICON_SIZE_LIMIT = 1 << 20;

// Whether `path` is a folder or an archive (opens_as_archive), the two kinds
// of download read here.
bool is_program_download(const Path &path);

// Reads the download at `path` (a folder, or an archive this build reads)
// without changing anything, its ELF programs' libraries included. `program`, a program's path as the profile
// gives them, is taken as the program when it is one (the user's choice
// among several), and the icon looked for beside it. Throws DeployError
// with the reason when it cannot be read or is refused, and stopped_text()
// when `stop` is raised. An archive's reading is reported to `progress` as
// it goes (a folder's is not).
ProgramProfile read_program_profile(const Path &path, const QString &program = QString(),
                                    const std::stop_token &stop = {}, const ListingProgress &progress = {});

// The profile of an already made listing; `download` names the archive or
// folder.
ProgramProfile profile_of_listing(const ProgramListing &listing, const Path &download, bool is_archive,
                                  const QString &program = QString());

// Lists the folder's tree, bounded by the limits above and, as an archive's
// listing, by its time limit, its limit on the names' bytes and its 16 whole
// contents; looks at `stop` at every entry.
ProgramListing list_program_folder(const Path &folder, const std::stop_token &stop = {});

// Which entries a listing must read whole for the profile: desktop entries
// at the top, in share/applications or one level down, and the manifests
// package.json and product-info.json at the top or in the top folder.
bool wanted_for_profile(const QByteArray &path, std::uint64_t size);

// A readable name from a folder's or file's name, without version and
// platform parts: "Tool-2.1-linux-x64" gives "Tool".
QString readable_program_name(const QString &name);

} // namespace launchwright
