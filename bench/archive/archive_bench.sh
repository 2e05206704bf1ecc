#!/usr/bin/env bash
# Times the engine's unpacking against tar -xf and bsdtar -xf of the same
# archive, side by side in the same run: a large .tar.xz (one program-like
# tree of mixed compressible and random files) and a .zip of many small
# files. After checking that the engine's tree equals tar's, each round runs
# every command once in turn; the medians and the engine's ratio to each
# tool are printed.
#   bench/archive/archive_bench.sh ENGINE [ROUNDS]
# ENGINE is the launchwright_archive_unpack_bench program (default 5
# rounds). The archives are made in ARCHIVE_BENCH_DIR (default: the current
# folder) and removed at the end.
set -euo pipefail

engine=$(realpath "$1")
rounds=${2:-5}
work=$(mktemp -d "$(realpath "${ARCHIVE_BENCH_DIR:-.}")/archive-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "file system: $(df --output=fstype "$work" | tail -n 1) ($(uname -r), $(nproc) cores)"

echo "generating the archives (fixed seed)..."
/usr/bin/python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(31)
big = os.path.join(work, 'src-big', 'Big-1.0')
for k in range(48):
    folder = os.path.join(big, 'lib' if k % 3 else 'share', 'part%02d' % (k // 6))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'blob%02d.bin' % k), 'wb') as f:
        # Half random (does not compress), half text (does).
        f.write(rng.randbytes(2 << 20))
        f.write((b'program data line %d\n' % k) * (100000))
small = os.path.join(work, 'src-small', 'Many-1.0')
for k in range(20000):
    folder = os.path.join(small, 'res', 'd%03d' % (k // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'f%05d.txt' % k), 'wb') as f:
        f.write(rng.randbytes(rng.randrange(64, 4096)))
PY
tar -C "$work/src-big" -cf - Big-1.0 | xz -T0 -3 >"$work/big.tar.xz"
(cd "$work/src-small" && zip -q -r -1 "$work/many.zip" Many-1.0)
rm -rf "$work/src-big" "$work/src-small"
ls -l "$work/big.tar.xz" "$work/many.zip" | awk '{print $5, $9}'

# The engine unpacks the top folder's content as DEST; tar and bsdtar make
# the top folder inside DEST.
check() {
  local archive=$1 top=$2
  rm -rf "$work/a" "$work/b"
  "$engine" "$archive" "$work/a" "$top"
  mkdir "$work/b" && bsdtar -xf "$archive" -C "$work/b"
  diff -r "$work/a" "$work/b/$top" >/dev/null || { echo "the engine's tree differs from bsdtar's" >&2; exit 1; }
  rm -rf "$work/a" "$work/b"
}

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for case in big.tar.xz:Big-1.0 many.zip:Many-1.0; do
  archive=$work/${case%%:*}
  top=${case#*:}
  check "$archive" "$top"
  declare -A times=()
  tools=(engine bsdtar)
  [[ $archive == *.tar.* ]] && tools+=(tar)
  for ((r = 0; r < rounds; ++r)); do
    for tool in "${tools[@]}"; do
      rm -rf "$work/out" && sync
      case $tool in
        engine) t=$(seconds "$engine" "$archive" "$work/out" "$top") ;;
        bsdtar) mkdir "$work/out" && t=$(seconds bsdtar -xf "$archive" -C "$work/out") ;;
        tar) mkdir "$work/out" && t=$(seconds tar -xf "$archive" -C "$work/out") ;;
      esac
      times[$tool]+="$t "
    done
  done
  rm -rf "$work/out"
  echo
  echo "== ${case%%:*}, $rounds rounds (median seconds)"
  engine_median=$(tr ' ' '\n' <<<"${times[engine]}" | grep . | median)
  echo "engine: $engine_median"
  for tool in "${tools[@]:1}"; do
    m=$(tr ' ' '\n' <<<"${times[$tool]}" | grep . | median)
    echo "$tool -xf: $m  (engine / $tool = $(awk -v a="$engine_median" -v b="$m" 'BEGIN {printf "%.2f", a / b}')x)"
  done
  unset times
done
