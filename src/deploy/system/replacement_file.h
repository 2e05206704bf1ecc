#pragma once

#include "deploy/system/path.h"
#include "deploy/system/posix.h"

#include <QStringList>

namespace launchwright {

// A new file written beside `destination`, under a hidden name of its own in
// the same folder, that takes the destination's name only when it is whole.
// Whatever stood at that name (a regular file, a link, a hard link shared
// with some other name, a program that is running) is never opened or
// written: rename(2) swaps the name over, so the old inode keeps its content
// and a running program keeps executing its own file. A failure before that
// leaves the old file as it was and removes the new one.
class ReplacementFile final {
  public:
    // Creates the new file exclusively (O_EXCL: never through a link that
    // appeared there) with `mode` less the file-creation mask. Throws
    // DeployError naming `destination`.
    explicit ReplacementFile(Path destination, mode_t mode = 0600);
    // Removes the new file when it never took the destination's name.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // The new file, open for writing.
    int fd() const noexcept { return file_.get(); }
    const Path &destination() const noexcept { return destination_; }

    // Flushes the new file to the disk, closes it (a full disk on some file
    // systems only shows there) and renames it over the destination's name. Throws DeployError
    // naming the destination; the new file is then removed.
    void commit();

  private:
    Path destination_;
    // The folder both names are in, held open so that the new file and the
    // rename concern one folder even if its path is swapped meanwhile.
    UniqueFd folder_;
    QByteArray name_;
    UniqueFd file_;
    bool committed_ = false;
};

// Removes from `folder` the hidden new files that a run killed before its
// rename left behind: regular files of the user named like the ones
// ReplacementFile makes, older than a few seconds, that no living
// ReplacementFile holds (each holds a lock on its file). Returns their
// paths. A file that cannot be looked at or removed stays as it was.
QStringList remove_leftover_files(const Path &folder);

} // namespace launchwright
