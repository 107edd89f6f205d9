#!/usr/bin/env bash
# run.sh [-s|-c|-h]: installs what is needed, builds Sweepora and starts it under
# Wine in the project's own prefix (build/wine-run). The program folder lives
# inside that prefix (C:\Program Files\Sweepora), so settings, lists and backups
# stay there. The window (and the summary of -c and -s) needs an X display;
# without one only -h, the unattended clean, runs (on the null graphics driver).
# SWEEPORA_BUILD: the build folder (default build); SWEEPORA_RUN_ROOT: the
# prefix's root folder (default BUILD/wine-run), so a check can run in its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$(cd "$here/.." && pwd)"
build="${SWEEPORA_BUILD:-$src/build}"
source "$here/x11-env.sh"
unattended=0
if [ $# -eq 1 ] && [ "$1" = -h ]; then unattended=1; fi
if [ -z "${DISPLAY:-}" ] && [ "$unattended" -eq 0 ]; then
  echo "sweepora: the window needs an X display (DISPLAY is not set): run on a desktop, or under a private X server with xvfb-run -a -s '-screen 0 $SWEEPORA_XVFB_SCREEN' $0 $*, or use -h for an unattended clean." >&2
  exit 3
fi
"$here/install-deps.sh"
"$here/build.sh" "$build"
gfx=null
[ -n "${DISPLAY:-}" ] && gfx=x11
root="${SWEEPORA_RUN_ROOT:-$build/wine-run}"
"$here/make-prefix.sh" "$root" "$gfx" >/dev/null
source "$here/wine-env.sh" "$root" "$gfx"
if [ "$gfx" = x11 ]; then sweepora_x11_prefix; fi
# Shipped files and folders are refreshed; the user's own (settings, lists) are kept.
"$here/install-program.sh" "$WINEPREFIX/drive_c/Program Files/Sweepora" "$build/sweepora.exe"
exec wine 'C:\Program Files\Sweepora\sweepora.exe' "$@"
