#!/usr/bin/env bash
# run_readme.sh SOURCE_DIR BUILD_DIR unattended|window: the README's run
# command as someone new to the project types it, on BUILD_DIR (which run.sh
# then finds up to date), in a fresh Wine prefix of this check's own below
# BUILD_DIR/run-readme (run.sh's SWEEPORA_RUN_ROOT), never the user's wine-run.
#
# unattended: `scripts/run.sh -h` without an X display ends with status 0 and
#   leaves every file of data/ (help pages included) in the program folder,
#   as shipped. Run again over a folder the user has worked in, it keeps the
#   user's settings and lists, brings changed shipped files back and drops a
#   help page that is no longer shipped.
# window: `scripts/run.sh` under xvfb-run shows the main window; the check then
#   ends the program (its prefix's wineserver) and the X server, also when it
#   fails. Status 77 (skipped) where xvfb-run or xwininfo is missing.
set -uo pipefail
src="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
mode="$3"
root="$build/run-readme/$mode"
work="$(mktemp -d)"
prog="$root/prefix/drive_c/Program Files/Sweepora"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
show() { echo "--- $1"; cat "$1"; }

# Everything Wine does here goes to this check's own prefix: the suite's
# variables (its own prefix and shared wineserver) are replaced, so the
# wineserver -k below can only reach this check's server.
source "$src/scripts/wine-env.sh" "$root" null
source "$src/scripts/x11-env.sh"
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }

run_pid=""
cleanup() {
  stop_wine
  if [ -n "$run_pid" ]; then
    # xvfb-run and what it started run in a process group of their own.
    kill -TERM -- "-$run_pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$run_pid" 2>/dev/null
    wait "$run_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A newcomer's first run: no prefix yet.
stop_wine
rm -rf "$root"

# run_h LABEL: scripts/run.sh -h as the README gives it, with no display.
run_h() {
  env -u DISPLAY SWEEPORA_BUILD="$build" SWEEPORA_RUN_ROOT="$root" timeout 600 \
    bash "$src/scripts/run.sh" -h >"$work/out" 2>"$work/err" </dev/null
  local rc=$?
  stop_wine
  if [ "$rc" -ne 0 ]; then
    fail "$1: scripts/run.sh -h ended with status $rc"; show "$work/out"; show "$work/err"
    return 1
  fi
}

# same_as_shipped LABEL: every file of data/ (and the program) is in the
# program folder, byte for byte.
same_as_shipped() {
  local n=0 rel
  while IFS= read -r -d '' rel; do
    n=$((n + 1))
    if [ ! -f "$prog/$rel" ]; then fail "$1: data/$rel is not in the program folder"
    elif ! cmp -s "$src/data/$rel" "$prog/$rel"; then fail "$1: $rel in the program folder is not as shipped"; fi
  done < <(cd "$src/data" && find . -type f -printf '%P\0')
  [ "$n" -gt 0 ] || fail "$1: no files found under data/"
  cmp -s "$build/sweepora.exe" "$prog/sweepora.exe" || fail "$1: sweepora.exe in the program folder is not the build's"
}

case "$mode" in
unattended)
  if run_h "first run"; then
    same_as_shipped "first run"
    # The user's own files, a shipped file changed since, and a help page
    # that is no longer shipped.
    printf '[KeptByInstall]\r\nMarker=the user set this\r\n' >>"$prog/settings.ini"
    printf 'C:\\kept-by-install\\*.keep\r\n' >"$prog/IFI.txt"
    cp "$prog/IFI.txt" "$work/IFI.txt"
    echo "an older tip" >"$prog/tips.txt"
    echo "an older page" >"$prog/Help/help.htm"
    echo "a dropped page" >"$prog/Help/dropped.htm"
    if run_h "second run"; then
      same_as_shipped "second run"
      grep -qs '^Marker=the user set this' "$prog/settings.ini" || fail "second run: the user's settings.ini lost its entries"
      cmp -s "$work/IFI.txt" "$prog/IFI.txt" || fail "second run: the user's IFI.txt was changed"
      [ ! -e "$prog/Help/dropped.htm" ] || fail "second run: a help page no longer shipped was left behind"
    fi
  fi
  ;;
window)
  for tool in xvfb-run xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then echo "SKIPPED: $tool is not installed"; exit 77; fi
  done
  # The README's command; the shell in between only tells this check which
  # display and X authority xvfb-run chose.
  SWEEPORA_BUILD="$build" SWEEPORA_RUN_ROOT="$root" setsid xvfb-run -a -s "-screen 0 $SWEEPORA_XVFB_SCREEN" \
    bash -c 'printf "%s\n%s\n" "$DISPLAY" "$XAUTHORITY" >"$1.part" && mv "$1.part" "$1"; exec bash "$2"' \
    _ "$work/display" "$src/scripts/run.sh" >"$work/out" 2>"$work/err" </dev/null &
  run_pid=$!
  shown=""
  for _ in $(seq 1 3000); do
    if [ -s "$work/display" ]; then
      { read -r disp; read -r auth; } <"$work/display"
      # The main window's own X window: titled as the program, mapped and
      # of a real size (Wine also keeps small unmapped helper windows).
      for id in $(DISPLAY="$disp" XAUTHORITY="$auth" xwininfo -root -tree 2>/dev/null |
                  sed -n 's/^ *\(0x[0-9a-f]*\) "Sweepora": .*/\1/p'); do
        info="$(DISPLAY="$disp" XAUTHORITY="$auth" xwininfo -id "$id" 2>/dev/null)"
        w="$(sed -n 's/^ *Width: //p' <<<"$info")"
        h="$(sed -n 's/^ *Height: //p' <<<"$info")"
        if grep -q 'Map State: IsViewable' <<<"$info" && [ "${w:-0}" -ge 300 ] && [ "${h:-0}" -ge 200 ]; then
          shown="$id ${w}x$h"
          break
        fi
      done
    fi
    [ -n "$shown" ] && break
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -n "$shown" ]; then
    echo "main window shown: $shown"
    [ -e "$prog/Help/help.htm" ] || fail "the window run did not install the help pages"
  else
    fail "scripts/run.sh under xvfb-run showed no main window"
    show "$work/out"; show "$work/err"
    [ -s "$work/display" ] && DISPLAY="$disp" XAUTHORITY="$auth" xwininfo -root -tree 2>&1 | head -40
  fi
  ;;
*)
  echo "usage: $0 SOURCE_DIR BUILD_DIR unattended|window" >&2
  exit 2
  ;;
esac

if [ "$failures" -eq 0 ]; then
  stop_wine
  rm -rf "$root"
fi
exit $((failures > 0))
