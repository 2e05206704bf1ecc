#!/usr/bin/env bash
# Checks that every manual page of launchwright-cli names every option its
# commands take: the options are read from the program's own help, so an
# option added to the command line and forgotten in a translated page fails.
#
#   check_man_pages.sh CLI SOURCE_DIR
set -euo pipefail
cli=${1:?launchwright-cli}
source_dir=${2:?source folder}

work=$(mktemp -d "${TMPDIR:-/tmp}/launchwright-man.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work" LC_ALL=C.UTF-8 LANGUAGE=
unset LANG

options=$(for command in deploy list remove; do
  "$cli" "$command" --help
done | grep -oE -- '--[a-z][a-z-]*' | grep -vx -- '--help-all' | sort -u)
# (--help-all is Qt's own, printed by every Qt program's help.)
[[ -n "$options" ]] || { echo "FAIL: no option found in the help of $cli" >&2; exit 1; }

failed=0
shopt -s nullglob
pages=("$source_dir"/packaging/launchwright-cli*.1.in)
[[ ${#pages[@]} -gt 0 ]] || { echo "FAIL: no manual page of launchwright-cli" >&2; exit 1; }
for page in "${pages[@]}"; do
  for option in $options; do
    # In roff a hyphen of an option is written \-.
    if ! grep -qF -- "${option//-/\\-}" "$page"; then
      echo "FAIL: $(basename "$page") does not name $option" >&2
      failed=1
    fi
  done
done
[[ $failed -eq 0 ]] && echo "every manual page names the $(wc -w <<<"$options") options of the help"
exit $failed
