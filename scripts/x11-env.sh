# Sourced: x11-env.sh
# The one place for what a Sweepora window needs on an X display, shared by
# run.sh and screenshot.sh.
#
# SWEEPORA_XVFB_SCREEN: the screen of a private X server (Xvfb) for the window.
SWEEPORA_XVFB_SCREEN="${SWEEPORA_XVFB_SCREEN:-1280x1024x24}"

# sweepora_x11_prefix: call with DISPLAY set and wine-env.sh sourced. On a
# display without a window manager (Xvfb) Wine draws the windows' frames and
# captions itself, as Windows would; under a window manager the manager does.
# Wine draws the caption buttons with the Marlett font (Debian's fonts-wine);
# a copy in the prefix's font folder serves when that package is missing.
sweepora_x11_prefix() {
  local managed=N
  if command -v xprop >/dev/null 2>&1 &&
     xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    managed=Y
  fi
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" f
  if [ ! -f "$fonts/marlett.ttf" ]; then
    for f in /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf /opt/wine*/share/wine/fonts/marlett.ttf; do
      if [ -f "$f" ]; then
        mkdir -p "$fonts" && cp "$f" "$fonts/"
        break
      fi
    done
  fi
}
