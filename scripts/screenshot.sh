#!/usr/bin/env bash
# screenshot.sh FORMNAME OUT.png [BUILD_DIR]: renders one form (with formshot's
# sample content) on a private X server and saves the form's window as a PNG.
# Uses its own Wine prefix, BUILD_DIR/wine-x11, with the real graphics driver;
# the test prefix (null driver) is left alone. A layout tool, not a test.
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
missing=()
command -v Xvfb >/dev/null 2>&1 || missing+=(xvfb)
command -v import >/dev/null 2>&1 || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null ||
    { DEBIAN_FRONTEND=noninteractive apt-get update >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; }
fi

exe="$build/tools/formshot.exe"
if [ ! -f "$exe" ]; then
  cmake --build "$build" --target formshot >/dev/null
fi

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
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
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
# There is no window manager on this display: let Wine draw the windows'
# frames and captions itself, as Windows would.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
# Wine draws the caption buttons with the Marlett font, which it finds only in
# the prefix's own font folder.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$fonts/marlett.ttf" ]; then
  for f in /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf /opt/wine*/share/wine/fonts/marlett.ttf; do
    if [ -f "$f" ]; then
      mkdir -p "$fonts" && cp "$f" "$fonts/"
      break
    fi
  done
fi

wine "$exe" "$form" >"$work/out.txt" 2>"$work/err.txt" &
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
  cat "$work/err.txt" >&2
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
echo "$out"
