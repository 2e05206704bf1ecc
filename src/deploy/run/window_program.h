#pragma once

#include "deploy/system/path.h"

#include <QByteArray>

namespace launchwright {

// Whether a deployed program can show a window of its own, judged from its
// file before it runs, so that the verification launch waits for a window
// only from a program that may show one.
enum class WindowProgram {
    // An ELF program that links a library for windows (X11, XCB, Wayland,
    // GTK, Qt's GUI, SDL, GLFW, ...).
    links_window_library,
    // An AppImage: its runtime links nothing of the kind, the program it
    // carries usually does.
    appimage,
    // A script ("#!"): what it starts is known only once it runs.
    script,
    // Anything else: an ELF program without such a library (a command, a
    // server, a statically linked program), or a file that cannot be read.
    none,
};

WindowProgram window_program(const Path &program);

} // namespace launchwright
