#pragma once

#include "deploy/system/path.h"
#include "deploy/system/posix.h"

#include <QString>

namespace launchwright {

// One run at a time per application: an advisory lock (flock) on a file
// named after the application's folder name, taken in the checks and held to
// the end of the run. The system lets it go when the process ends, whatever
// the cause, so a crashed run never blocks the next one. The file lies in
// the user's runtime folder, $XDG_RUNTIME_DIR/launchwright/{name}.lock, or,
// without one the user can write into, in the user's cache folder,
// $XDG_CACHE_HOME (or ~/.cache)/launchwright/locks/{name}.lock; never in the
// deployment folder or the launcher folder, where the menu reads. It is left
// in place after the run: removing it would
// let a run that opened it just before lock a file no one else sees. The
// name is also the launcher's, which two runs of one name would share even
// with different deployment folders.
class RunLock final {
  public:
    RunLock() = default;
    explicit RunLock(UniqueFd fd) : fd_(std::move(fd)) {}

    bool held() const noexcept { return fd_.valid(); }

  private:
    UniqueFd fd_;
};

// "Another deployment of {name} is running."
QString run_lock_text(const QString &name);

// Where the lock file of application folder `name` lies. Throws DeployError
// when there is neither a runtime folder nor a cache folder (no XDG_CACHE_HOME
// and no usable HOME).
Path run_lock_path(const QString &name);

// Takes the lock, making the folder that holds its file when missing.
// Throws DeployError with run_lock_text() when another run holds it, or with
// the system's text when the file cannot be opened.
RunLock lock_run(const QString &name);

// Throws as lock_run would when another run holds the lock, without taking
// it and without creating anything: for a run that only looks.
void check_run_unlocked(const QString &name);

} // namespace launchwright
