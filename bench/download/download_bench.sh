#!/usr/bin/env bash
# Times a browser-like download's deployment, as the window makes it, against
# tar on the same archive, side by side in the same run: the profile (read
# when the file is dropped) against tar -tf, and the run from the press of
# Generate to its success against tar -xf. The archive is a 100 MB
# .tar.bz2 laid out as browsers ship theirs: the program beside its helpers,
# a large library, a packed resource file and icons under chrome/.
#   bench/download/download_bench.sh ENGINE [ROUNDS]
# ENGINE is the launchwright_download_bench program (default 5 rounds). The
# archive and the scratch homes are made in DOWNLOAD_BENCH_DIR (default: the
# current folder) and removed at the end.
set -euo pipefail

engine=$(realpath "$1")
rounds=${2:-5}
work=$(mktemp -d "$(realpath "${DOWNLOAD_BENCH_DIR:-.}")/download-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "file system: $(df --output=fstype "$work" | tail -n 1) ($(uname -r), $(nproc) cores)"

echo "generating the archive (fixed seed)..."
/usr/bin/python3 - "$work" <<'PY'
import os, random, struct, sys, zlib
work = sys.argv[1]
rng = random.Random(37)
top = os.path.join(work, 'src', 'firefox')
def write(path, data, mode=0o644):
    path = os.path.join(top, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    os.chmod(path, mode)
def png(size):
    raw = b''.join(b'\0' + bytes([40, 90, 200, 255]) * size for _ in range(size))
    chunk = lambda kind, body: struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
write('firefox', b'#!/bin/sh\nexit 0\n', 0o755)
for helper in ('crashreporter', 'glxtest', 'pingsender', 'updater', 'plugin-container', 'vaapitest'):
    write(helper, b'#!/bin/sh\nexit 0\n', 0o755)
# A large library: half random (does not compress), half text (does).
write('libxul.so', rng.randbytes(84 << 20) + b'symbol table line\n' * (1 << 20), 0o755)
for k in range(30):
    write('lib%02d.so' % k, rng.randbytes(256 << 10) + b'code\n' * 40000, 0o755)
write('omni.ja', b''.join(b'resource://chrome/%06d.js\n' % k for k in range(1 << 20)))
for k in range(400):
    write('browser/features/f%03d/data.txt' % k, rng.randbytes(rng.randrange(512, 16384)))
for size in (16, 32, 48, 64, 128):
    write('browser/chrome/icons/default/default%d.png' % size, png(size))
PY
tar -C "$work/src" -cf - firefox | bzip2 -9 >"$work/firefox.tar.bz2"
rm -rf "$work/src"
ls -l "$work/firefox.tar.bz2" | awk '{print $5, $9}'

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -a profile=() run=() list=() extract=()
for ((r = 0; r < rounds; ++r)); do
  rm -rf "$work/home" "$work/out" && mkdir "$work/home" "$work/out" && sync
  out=$(HOME="$work/home" XDG_DATA_HOME= "$engine" "$work/firefox.tar.bz2")
  [[ $r -eq 0 ]] && grep '^chosen' <<<"$out"
  profile+=("$(awk '/^profile/ {print $2}' <<<"$out")")
  run+=("$(awk '/^run/ {print $2}' <<<"$out")")
  sync
  list+=("$(seconds tar -tf "$work/firefox.tar.bz2")")
  extract+=("$(seconds tar -xf "$work/firefox.tar.bz2" -C "$work/out")")
done
rm -rf "$work/home" "$work/out"

m() { printf '%s\n' "$@" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
p=$(m "${profile[@]}") ; r=$(m "${run[@]}") ; l=$(m "${list[@]}") ; x=$(m "${extract[@]}")
echo
echo "== firefox.tar.bz2, $rounds rounds (median seconds)"
echo "profile: $p   tar -tf: $l   (profile / tar -tf = $(ratio "$p" "$l")x, target 1.10x)"
echo "run:     $r   tar -xf: $x   (run / tar -xf = $(ratio "$r" "$x")x, target 1.10x)"
