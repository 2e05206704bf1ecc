#include "deploy/copy/tree_copy.h"

#include "deploy/copy/copy_pool.h"
#include "deploy/copy/descriptor_copy.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"
#include "deploy/system/system_failure.h"

#include <QCoreApplication>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

namespace {

struct FailedEntry final {
    QString source;
    QString destination;
    QString reason;
};

// A folder to copy from: opened like a source file (without marking it as
// read), its status taken on that descriptor, and its listing read before
// anything is created, so that a folder that cannot be listed is not created.
struct SourceFolder final {
    struct stat status = {};
    OpenFolder listing;
};

// 0, or the system's error number of the step that failed.
int open_source_folder(int folder, const char *name, int extra_flags, detail::CopyMethods &methods,
                       SourceFolder &opened)
{
    UniqueFd fd;
    if (const int error = detail::open_source(folder, name, O_DIRECTORY | extra_flags, methods, fd))
        return error;
    if (const int error = status_of_fd(fd.get(), opened.status))
        return error;
    return list_folder(std::move(fd), opened.listing);
}

// Creates a folder to copy into, owner-only while it fills (the source's
// mode comes last), and opens it. mkdir neither follows nor replaces:
// anything in the way, a dangling link included, fails here. 0, or the system's
// error number of the step that failed.
int make_destination_folder(int folder, const char *name, UniqueFd &opened)
{
    if (const int error = make_folder_at(folder, name, 0700))
        return error;
    return open_at(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, opened);
}

// Why an entry of this kind is not copied. A device node in particular is
// never read: a terminal or /dev/zero has no end, and reading one "to its end"
// would hang the deployment while it filled the disk.
QString refusal_reason(unsigned char type)
{
    const std::optional<QString> kind = special_kind_of_type(type);
    return QCoreApplication::translate("launchwright::TreeCopy", "Is %1: only files, folders and links are copied")
        .arg(kind ? *kind : QCoreApplication::translate("launchwright::TreeCopy", "of an unknown kind"));
}

// A folder of the source being copied. It lives as long as something still
// has to happen inside it: the walk of its listing, a file queued for the
// threads, or a sub-folder not yet finished. The last of them to end gives
// the destination folder its metadata and lets go of its parent.
struct Folder final {
    SourceFolder source;
    UniqueFd destination;
    Path source_path;
    Path destination_path;
    std::shared_ptr<Folder> parent;
    dev_t destination_device = 0;
    ino_t destination_inode = 0;
    // The walk's own hold, one per queued file and one per unfinished
    // sub-folder.
    std::atomic<int> pending{1};
    // Where a failure of the folder's own metadata goes in the listing order:
    // after all of its entries.
    std::size_t metadata_order = 0;
};

// One regular file to copy, on the walking thread or in the pool.
struct FileJob final {
    std::shared_ptr<Folder> folder;
    const FolderEntry *entry = nullptr;
    std::size_t order = 0;
};

struct OrderedFailure final {
    std::size_t order = 0;
    FailedEntry failure;
};

// The tree's total, for progress: every entry and the length of every regular
// file, read from listings and link-free statuses alone. A stop ends it early;
// the walk then stops at its first entry.
void measure(const SourceFolder &folder, const std::stop_token &stop, detail::CopyMethods &methods, TreeAmount &total)
{
    const int fd = folder.listing.fd.get();
    for (const FolderEntry &entry : folder.listing.entries) {
        if (stop.stop_requested())
            return;
        ++total.entries;
        if (entry.type == DT_REG) {
            struct stat status = {};
            if (status_at(fd, entry.name.c_str(), status, false) == 0)
                total.bytes += static_cast<std::uint64_t>(status.st_size);
        } else if (entry.type == DT_DIR) {
            SourceFolder inner;
            if (open_source_folder(fd, entry.name.c_str(), O_NOFOLLOW, methods, inner) == 0)
                measure(inner, stop, methods, total);
        }
    }
}

class TreeCopier final {
  public:
    TreeCopier(const TreeCopyOptions &options, unsigned threads) : options_(options), threads_(threads) {}

