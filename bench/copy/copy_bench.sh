#!/usr/bin/env bash
# Times the engine's tree copy, with one thread and with its default pool,
# against `cp -a` and Python's shutil.copytree(symlinks=True) on three
# generated trees (many small files; four 256 MiB files; three sparse 1 GiB
# files), after checking that the engine's copies are exact. With a warm
# cache always; with a cold one (caches dropped before every run) for the
# small files when run as root with /proc/sys/vm/drop_caches writable.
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
pool=$("$python" -c "import os; n = os.cpu_count() or 1; print(1 if n <= 1 else min(max(2 * n, 4), 8))")

work=$(mktemp -d "$(realpath "${COPY_BENCH_DIR:-.}")/copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
dst="$work/copy"

fs_type=$(df --output=fstype "$work" | tail -n 1)
device=$(df --output=source "$work" | tail -n 1)
echo "file system: $fs_type on $device ($(uname -r), $(nproc) cores); default pool: $pool threads"
head -c 65536 /dev/urandom >"$work/probe"
if cp --reflink=always "$work/probe" "$work/probe-clone" 2>/dev/null; then reflinks=yes; else reflinks=no; fi
rm -f "$work/probe" "$work/probe-clone"
echo "reflinks (FICLONE): $reflinks"

cold=no
if [[ $(id -u) == 0 ]] && sync && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
  cold=yes
else
  echo "cold-cache runs skipped: they need root and a writable /proc/sys/vm/drop_caches"
fi

echo "generating the trees (fixed seed)..."
for tree in small large sparse; do
  "$python" "$here/trees.py" "$tree" "$work/$tree"
done
sync

# Allocated KiB of a tree (what du counts: holes take nothing).
allocated() { du -s --block-size=1K "$1" | cut -f1; }

summary=()
runs=(small:warm large:warm sparse:warm)
[[ $cold == yes ]] && runs+=(small:cold)
for run in "${runs[@]}"; do
  tree=${run%:*}
  cache=${run#*:}
  src="$work/$tree"
  echo
  echo "== $tree tree, $cache cache: $(find "$src" -type f | wc -l) files, $(find "$src" -type d | wc -l) folders," \
    "$(find "$src" -type l | wc -l) links, $(du -sh --apparent-size "$src" | cut -f1) ($(du -sh "$src" | cut -f1) allocated)"

  if [[ $cache == warm ]]; then
    # The engine's copies must be exact before their speed means anything.
    for threads in 1 "$pool"; do
      "$python" "$here/trees.py" check "$engine --threads $threads" "$src" "$dst"
      rm -rf "$dst"
    done
    prepare="rm -rf '$dst' && sync"
    # Warm the caches with one untimed run of the others as well.
    cp -a "$src" "$dst" && rm -rf "$dst"
    "$python" -c "$shutil_copy" "$src" "$dst" && rm -rf "$dst"
    sync
  else
    prepare="rm -rf '$dst' && sync && echo 3 > /proc/sys/vm/drop_caches"
  fi

  for ((round = 1; round <= rounds; round++)); do
    hyperfine --style basic --runs 2 --prepare "$prepare" \
      --export-json "$work/$run-$round.json" \
      -n "engine 1" "'$engine' --threads 1 '$src' '$dst'" \
      -n "engine $pool" "'$engine' --threads $pool '$src' '$dst'" \
      -n "cp -a" "cp -a '$src' '$dst'" \
      -n shutil "'$python' -c '$shutil_copy' '$src' '$dst'" >"$work/$run-$round.log"
    echo "  round $round of $rounds done"
  done
  rm -rf "$dst"

  blocks=""
  if [[ $tree == sparse ]]; then
    "$engine" "$src" "$dst"; blocks_engine=$(allocated "$dst"); rm -rf "$dst"
    cp -a "$src" "$dst"; blocks_cp=$(allocated "$dst"); rm -rf "$dst"
    "$python" -c "$shutil_copy" "$src" "$dst"; blocks_shutil=$(allocated "$dst"); rm -rf "$dst"
    blocks="$(allocated "$src") $blocks_engine $blocks_cp $blocks_shutil"
  fi

  summary+=("$("$python" - "$run" "$work" "$rounds" "$pool" "$blocks" <<'EOF_PY'
import json, statistics, sys
run, work, rounds, pool, blocks = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
times = {}
for r in range(1, rounds + 1):
    with open(f"{work}/{run}-{r}.json") as f:
        for result in json.load(f)["results"]:
            times.setdefault(result["command"], []).extend(result["times"])
med = {name: statistics.median(values) for name, values in times.items()}
bar = {"small:warm": 0.5, "small:cold": 0.7, "large:warm": 1.05, "sparse:warm": 2.0}[run]
ok = lambda value: "meets" if value <= bar else "MISSES"
one, many = med["engine 1"], med[f"engine {pool}"]
line = (f"{run}: {len(times['cp -a'])} runs each; median engine 1 thread {one:.3f} s, "
        f"engine {pool} threads {many:.3f} s, cp -a {med['cp -a']:.3f} s, shutil {med['shutil']:.3f} s; "
        f"engine {pool}/cp -a {many / med['cp -a']:.2f} ({ok(many / med['cp -a'])} <= {bar}), "
        f"engine 1/cp -a {one / med['cp -a']:.2f}, engine {pool}/shutil {many / med['shutil']:.2f}")
if blocks:
    source, engine, cp, shutil = (int(b) for b in blocks.split())
    verdict = "meets" if engine <= cp else "MISSES"
    line += (f"\n  allocated KiB: source {source}, engine copy {engine}, cp -a copy {cp}, shutil copy {shutil}"
             f" ({verdict} engine <= cp -a)")
print(line)
EOF_PY
)")
  echo "  ${summary[-1]}"
done

# System calls per small file: strace's count less that of copying an empty
# folder (program start-up), divided by the number of files; one thread, so
# the count is of the same work as cp's.
count_calls() {
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null
  awk '$NF == "total" { print $4 }' "$work/strace.txt"
}
files=$(find "$work/small" -type f | wc -l)
mkdir "$work/empty"
base_engine=$(count_calls "$engine" --threads 1 "$work/empty" "$dst"); rm -rf "$dst"
calls_engine=$(count_calls "$engine" --threads 1 "$work/small" "$dst"); rm -rf "$dst"
base_cp=$(count_calls cp -a "$work/empty" "$dst"); rm -rf "$dst"
calls_cp=$(count_calls cp -a "$work/small" "$dst"); rm -rf "$dst"
per_file() { awk -v a="$1" -v b="$2" -v n="$files" 'BEGIN { printf "%.2f", (a - b) / n }'; }
syscalls="system calls per small file: engine $(per_file "$calls_engine" "$base_engine") ($calls_engine in all), cp -a $(per_file "$calls_cp" "$base_cp") ($calls_cp in all); bar <= 10"

# Peak memory: the same for 1-8 KiB files and for 256 MiB files.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
  rm -rf "$dst"
}
memory="peak resident memory: engine $(peak "$engine" "$work/small" "$dst") KiB (small tree, $pool threads), $(peak "$engine" "$work/large" "$dst") KiB (large tree); cp -a $(peak cp -a "$work/large" "$dst") KiB (large tree)"

echo
echo "== summary"
echo "file system: $fs_type; reflinks: $reflinks; medians of hyperfine runs taken in alternating rounds; cold runs: $cold"
printf '%s\n' "${summary[@]}"
echo "$syscalls"
echo "$memory"
