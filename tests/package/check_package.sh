#!/usr/bin/env bash
# Checks that Launchwright installs the way a desktop program does.
#
#   check_package.sh metadata SOURCE_DIR VERSION
#       The desktop entry and the AppStream metainfo pass their validators,
#       and the metainfo and the Debian changelog name the project's version.
#   check_package.sh deb BUILD_DIR VERSION [HARDENED]
#       Builds the Debian package from the build tree, runs lintian on it,
#       unpacks it and checks the unpacked files: where the desktop looks for
#       them, named by one application id, and programs that start. With
#       HARDENED ON (an optimised build with LAUNCHWRIGHT_HARDENING), hardening-check must
#       pass on both programs.
set -euo pipefail

app_id=com.corvanta.Launchwright
mode=${1:?mode: metadata or deb}
dir=${2:?source or build folder}
version=${3:?project version}
hardened=${4:-OFF}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/launchwright-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Nothing here may read or write the real home: lintian, the validators and
# the program itself all look there for caches and settings.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"
# lintian leaves its ELF caches (mldbm-elf-*) in the temporary folder; here
# they go into the scratch folder and are removed with it.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# desktop-file-validate exits 0 on warnings, which would still be faults in
# the program's own entry; hints are advice and stay allowed.
validate_desktop_entry() {
  local output
  output=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate rejects $1:"$'\n'"$output"
  if grep -E ': (error|warning):' <<<"$output" >&2; then
    fail "desktop-file-validate complains about $1"
  fi
  [[ -z "$output" ]] || echo "$output"
}

# A field of the metainfo: its id, its desktop launchable, or the version of
# its first release, which AppStream lists as the newest.
metainfo_field() {
  python3 - "$1" "$2" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
field = sys.argv[2]
if field == "release":
    node = root.find("releases/release")
    print(node.get("version") if node is not None else "")
elif field == "launchable":
    node = root.find("launchable[@type='desktop-id']")
    print(node.text.strip() if node is not None else "")
else:
    node = root.find(field)
    print(node.text.strip() if node is not None else "")
PY
}

