#!/usr/bin/env bash
# Times the engine's tree copy against `cp -a` and Python's
# shutil.copytree(symlinks=True) on two generated trees (many small files;
# four 256 MiB files), after checking that the engine's copy is exact.
#   bench/copy/copy_bench.sh ENGINE [ROUNDS]
# ENGINE is the launchwright_tree_copy_bench program. Each round times every
# command twice in turn (default 5 rounds: 10 runs each). The trees are made
# in COPY_BENCH_DIR (default: the current folder) and removed at the end.
set -euo pipefail

engine=$(realpath "$1")
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
shutil_copy="import shutil, sys; shutil.copytree(sys.argv[1], sys.argv[2], symlinks=True)"

work=$(mktemp -d "$(realpath "${COPY_BENCH_DIR:-.}")/copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
dst="$work/copy"

fs_type=$(df --output=fstype "$work" | tail -n 1)
device=$(df --output=source "$work" | tail -n 1)
echo "file system: $fs_type on $device ($(uname -r), $(nproc) cores)"
head -c 65536 /dev/urandom >"$work/probe"
if cp --reflink=always "$work/probe" "$work/probe-clone" 2>/dev/null; then reflinks=yes; else reflinks=no; fi
rm -f "$work/probe" "$work/probe-clone"
echo "reflinks (FICLONE): $reflinks"

echo "generating the trees (fixed seed)..."
"$python" "$here/trees.py" small "$work/small"
"$python" "$here/trees.py" large "$work/large"
sync

summary=()
for tree in small large; do
  src="$work/$tree"
  echo
  echo "== $tree tree: $(find "$src" -type f | wc -l) files, $(find "$src" -type d | wc -l) folders," \
    "$(find "$src" -type l | wc -l) links, $(du -sh --apparent-size "$src" | cut -f1)"

  # The engine's copy must be exact before its speed means anything.
  "$python" "$here/trees.py" check "$engine" "$src" "$dst"
  rm -rf "$dst"

  # Warm the caches with one untimed run of the others as well.
  cp -a "$src" "$dst" && rm -rf "$dst"
  "$python" -c "$shutil_copy" "$src" "$dst" && rm -rf "$dst"
  sync

  for ((round = 1; round <= rounds; round++)); do
    hyperfine --style basic --runs 2 --prepare "rm -rf '$dst' && sync" \
      --export-json "$work/$tree-$round.json" \
      -n engine "'$engine' '$src' '$dst'" \
      -n "cp -a" "cp -a '$src' '$dst'" \
      -n shutil "'$python' -c '$shutil_copy' '$src' '$dst'" >"$work/$tree-$round.log"
    echo "  round $round of $rounds done"
  done
  rm -rf "$dst"

  summary+=("$("$python" - "$tree" "$work" "$rounds" <<'EOF'
import json, statistics, sys
tree, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = {}
for r in range(1, rounds + 1):
    with open(f"{work}/{tree}-{r}.json") as f:
        for result in json.load(f)["results"]:
            times.setdefault(result["command"], []).extend(result["times"])
med = {name: statistics.median(values) for name, values in times.items()}
bars = {"small": (0.8, 0.5), "large": (1.05, 0.95)}[tree]
r_cp, r_sh = med["engine"] / med["cp -a"], med["engine"] / med["shutil"]
ok = lambda value, bar: "meets" if value <= bar else "MISSES"
print(f"{tree}: runs {len(times['engine'])}/{len(times['cp -a'])}/{len(times['shutil'])}; "
      f"median engine {med['engine']:.3f} s, cp -a {med['cp -a']:.3f} s, shutil {med['shutil']:.3f} s; "
      f"engine/cp -a {r_cp:.2f} ({ok(r_cp, bars[0])} <= {bars[0]}), "
      f"engine/shutil {r_sh:.2f} ({ok(r_sh, bars[1])} <= {bars[1]})")
EOF
)")
  echo "  ${summary[-1]}"
done

# System calls per small file: strace's count less that of copying an empty
# folder (program start-up), divided by the number of files.
count_calls() {
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null
  awk '$NF == "total" { print $4 }' "$work/strace.txt"
}
files=$(find "$work/small" -type f | wc -l)
mkdir "$work/empty"
base_engine=$(count_calls "$engine" "$work/empty" "$dst"); rm -rf "$dst"
calls_engine=$(count_calls "$engine" "$work/small" "$dst"); rm -rf "$dst"
base_cp=$(count_calls cp -a "$work/empty" "$dst"); rm -rf "$dst"
calls_cp=$(count_calls cp -a "$work/small" "$dst"); rm -rf "$dst"
per_file() { awk -v a="$1" -v b="$2" -v n="$files" 'BEGIN { printf "%.2f", (a - b) / n }'; }
syscalls="system calls per small file: engine $(per_file "$calls_engine" "$base_engine") ($calls_engine in all), cp -a $(per_file "$calls_cp" "$base_cp") ($calls_cp in all); bar <= 10"

# Peak memory: the same for 1-8 KiB files and for 256 MiB files.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
  rm -rf "$dst"
}
memory="peak resident memory: engine $(peak "$engine" "$work/small" "$dst") KiB (small tree), $(peak "$engine" "$work/large" "$dst") KiB (large tree); cp -a $(peak cp -a "$work/large" "$dst") KiB (large tree)"

echo
echo "== summary"
echo "file system: $fs_type; reflinks: $reflinks; warm cache; medians of hyperfine runs taken in alternating rounds"
printf '%s\n' "${summary[@]}"
echo "$syscalls"
echo "$memory"
