#pragma once

#include "deploy/archive/archive_listing.h"
#include "deploy/system/path.h"
#include "deploy/system/posix.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <sys/types.h>

namespace launchwright {

// The moments of an unpacking at which a test may change the file system
// (UnpackOptions::at_point): once the first entry is made, just before the
// new folder is renamed into place, and just after.
enum class UnpackPoint { unpacking, before_rename, after_rename };

struct UnpackOptions final {
    // Looked at between entries and between blocks; a stop removes what was
    // unpacked so far and throws stopped_text().
    std::stop_token stop = {};
    // The archive's one top folder, whose content becomes the destination's;
    // empty when everything in the archive goes into the destination.
    QString top_folder;
    // More unpacked bytes than this, or more than `ratio_limit` times the
    // archive's own size once `ratio_floor` bytes are passed (an archive
    // bomb), end the run before the disk fills.
    std::uint64_t size_limit = std::uint64_t(32) << 30;
    std::uint64_t ratio_limit = 250;
    std::uint64_t ratio_floor = std::uint64_t(64) << 20;
    // Called with the bytes unpacked so far, at most every 100 ms.
    std::function<void(std::uint64_t done)> progress = {};
    // Lines for the run's log: what was skipped and why.
    std::function<void(const QString &line)> log = {};
    // Called once everything is unpacked, just before the new folder is
    // renamed into place: where what stands at the destination is moved
    // aside.
    std::function<void()> make_room = {};
    // For tests: called at each UnpackPoint with the path where the new
    // folder stands then, so that a test can swap it for something else.
    std::function<void(UnpackPoint point, const Path &folder)> at_point = {};
};

// A folder this run unpacked, held open from its creation on: everything the
// run does in it afterwards (the program's execute bit, the icon's copy)
// goes through this descriptor, never through the folder's name, and the
// name is checked to still hold this very folder before each step. Holding
// it also holds the lock that tells a later run the unpacking is alive.
class UnpackedFolder final {
  public:
    UnpackedFolder() = default;

    const Path &path() const noexcept { return path_; }

    // Throws DeployError when something else than this folder stands at its
    // name now (a link or another folder swapped in); what was swapped in is
    // not used, a link there is removed, and what was unpacked is removed
    // from the folder wherever it went.
    void check_in_place();

    // Opens `relative` inside the folder with `flags` (O_RDONLY or O_PATH
    // and the like), following links only while they stay inside, after
    // check_in_place. Throws DeployError naming `shown`.
    UniqueFd open_inside(const QString &relative, int flags, const Path &shown);

  private:
    friend UnpackedFolder unpack_archive(const Path &file, const Path &destination, const UnpackOptions &options);

    Path path_;
    UniqueFd parent_;
    QByteArray name_;
    UniqueFd root_;
};

// What unpacking an archive makes of its entries, decided from their headers
// alone: the one set of rules that the unpacking follows as it writes and
// that the plan follows on the listing, so that a dry run refuses what the
// run would refuse, in the same words. It keeps the tree the entries make
// (each path below the top folder with its kind) to judge each entry by
// what came before it, bounded like a listing.
class UnpackRules final {
  public:
    // What to do with one entry.
    struct Step final {
        // False: nothing is made (the archive's own folder, a skipped entry).
        bool make = false;
        // The entry's path below the top folder.
        QByteArray relative;
        // For a hard link: the path below the top folder of the file it
        // repeats.
        QByteArray source;
    };
    // How a path inside the new folder resolves once the entries exist,
    // links followed while they stay inside, as the kernel resolves it with
    // RESOLVE_BENEATH.
    enum class Resolved { file, folder, missing, not_folder, outside, loop };

    using Log = std::function<void(const QString &line)>;

    // `archive` names the archive in messages; `top` is the top folder whose
    // content is unpacked, empty for everything.
    UnpackRules(QString archive, QByteArray top, Log log = {});

    // Takes the next entry: `path` as clean_entry_path gives it, for a hard
    // link `link_target` cleaned the same way, for a link its target as
    // stored. Throws DeployError with the refusal; a skipped entry gets its
    // log line.
    Step take(const QByteArray &path, ProgramEntry::Kind kind, const QByteArray &link_target, mode_t mode);