    detail::CopyMethods methods;
    TreeAmount total;

    // Walks the tree from its top folder on the calling thread: folders are
    // created before their entries, links made at once, files copied here
    // (one thread) or handed to the pool. Returns when every entry has ended.
    void run(SourceFolder source, const Path &source_path, UniqueFd destination, const Path &destination_path)
    {
        auto top = std::make_shared<Folder>();
        top->source = std::move(source);
        top->destination = std::move(destination);
        top->source_path = source_path;
        top->destination_path = destination_path;
        note_identity(*top);
        last_report_ = std::chrono::steady_clock::now();
        if (threads_ > 1)
            pool_.emplace(threads_, methods, options_.progress_interval, [this] { maybe_report(); });
        try {
            walk(top);
        } catch (...) {
            // Nothing may leave while the threads still use the folders.
            stopped_ = true;
            finish_pool();
            throw;
        }
        top.reset();
        finish_pool();
    }

    bool stopped() const { return stopped_.load(); }

    // The failures in listing order, whichever thread met them first.
    std::vector<FailedEntry> failures()
    {
        std::sort(failures_.begin(), failures_.end(),
                  [](const OrderedFailure &a, const OrderedFailure &b) { return a.order < b.order; });
        std::vector<FailedEntry> ordered;
        ordered.reserve(failures_.size());
        for (OrderedFailure &failure : failures_)
            ordered.push_back(std::move(failure.failure));
        return ordered;
    }

  private:
    const TreeCopyOptions &options_;
    const unsigned threads_;
    std::size_t next_order_ = 0;
    std::chrono::steady_clock::time_point last_report_;

    std::mutex failures_mutex_;
    std::vector<OrderedFailure> failures_;
    std::atomic<std::uint64_t> bytes_done_{0};
    std::atomic<std::uint64_t> entries_done_{0};
    std::atomic<bool> stopped_{false};

    // The threads that copy files while this one walks; none with one
    // thread, which then copies every file itself.
    std::optional<CopyPool> pool_;

    // Waits for the files handed to the pool, reporting meanwhile, and ends
    // its threads.
    void finish_pool()
    {
        if (pool_)
            pool_->finish();
    }

    bool stop_requested()
    {
        if (options_.stop.stop_requested())
            stopped_ = true;
        return stopped_;
    }

    // Calls the progress function, on the calling thread only, when its
    // interval has passed.
    void maybe_report()
    {
        if (!options_.progress)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_report_ < options_.progress_interval)
            return;
        last_report_ = now;
        options_.progress(TreeAmount{bytes_done_.load(), entries_done_.load()}, total);
    }

    void fail(std::size_t order, const Path &source, const Path &destination, const QString &reason)
    {
        const std::lock_guard lock(failures_mutex_);
        failures_.push_back(OrderedFailure{order, FailedEntry{source.text(), destination.text(), reason}});
    }

    void fail_entry(std::size_t order, const Folder &folder, const FolderEntry &entry, const QString &reason)
    {
        const QString name = QFile::decodeName(entry.name.c_str());
        fail(order, folder.source_path.joined(name), folder.destination_path.joined(name), reason);
    }

    static void note_identity(Folder &folder)
    {
        struct stat status = {};
        if (status_of_fd(folder.destination.get(), status) == 0) {
            folder.destination_device = status.st_dev;
            folder.destination_inode = status.st_ino;
        }
    }

    // Whether `status` is the destination folder of `folder` or of one of
    // the folders above it: entering it would copy the copy into itself.
    static bool is_own_destination(const Folder &folder, const struct stat &status)
    {
        for (const Folder *at = &folder; at; at = at->parent.get())
            if (at->destination_device == status.st_dev && at->destination_inode == status.st_ino)
                return true;
        return false;
    }

