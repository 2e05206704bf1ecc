/*
 * Sorts a program by its file alone: the leading bytes settle a script or an AppImage, and only
 * then are the linked libraries read. A failed open, stat or read gives none, not an error.
 */
#include "deploy/run/window_program.h"

#include "deploy/appimage/elf_extent.h"
#include "deploy/appimage/elf_needed.h"
#include "deploy/system/posix.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace launchwright {

WindowProgram window_program(const Path &program)
{
    UniqueFd fd;
    // Non-blocking: a pipe standing there must not hold the run.
    if (open_at(AT_FDCWD, program.native().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, fd) != 0)
        return WindowProgram::none;
    struct stat status = {};
    if (status_of_fd(fd.get(), status) != 0 || !S_ISREG(status.st_mode))
        return WindowProgram::none;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    unsigned char ident[ELF_IDENT_SIZE] = {};
    std::size_t got = 0;
    if (read_some_at(fd.get(), ident, sizeof ident, 0, got) != 0)
        return WindowProgram::none;
    // A file shorter than the ident still reads without error: two bytes are enough here, while
    // the AppImage mark needs all of them.
    if (got >= 2 && ident[0] == '#' && ident[1] == '!')
        return WindowProgram::script;
    // Must come before the library test, which an AppImage's own runtime would fail.
    if (got == sizeof ident && has_appimage_type2_mark(ident))
        return WindowProgram::appimage;
    const auto needed = elf_needed(fd.get(), size);
    if (needed && std::any_of(needed->begin(), needed->end(), is_window_library))
        return WindowProgram::links_window_library;
    return WindowProgram::none;
}

} // namespace launchwright
