#!/usr/bin/env bash
# Runs a window test natively on Wayland: starts weston's headless compositor
# on a socket in a runtime folder of its own, runs the given command with
# QT_QPA_PLATFORM=wayland against it, and stops the compositor again.
#
#   on_wayland.sh COMMAND [ARGUMENT...]
#
# Exits 77 (CTest's skip) when weston or Qt's Wayland plugin (qt6-wayland) is
# not installed; scripts/install-deps test installs both.
set -euo pipefail
if ! command -v weston >/dev/null; then
  echo "on_wayland: weston is not installed" >&2
  exit 77
fi
qt_plugins=$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland*' -print -quit 2>/dev/null || true)
if [[ -z "$qt_plugins" ]]; then
  echo "on_wayland: Qt's Wayland plugin (qt6-wayland) is not installed" >&2
  exit 77
fi

# Never the user's runtime folder: the compositor's socket and lock, and
# whatever the test program leaves, go to a private one, made as Wayland
# wants it (the user's alone) and removed at the end.
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
socket=launchwright-test-$$
log=$runtime/weston.log
# No weston.ini of the machine's; an output larger than the window's usual size.
weston --backend=headless-backend.so --socket="$socket" --no-config --idle-time=0 --width=1920 --height=1080 \
  >"$log" 2>&1 &
weston_pid=$!
cleanup() {
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 100); do
  [[ -S "$runtime/$socket" ]] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "on_wayland: weston ended before it was ready:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -S "$runtime/$socket" ]]; then
  echo "on_wayland: weston did not open its socket within 10 s:" >&2
  cat "$log" >&2
  exit 1
fi

# The socket's full path: a test program may point XDG_RUNTIME_DIR at a
# folder of its own, where a bare name would not be found.
# The headless compositor has no seat: Qt 6.4's own Wayland input method
# then fails on the first key, so the program gets none (QT_IM_MODULE=none).
status=0
env -u DISPLAY QT_IM_MODULE=none QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$runtime/$socket" LAUNCHWRIGHT_EXPECT_PLATFORM=wayland "$@" || status=$?
exit $status