    // Lets go of one hold on `folder`; the last one applies its metadata
    // (after every entry, since each entry created inside changes its times,
    // and a read-only mode would refuse them) and lets go of its parent.
    void release(Folder &folder)
    {
        if (folder.pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (!stopped_) {
            const detail::CopyEnds ends{folder.source_path, folder.destination_path};
            if (const auto failure = detail::copy_metadata(folder.source.listing.fd.get(), folder.source.status,
                                                           folder.destination.get(), ends))
                fail(folder.metadata_order, folder.source_path, folder.destination_path,
                     error_description(failure->error));
        }
        folder.source.listing.fd.reset();
        folder.destination.reset();
        if (folder.parent)
            release(*folder.parent);
    }

    void walk(const std::shared_ptr<Folder> &folder)
    {
        for (const FolderEntry &entry : folder->source.listing.entries) {
            if (stop_requested())
                return;
            const std::size_t order = next_order_++;
            if (entry.error != 0) {
                fail_entry(order, *folder, entry, error_description(entry.error));
                ++entries_done_;
            } else if (entry.type == DT_REG) {
                FileJob job{folder, &entry, order};
                folder->pending.fetch_add(1, std::memory_order_relaxed);
                if (!pool_)
                    copy_file_job(job, methods, true);
                else
                    pool_->submit([this, job = std::move(job)](detail::CopyMethods &thread_methods) {
                        copy_file_job(job, thread_methods, false);
                    });
            } else if (entry.type == DT_LNK) {
                if (const int error =
                        copy_link(folder->source.listing.fd.get(), entry.name.c_str(), folder->destination.get()))
                    fail_entry(order, *folder, entry, error_description(error));
                ++entries_done_;
            } else if (entry.type == DT_DIR) {
                copy_subfolder(folder, entry, order);
            } else {
                fail_entry(order, *folder, entry, refusal_reason(entry.type));
                ++entries_done_;
            }
            maybe_report();
        }
        folder->metadata_order = next_order_++;
        release(*folder);
    }

    void copy_subfolder(const std::shared_ptr<Folder> &folder, const FolderEntry &entry, std::size_t order)
    {
        const char *name = entry.name.c_str();
        auto inner = std::make_shared<Folder>();
        int error = open_source_folder(folder->source.listing.fd.get(), name, O_NOFOLLOW, methods, inner->source);
        ++entries_done_;
        if (error == 0 && is_own_destination(*folder, inner->source.status))
            return fail_entry(
                order, *folder, entry,
                QCoreApplication::translate("launchwright::TreeCopy",
                                            "Is the destination of this copy: a folder is not copied into itself"));
        if (error == 0)
            error = make_destination_folder(folder->destination.get(), name, inner->destination);
        if (error != 0)
            return fail_entry(order, *folder, entry, error_description(error));
        const QString text = QFile::decodeName(name);
        inner->source_path = folder->source_path.joined(text);
        inner->destination_path = folder->destination_path.joined(text);
        inner->parent = folder;
        note_identity(*inner);
        folder->pending.fetch_add(1, std::memory_order_relaxed);
        walk(inner);
    }

    static int copy_link(int source, const char *name, int destination)
    {
        struct stat status = {};
        if (const int error = status_at(source, name, status, false))
            return error;
        // The link's size is its target's length; some file systems say 0.
        std::string target;
        if (const int error = read_link_at(source, name, target, static_cast<std::size_t>(status.st_size)))
            return error;
        if (const int error = make_link_at(target.c_str(), destination, name))
            return error;
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        return set_times_at(destination, name, times, false);
    }

    // Copies one regular file of the listing, on whichever thread runs it;
    // `on_caller` when that is the calling thread, which may then report.
    void copy_file_job(const FileJob &job, detail::CopyMethods &thread_methods, bool on_caller)
    {
        if (!stop_requested()) {
            std::uint64_t counted = 0;
            const detail::ChunkCallback chunk = [&](std::uint64_t bytes) {
                counted += bytes;
                bytes_done_ += bytes;
                if (on_caller)
                    maybe_report();
                return !stop_requested();
            };
            const QString name = QFile::decodeName(job.entry->name.c_str());
            const Path source = job.folder->source_path.joined(name);
            const Path destination = job.folder->destination_path.joined(name);
            const detail::CopyEnds ends{source, destination};
            const auto failure = copy_regular(*job.folder, *job.entry, ends, thread_methods, chunk, counted, job.order);
            // Stopped in the middle is not a failure of this entry.
            if (failure && !(failure->error == ECANCELED && stopped_))
                fail(job.order, ends.source, ends.destination, error_description(failure->error));
        }
        ++entries_done_;
        release(*job.folder);
    }

    // `counted` holds the bytes reported so far; a file copied whole (a
    // clone, or one that shrank meanwhile) is counted at its length. Another
    // kind found in place of the listed regular file (one swapped in since
    // the listing) is refused rather than copied, and reported here.
    std::optional<SystemFailure> copy_regular(const Folder &folder, const FolderEntry &entry,
                                              const detail::CopyEnds &ends, detail::CopyMethods &thread_methods,
                                              const detail::ChunkCallback &chunk, std::uint64_t &counted,
                                              std::size_t order)
    {
        const char *name = entry.name.c_str();
        // O_NOFOLLOW: the listing said regular file; a link that took its
        // place since must not lead the copy elsewhere.
        UniqueFd in;
        if (const int error = detail::open_source(folder.source.listing.fd.get(), name, O_NOFOLLOW, thread_methods, in))
            return ends.reading(error);
        struct stat status = {};
        if (const int error = status_of_fd(in.get(), status))
            return ends.reading(error);
        if (!S_ISREG(status.st_mode)) {
            fail(order, ends.source, ends.destination, refusal_reason(type_of_mode(status.st_mode)));
            return std::nullopt;
        }
        // The folder was created by this copy, so the name is free: O_EXCL
        // creates without ever opening something that appeared meanwhile.
        UniqueFd out;
        if (const int error =
                open_at(folder.destination.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, out, 0600))
            return ends.writing(error);
        auto failure = detail::copy_content_and_metadata(in.get(), status, out.get(), ends, thread_methods, chunk);
        const auto length = static_cast<std::uint64_t>(status.st_size);
        if (!failure && counted < length)
            bytes_done_ += length - counted;
        return failure;
    }
};

} // namespace

