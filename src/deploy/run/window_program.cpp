#include "deploy/run/window_program.h"

#include "deploy/appimage/elf_extent.h"
#include "deploy/appimage/elf_needed.h"
#include "deploy/system/posix.h"

#include <QRegularExpression>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace launchwright {

namespace {

// The libraries a program links to draw its own windows, as the start of
// the names programs give in DT_NEEDED. A toolkit's program links the
// toolkit itself, which is enough to know it by.
constexpr const char *WINDOW_LIBRARIES[] = {
    "libX11.so", "libxcb.so", "libwayland-client.so", "libgtk-",      "libgdk-",   "libSDL", "libglfw.so", "libfltk",
    "libtk8",    "libwx_gtk", "libsfml-window",       "libraylib.so", "libcef.so",
};

} // namespace

bool is_window_library(const QByteArray &name)
{
    for (const char *start : WINDOW_LIBRARIES) {
        if (name.startsWith(start))
            return true;
    }
    // Qt's GUI module: libQtGui.so.4, libQt5Gui.so.5, libQt6Gui.so.6.
    static const QRegularExpression qt_gui(QStringLiteral("^libQt\\d*Gui\\.so"));
    return qt_gui.match(QString::fromLatin1(name)).hasMatch();
}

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
    if (got >= 2 && ident[0] == '#' && ident[1] == '!')
        return WindowProgram::script;
    if (got == sizeof ident && has_appimage_type2_mark(ident))
        return WindowProgram::appimage;
    const auto needed = elf_needed(fd.get(), size);
    if (needed && std::any_of(needed->begin(), needed->end(), is_window_library))
        return WindowProgram::links_window_library;
    return WindowProgram::none;
}

} // namespace launchwright
