#!/usr/bin/env bash
# screenshot.sh FORMNAME OUT.png [BUILD_DIR]: renders one form (with formshot's
# sample content) on a private X server and saves the form's window as a PNG.
# FORMNAME: a window, e.g. FrmMain, FrmMain.Tools, FrmMain.Updates, FrmLog,
# FrmDeletetion or FrmOptions (an unknown name lists every form it can draw).
# Uses its own Wine prefix, BUILD_DIR/wine-x11, with the real graphics driver;
# the test prefix (null driver) is left alone. The page screenshots test runs it.
# With SWEEPORA_SHOT_REPORT=FILE, formshot's layout check (every visible
# control's place, overlaps and texts that do not fit) is written to FILE.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$(cd "$here/.." && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: $0 FORMNAME OUT.png [BUILD_DIR]" >&2
  exit 2
fi
form="$1"
out="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
build="$(cd "${3:-$src/build}" && pwd)"
root="$build/wine-x11"

# Xvfb and ImageMagick are only needed here, so they are installed on demand.
"$here/install-deps.sh" xvfb imagemagick
source "$here/x11-env.sh"

exe="$build/tools/formshot.exe"
cmake --build "$build" --target formshot >/dev/null

work="$(mktemp -d)"
xvfb_pid=""
wine_pid=""
cleanup() {
  set +e
  if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then kill "$wine_pid" 2>/dev/null; fi
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses: no lock file and no socket.
display=""
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display="$n"
    break
  fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 "$SWEEPORA_XVFB_SCREEN" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$display"

# The screenshot prefix: made once, reused afterwards.
if [ ! -f "$root/prefix/system.reg" ]; then
  "$here/make-prefix.sh" "$root" x11 >/dev/null
fi
source "$here/wine-env.sh" "$root" x11
export DISPLAY=":$display"
sweepora_x11_prefix

# A program folder with the shipped data files, fresh each time, so the form
# shows what the program's would (tips, lists) and nothing left by a former shot.
# Started from there, as the program is, so it reads its own version.
prog="$WINEPREFIX/drive_c/formshot"
rm -rf "$prog"
"$here/install-program.sh" "$prog" "$exe"
check=()
[ -n "${SWEEPORA_SHOT_REPORT:-}" ] && check=(--check)
wine 'C:\formshot\formshot.exe' "$form" 'C:\formshot' "${check[@]}" >"$work/out.txt" 2>"$work/err.txt" &
wine_pid=$!
rect=""
for _ in $(seq 1 900); do
  rect="$(grep -m1 '^shown ' "$work/out.txt" 2>/dev/null || true)"
  [ -n "$rect" ] && break
  if ! kill -0 "$wine_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$rect" ]; then
  echo "formshot did not show $form" >&2
  # Whether it ended, and how, tells a crash from a window that never came
  # (one still running after 90 s is stopped here: status 143).
  kill "$wine_pid" 2>/dev/null || true
  ended=0
  wait "$wine_pid" 2>/dev/null || ended=$?
  echo "formshot ended with status $ended" >&2
  wine_pid=""
  cat "$work/out.txt" "$work/err.txt" >&2
  exit 1
fi
read -r _ x y w h <<<"$rect"
import -display ":$display" -window root "$work/screen.png"
# The window's rectangle, kept on screen.
[ "$x" -lt 0 ] && { w=$((w + x)); x=0; }
[ "$y" -lt 0 ] && { h=$((h + y)); y=0; }
convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$out"
wait "$wine_pid" 2>/dev/null || true
wine_pid=""
if [ -n "${SWEEPORA_SHOT_REPORT:-}" ]; then
  grep -E '^(control|problem|problems) ' "$work/out.txt" | tr -d '\r' >"$SWEEPORA_SHOT_REPORT" || true
fi
echo "$out"