unsigned default_copy_threads()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online <= 1)
        return 1;
    // Copying small files waits on the disk as much as on a processor when
    // the cache is cold: twice as many threads as processors keep both busy.
    return static_cast<unsigned>(std::clamp(2 * online, 4L, 8L));
}

void copy_tree(const Path &source, const Path &destination, const TreeCopyOptions &options)
{
    const unsigned threads = options.threads > 0 ? options.threads : default_copy_threads();
    TreeCopier copier(options, threads);
    SourceFolder opened;
    if (const int error = open_source_folder(AT_FDCWD, source.native().constData(), 0, copier.methods, opened))
        throw_system_error(error, source.text());
    if (options.progress)
        measure(opened, options.stop, copier.methods, copier.total);

    make_directories(destination.parent());
    UniqueFd out;
    if (const int error = make_destination_folder(AT_FDCWD, destination.native().constData(), out))
        throw_system_error(error, destination.text());

    copier.run(std::move(opened), source, std::move(out), destination);
    if (copier.stopped())
        throw DeployError(stopped_text());
    const std::vector<FailedEntry> failures = copier.failures();
    if (failures.empty())
        return;

    const std::size_t count = failures.size();
    QString message =
        (count == 1 ? QCoreApplication::translate("launchwright::TreeCopy", "Could not copy 1 entry of %1 to %2:")
                    : QCoreApplication::translate("launchwright::TreeCopy", "Could not copy %1 entries of %2 to %3:")
                          .arg(count))
            .arg(source.text(), destination.text());
    for (const FailedEntry &failure : failures)
        message += QStringLiteral("\n%1 -> %2: %3").arg(failure.source, failure.destination, failure.reason);
    throw DeployError(message);
}

} // namespace launchwright