# A key of the [Desktop Entry] group, as written.
desktop_key() {
  awk -v key="$2" '
    /^\[/ { in_main = ($0 == "[Desktop Entry]"); next }
    in_main && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# AppStream 1.0 (Debian 13) asks for what 0.16 (Debian 12) does not know: a
# homepage link (Launchwright has no public homepage, and a made-up one would
# fail the network check) and a <developer> element in place of
# <developer_name>, which 0.16 takes for an unknown tag. The metainfo stays
# as both read it, and with 1.0 those findings count as pedantic, which
# --strict lets pass; 0.16 does not know the tags and refuses to override
# them. appstreamcli takes one --override, listing the tags after it
# separated by commas.
appstream_overrides() {
  local version
  version=$(LANGUAGE= LC_ALL=C.UTF-8 appstreamcli --version | grep -oE '[0-9]+\.[0-9]+' | head -n 1)
  if [[ "${version%%.*}" -ge 1 ]]; then
    echo --override=url-homepage-missing=pedantic,developer-name-tag-deprecated=pedantic,developer-info-missing=pedantic
  fi
}

check_metadata() {
  local src=$1
  local desktop=$src/packaging/$app_id.desktop
  local metainfo=$src/packaging/$app_id.metainfo.xml

  validate_desktop_entry "$desktop"
  local overrides
  mapfile -t overrides < <(appstream_overrides)
  appstreamcli validate --no-net --strict "${overrides[@]}" "$metainfo" \
    || fail "appstreamcli rejects $metainfo"
  # Reserved names (RFC 2606, RFC 6761) never resolve: a link to one fails
  # validation wherever there is a network, and leads a reader nowhere.
  local dead
  dead=$(grep -oE 'https?://[^/"<[:space:]]*\.(example|invalid|test|localhost)([:/"<]|$)' "$metainfo" || true)
  [[ -z "$dead" ]] || fail "the metainfo links to hosts that cannot resolve: $dead"
  # With the network allowed, appstreamcli also fetches what the file links.
  appstreamcli validate --strict "${overrides[@]}" "$metainfo" || fail "appstreamcli rejects $metainfo with the network allowed"

  # A version bump has to reach the software centre and the package changelog.
  local released changelog_version
  released=$(metainfo_field "$metainfo" release)
  [[ "$released" == "$version" ]] \
    || fail "the newest release in the metainfo is '$released', the project is $version"
  changelog_version=$(sed -n '1s/^launchwright (\([^)]*\)).*/\1/p' "$src/packaging/changelog")
  [[ "$changelog_version" == "$version" ]] \
    || fail "the newest changelog entry is '$changelog_version', the project is $version"
  echo "metadata: desktop entry and metainfo valid, version $version throughout"
}

# The package whose files hold a library, trying the path both with and
# without the /usr prefix since libraries are found through either.
owning_package() {
  local path=$1 owner candidate
  for candidate in "$path" "/usr$path" "${path#/usr}"; do
    if owner=$(dpkg-query -S "$candidate" 2>/dev/null); then
      echo "${owner%%:*}"
      return
    fi
  done
  return 1
}

check_deb() {
  local build=$1
  [[ -f "$build/CPackConfig.cmake" ]] || fail "no CPackConfig.cmake in $build"

  # cpack installs through the build tree's install script, which rewrites
  # install_manifest.txt with the package's /usr paths; the README's
  # uninstall recipe reads that file after the user's own install, so it is
  # put back as it was (or removed when there was none).
  local manifest="$build/install_manifest.txt"
  if [[ -f "$manifest" ]]; then
    cp -p "$manifest" "$work/install_manifest.txt"
  fi
  local cpack_status=0
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || cpack_status=$?
  if [[ -f "$work/install_manifest.txt" ]]; then
    mv -f "$work/install_manifest.txt" "$manifest"
  else
    rm -f "$manifest"
  fi
  [[ $cpack_status -eq 0 ]] || { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
  local debs=("$work"/out/*.deb)
  [[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "cpack made no single .deb: ${debs[*]}"
  local deb=${debs[0]}
  echo "package: $(basename "$deb")"

  # Errors fail the check; warnings and notes are shown for the record.
  local lintian_status=0
  lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
  grep -v 'running with root privileges' "$work/lintian.log" || true
  [[ $lintian_status -eq 0 ]] || fail "lintian reports errors (status $lintian_status)"

  [[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] \
    || fail "package version $(dpkg-deb -f "$deb" Version) is not $version"

  local root=$work/root
  dpkg-deb -x "$deb" "$root"

  # Where menus, icon themes, software centres, man and the package tools look.
  local expected=(
    usr/bin/launchwright
    usr/bin/launchwright-cli
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "usr/share/icons/hicolor/128x128/apps/$app_id.png"
    usr/share/man/man1/launchwright.1.gz
    usr/share/man/man1/launchwright-cli.1.gz
    usr/share/man/de/man1/launchwright.1.gz
    usr/share/man/de/man1/launchwright-cli.1.gz
    usr/share/bash-completion/completions/launchwright-cli
    usr/share/doc/launchwright/copyright
    usr/share/doc/launchwright/changelog.gz
  )
  local path
  for path in "${expected[@]}"; do
    [[ -f "$root/$path" ]] || fail "the package lacks $path"
  done
  local program
  for program in launchwright launchwright-cli; do
    [[ -x "$root/usr/bin/$program" ]] || fail "usr/bin/$program is not executable"
    file -b "$root/usr/bin/$program" | grep -q ', stripped' || fail "usr/bin/$program is not stripped"
    # The compilers' version strings, which strip(1) leaves.
    if readelf -S --wide "$root/usr/bin/$program" | grep -q ' \.comment '; then
      fail "usr/bin/$program keeps its .comment section"
    fi
  done
  # Debian's hardening, read from the programs themselves: PIE, the stack
  # protector, _FORTIFY_SOURCE, RELRO and immediate binding. Control-flow
  # protection is not part of it on Debian 12 (dpkg-buildflags does not ask
  # for it and the C start-up files lack it), so no program there has it.
  # Debian 13's hardening-check also looks for branch protection, which it
  # does not find on x86-64 even in a program built with -fcf-protection
  # (the flag the build passes); it is left out there the same way.
  if [[ "$hardened" == "ON" ]]; then
    local skip=(--nocfprotection)
    # Its help ends with status 1, which a pipe into grep would pass on
    # under pipefail: the text is read whole first.
    local help
    help=$(hardening-check --help 2>&1 || true)
    if [[ "$help" == *--nobranchprotection* ]]; then
      skip+=(--nobranchprotection)
    fi
    for program in launchwright launchwright-cli; do
      hardening-check --verbose "${skip[@]}" "$root/usr/bin/$program" \
        || fail "usr/bin/$program lacks hardening (hardening-check above)"
    done
    # lintian's fortify tag is left to hardening-check: lintian counts only
    # some fortified functions (not memcpy and memset), so it still tags
    # launchwright-cli, whose other such calls (read, pread, readlinkat,
    # poll) all pass buffers whose size only the running program knows.
    if grep -E 'hardening-no-(relro|bindnow|pie)|binary-has-unneeded-section' "$work/lintian.log" >&2; then
      fail "lintian finds the programs unhardened or unstripped"
    fi
  else
    echo "deb: built without LAUNCHWRIGHT_HARDENING, hardening not checked"
  fi
  # Headers, static libraries or a /usr/local prefix would mean that an
  # install rule for something else leaked into the package.
  local stray
  stray=$(cd "$root" && find . -type f ! -path './usr/bin/*' ! -path './usr/share/*')
  [[ -z "$stray" ]] || fail "files outside usr/bin and usr/share:"$'\n'"$stray"
  file -b "$root/usr/share/icons/hicolor/128x128/apps/$app_id.png" | grep -q '^PNG image data, 128 x 128,' \
    || fail "the 128x128 icon is not a 128x128 PNG"

  # One application id ties the three files together: the software centre
  # finds the entry through the launchable, the menu finds the icon by name.
  local desktop=$root/usr/share/applications/$app_id.desktop
  local metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
  validate_desktop_entry "$desktop"
  local overrides
  mapfile -t overrides < <(appstream_overrides)
  appstreamcli validate-tree --no-net --strict "${overrides[@]}" "$root" || fail "appstreamcli rejects the unpacked tree"
  [[ "$(desktop_key "$desktop" Icon)" == "$app_id" ]] \
    || fail "the desktop entry's icon is '$(desktop_key "$desktop" Icon)', not $app_id"
  [[ "$(metainfo_field "$metainfo" id)" == "$app_id" ]] \
    || fail "the metainfo id is '$(metainfo_field "$metainfo" id)', not $app_id"
  [[ "$(metainfo_field "$metainfo" launchable)" == "$app_id.desktop" ]] \
    || fail "the metainfo launches '$(metainfo_field "$metainfo" launchable)', not $app_id.desktop"
  local exec_program
  exec_program=$(desktop_key "$desktop" Exec | awk '{ print $1 }')
  [[ -x "$root/usr/bin/$exec_program" ]] \
    || fail "the desktop entry runs '$exec_program', which the package does not put in usr/bin"
  [[ "$(zcat "$root/usr/share/doc/launchwright/changelog.gz" | sed -n '1s/^launchwright (\([^)]*\)).*/\1/p')" == "$version" ]] \
    || fail "the packaged changelog does not start with version $version"

  # Every library the programs link must resolve, and come from a package
  # the .deb depends on, or installing it elsewhere would leave it broken.
  local ldd_output depends depended_on needed library_path owner
  depends=$(dpkg-deb -f "$deb" Depends)
  # "a (>= 1), b | c" names the packages a, b and c.
  depended_on=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/:.*//; s/[[:space:]]//g')
  for program in launchwright launchwright-cli; do
    ldd_output=$(ldd "$root/usr/bin/$program")
    if grep -F 'not found' <<<"$ldd_output" >&2; then
      fail "libraries of usr/bin/$program do not resolve"
    fi
    for needed in $(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      library_path=$(awk -v lib="$needed" '$1 == lib && $2 == "=>" { print $3 }' <<<"$ldd_output")
      [[ -n "$library_path" ]] || fail "ldd does not show where $needed comes from"
      owner=$(owning_package "$library_path") || fail "no installed package owns $library_path"
      grep -Fxq "$owner" <<<"$depended_on" \
        || fail "$needed comes from $owner, which is not in Depends: $depends"
    done
  done

  # The unpacked program has to come up and stay up until it is stopped: a
  # missing library, plugin or resource ends it at once. timeout stops it
  # with SIGTERM after two seconds, so 143 (128 + 15) means it was running.
  local status=0
  QT_QPA_PLATFORM=offscreen timeout --preserve-status --signal=TERM 2 \
    "$root/usr/bin/launchwright" >"$work/run.log" 2>&1 || status=$?
  if [[ $status -ne 143 ]]; then
    cat "$work/run.log" >&2
    fail "the unpacked launchwright ended by itself with status $status instead of running until stopped"
  fi
  # The command line needs no display and no widgets library: it answers
  # --version at once.
  local cli_version
  cli_version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/launchwright-cli" --version 2>&1) \
    || fail "the unpacked launchwright-cli --version fails: $cli_version"
  [[ "$cli_version" == "launchwright-cli $version" ]] \
    || fail "launchwright-cli --version says '$cli_version', the project is $version"
  if readelf -d "$root/usr/bin/launchwright-cli" | grep -q 'libQt6Widgets'; then
    fail "usr/bin/launchwright-cli links Qt Widgets"
  fi
  # bash-completion loads the file by the command's name and runs it.
  bash -n "$root/usr/share/bash-completion/completions/launchwright-cli" \
    || fail "the bash completion of launchwright-cli does not parse"
  echo "deb: layout, ids, libraries and start-up checked"
}

case "$mode" in
  metadata) check_metadata "$dir" ;;
  deb) check_deb "$dir" ;;
  *) fail "unknown mode '$mode'" ;;
esac