    // The links that, now that every entry exists, do not resolve inside the
    // new folder to something that exists, each logged; they are taken out
    // of the tree.
    QList<QByteArray> take_out_failing_links();

    // The links in the tree, in the order they came.
    const QList<QByteArray> &links() const { return links_; }

    // How `relative` resolves in the tree as it stands.
    Resolved resolve(const QByteArray &relative);

    // The line that says why the link `link` is skipped.
    static QString skipped_link_line(const QByteArray &link, Resolved how);

    // The mode the archive gives its own folder (its top folder's entry, or
    // "./"), when it lists one.
    std::optional<mode_t> top_mode() const { return top_mode_; }

  private:
    enum class Kind { folder, file, link };
    struct Node final {
        Kind kind = Kind::folder;
        QByteArray target;
    };

    [[noreturn]] void refuse(const char *sentence, const QByteArray &entry) const;
    [[noreturn]] void fail(int error, const QByteArray &entry) const;
    [[noreturn]] void refuse_listing(const QString &reason) const;
    QByteArray below_top(const QByteArray &path) const;
    // Makes the folders on the way to `relative` that no entry made, and
    // refuses a way through a link or a file.
    void make_way(const QByteArray &relative);
    // Refuses `relative` when an entry of that name exists already.
    void claim(const QByteArray &relative) const;

    QString archive_;
    QByteArray top_;
    Log log_;
    QHash<QByteArray, Node> tree_;
    QList<QByteArray> links_;
    std::optional<mode_t> top_mode_;
    std::size_t entries_ = 0;
    qsizetype name_bytes_ = 0;
    // Steps spent following links, bounded so that links built to be
    // followed forever cost a refusal, not hours.
    std::uint64_t steps_ = 0;
};

// Refuses (DeployError) an archive whose files unpack to more than
// `options.size_limit` bytes, or to more than `options.ratio_limit` times
// the archive's own `archive_size` once `options.ratio_floor` bytes are
// passed: an archive bomb. `archive` names it.
void check_unpacked_size(const QString &archive, std::uint64_t unpacked, std::uint64_t archive_size,
                         const UnpackOptions &options);

// Unpacks the archive `file` as the new folder `destination`, which must not
// exist when the new folder is renamed into place. Everything is written
// into a hidden folder beside the destination, created by descriptors
// relative to that folder and never through a link, and renamed into place,
// relative to the open folder that holds both names, only when complete;
// the hidden folder is held open and locked throughout, and a folder that
// no longer stands at its name (swapped for a link, say) is refused before
// and after the rename. On any failure or stop the hidden folder is
// removed, so nothing half-made is left. The archive itself is only read.
//
// Entries follow UnpackRules (refused: an absolute path or "..", an entry
// below a link or a file, a name given twice, a hard link to anything but a
// file unpacked before it, an encrypted entry, a damaged archive, the size
// limits; skipped with a log line: device nodes, pipes and sockets, and
// links that do not lead to something inside the new folder). Files and
// folders get the archive's permission bits less the umask, as tar gives a
// user (for root too); set-id and sticky bits and owners are not restored.
UnpackedFolder unpack_archive(const Path &file, const Path &destination, const UnpackOptions &options);

// Removes the folder `name` in the folder open as `parent` with everything in
// it, never following a link; for a folder this program made itself. 0 or
// the first errno value.
int remove_own_tree(int parent, const QByteArray &name);

// Whether `name` is that of the hidden folder an unpacking works in
// (".{name}.unpacking-{process id}"): such a folder is no content of the
// deployment folder.
bool is_unpacking_name(const QByteArray &name);

// Moves to the Trash each hidden unpacking folder in `folder` whose
// unpacking ended without finishing (killed): one whose lock no process
// holds. One that cannot be judged or moved stays, with a log line; none
// blocks the run. Returns the paths moved.
QStringList trash_unpacking_leftovers(const Path &folder, const std::function<void(const QString &line)> &log);

} // namespace launchwright
