#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <sys/types.h>

namespace launchwright {

// The one place that talks to an X server: the rest of the program learns a
// window's class only through this.

enum class WindowClassOutcome {
    // `window_class` holds the class part of the window's WM_CLASS.
    found,
    // No X11 display could be reached: DISPLAY unset (a native Wayland
    // session, or none at all) or unreadable, nothing listening there, or the
    // server refused the connection.
    no_display,
    // The display took the connection but did not answer within
    // DISPLAY_ANSWER_LIMIT, or stopped answering while it was looked at.
    no_answer,
    // No top-level window of the program with a class appeared in time,
    // while the program still ran.
    no_window,
    // The program and every process it started ended without showing one.
    ended,
    // The program's window gives a class longer than WINDOW_CLASS_LIMIT
    // bytes, which is not taken (nor cut).
    too_long,
    // This build reads no X11 windows.
    unsupported,
    // `stop` was raised while waiting.
    stopped,
};

// How a window was known to be the program's.
enum class WindowClient {
    // The X server named the process of the client that made the window
    // (the X-Resource extension), and it is the program or one it started.
    checked,
    // The server has no X-Resource extension (or one older than 1.2): only
    // the window's own _NET_WM_PID said so.
    server_cannot_tell,
    // The server has it but knows no process of that client (a client from
    // another machine): only the window's own _NET_WM_PID said so.
    process_unknown,
};

struct WindowClassSighting final {
    WindowClassOutcome outcome = WindowClassOutcome::no_window;
    QString window_class{};
    // With `found`: how the window was known as the program's.
    WindowClient client = WindowClient::checked;
    // A window claimed the program's process as its own (_NET_WM_PID) while
    // the X server named another process as its maker; its class was not
    // taken.
    bool claim_refused = false;
};

// A class is a short name ("org.example.Tool"); a longer one is refused.
inline constexpr std::size_t WINDOW_CLASS_LIMIT = 256;
// How long the X server has to take the connection and answer its setup.
inline constexpr std::chrono::seconds DISPLAY_ANSWER_LIMIT{5};

// Whether this build reads X11 windows (it needs libxcb).
bool window_class_reading_available();

// Connects to the X11 display of DISPLAY (within DISPLAY_ANSWER_LIMIT), then
// waits at most `limit` for the first mapped top-level window made by
// `program` or a process it started (its descendants, or any process still in
// the session it leads), and gives the second string of that window's
// WM_CLASS, read as Latin-1. Who made a window is asked of the X server where
// it can tell, and taken from the window's _NET_WM_PID where it cannot. Looks
// again every tenth of a second, and ends as soon as the program and every
// process of its session have ended. `stop` ends the wait, the connection
// and every wait for the server within a tenth of a second.
WindowClassSighting wait_for_window_class(pid_t program, std::chrono::milliseconds limit, const std::stop_token &stop);

} // namespace launchwright
