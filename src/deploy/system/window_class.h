#pragma once

#include <QString>

#include <chrono>
#include <stop_token>
#include <sys/types.h>

namespace launchwright {

// The one place that talks to an X server: the rest of the program learns a
// window's class only through this.

enum class WindowClassOutcome {
    // `window_class` holds the class part of the window's WM_CLASS.
    found,
    // No X11 display could be opened (DISPLAY unset: a native Wayland
    // session, or none at all).
    no_display,
    // No top-level window of the program with a class appeared in time, or
    // the program and every process it started ended first.
    no_window,
    // This build reads no X11 windows.
    unsupported,
    // `stop` was raised while waiting.
    stopped,
};

struct WindowClassSighting final {
    WindowClassOutcome outcome = WindowClassOutcome::no_window;
    QString window_class;
};

// Whether this build reads X11 windows (it needs libxcb).
bool window_class_reading_available();

// Waits at most `limit` for the first mapped top-level window whose
// _NET_WM_PID is `program` or a process it started (its descendants, or any
// process still in the session it leads), and gives the second string of
// that window's WM_CLASS, read as Latin-1. Looks again every tenth of a
// second; `stop` ends the wait at the next look.
WindowClassSighting wait_for_window_class(pid_t program, std::chrono::milliseconds limit, const std::stop_token &stop);

} // namespace launchwright
