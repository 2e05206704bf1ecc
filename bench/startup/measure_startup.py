#!/usr/bin/env python3
"""Start-up time and peak memory of Launchwright against its yardstick.

Runs inside an X server of its own (scripts/bench-startup starts one with
xvfb-run). For each run it starts a program, waits for its top-level window
to be mapped, asks the window to close the way a window manager does and
collects the program's peak resident set size from wait4(). The two programs
take turns, and which one goes first alternates from round to round, so that
a slow patch of the shared machine hits both alike.

The map is seen through the X server's own MapNotify event on the root
window, selected before the program starts: `xdotool search --sync` polls
only every half second, far coarser than the start-up being measured.

    measure_startup.py LAUNCHWRIGHT REFERENCE [RUNS]

Exits 1 when the median time ratio or the peak memory ratio exceeds 1.2.
"""

import ctypes
import ctypes.util
import os
import select
import statistics
import sys
import tempfile
import time

BAR = 1.2
TIMEOUT_S = 30.0

MAP_NOTIFY = 19
CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
XA_CARDINAL = 6

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]

# XEvent is a union padded to 24 longs; the fields used here sit at fixed
# long-sized slots on LP64: MapNotify's window in slot 5, ClientMessage's
# window in 4, message_type in 5, format in 6 and data.l from 7.
Event = ctypes.c_long * 24


class Display:
    def __init__(self):
        self.handle = x11.XOpenDisplay(None)
        if not self.handle:
            sys.exit("measure_startup: cannot open the X display (run it under xvfb-run)")
        self.root = x11.XDefaultRootWindow(self.handle)
        self.fd = x11.XConnectionNumber(self.handle)
        self.wm_pid = x11.XInternAtom(self.handle, b"_NET_WM_PID", 0)
        self.wm_protocols = x11.XInternAtom(self.handle, b"WM_PROTOCOLS", 0)
        self.wm_delete = x11.XInternAtom(self.handle, b"WM_DELETE_WINDOW", 0)
        x11.XSelectInput(self.handle, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x11.XSync(self.handle, 0)

    def drain(self):
        event = Event()
        while x11.XPending(self.handle):
            x11.XNextEvent(self.handle, ctypes.byref(event))

    def pid_of(self, window):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = x11.XGetWindowProperty(self.handle, window, self.wm_pid, 0, 1, 0, XA_CARDINAL,
                                        ctypes.byref(actual_type), ctypes.byref(actual_format),
                                        ctypes.byref(items), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if items.value == 1 else None
        x11.XFree(data)
        return pid

    def wait_for_map(self, pid, deadline):
        """The first window of `pid` that becomes mapped, and when."""
        event = Event()
        while True:
            while x11.XPending(self.handle):
                x11.XNextEvent(self.handle, ctypes.byref(event))
                if event[0] & 0xFFFFFFFF == MAP_NOTIFY:
                    seen = time.perf_counter()
                    window = event[5] & 0xFFFFFFFFFFFFFFFF
                    if self.pid_of(window) == pid:
                        return window, seen
            remaining = deadline - time.perf_counter()
            if remaining <= 0:
                return None, None
            select.select([self.fd], [], [], remaining)

    def close(self, window):
        event = Event()
        event[0] = CLIENT_MESSAGE
        event[4] = window
        event[5] = self.wm_protocols
        event[6] = 32
        event[7] = self.wm_delete
        event[8] = 0
        x11.XSendEvent(self.handle, window, 0, 0, ctypes.byref(event))
        x11.XFlush(self.handle)


def run_once(display, program, env):
    display.drain()
    started = time.perf_counter()
    pid = os.posix_spawn(program, [program], env)
    window, shown = display.wait_for_map(pid, started + TIMEOUT_S)
    if window is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        sys.exit(f"measure_startup: {program} showed no window within {TIMEOUT_S:.0f} s")
    display.close(window)
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"measure_startup: {program} did not close cleanly (wait status {status})")
    return shown - started, usage.ru_maxrss


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    programs = {"launchwright": os.path.abspath(sys.argv[1]), "reference": os.path.abspath(sys.argv[2])}
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 20
    display = Display()

    with tempfile.TemporaryDirectory(prefix="launchwright-bench-") as home:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
        # The first starts fill the page cache and the font cache; they
        # count for neither program.
        for program in programs.values():
            run_once(display, program, env)

        times = {name: [] for name in programs}
        peaks = {name: [] for name in programs}
        order = list(programs)
        for round_index in range(runs):
            for name in order if round_index % 2 == 0 else reversed(order):
                seconds, peak_kib = run_once(display, programs[name], env)
                times[name].append(seconds)
                peaks[name].append(peak_kib)

    time_ms = {name: statistics.median(values) * 1000 for name, values in times.items()}
    peak_mib = {name: statistics.median(values) / 1024 for name, values in peaks.items()}
    time_ratio = time_ms["launchwright"] / time_ms["reference"]
    peak_ratio = peak_mib["launchwright"] / peak_mib["reference"]

    print(f"start-up to window shown, {runs} runs each, alternating")
    for name in programs:
        spread = sorted(times[name])
        print(f"  {name:<13} median {time_ms[name]:7.1f} ms  "
              f"(min {spread[0] * 1000:.1f}, max {spread[-1] * 1000:.1f})  median peak RSS {peak_mib[name]:6.1f} MiB")
    print(f"  time ratio   {time_ratio:.3f}  (bar {BAR})")
    print(f"  memory ratio {peak_ratio:.3f}  (bar {BAR})")
    if time_ratio > BAR or peak_ratio > BAR:
        print("FAIL: Launchwright starts measurably heavier than its bare widget tree")
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
