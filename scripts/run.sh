#!/usr/bin/env bash
# run.sh [-s|-c|-h]: installs what is needed, builds Sweepora and starts it under
# Wine in the project's own prefix (build/wine-run). The program folder lives
# inside that prefix (C:\Program Files\Sweepora), so settings, lists and backups
# stay there. With a display the main window opens; without one the null
# graphics driver is used, which is enough for -c, -s and -h.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$(cd "$here/.." && pwd)"
build="${SWEEPORA_BUILD:-$src/build}"
"$here/install-deps.sh"
"$here/build.sh" "$build"
gfx=null
[ -n "${DISPLAY:-}" ] && gfx=x11
root="$build/wine-run"
"$here/make-prefix.sh" "$root" "$gfx" >/dev/null
source "$here/wine-env.sh" "$root" "$gfx"
prog="$WINEPREFIX/drive_c/Program Files/Sweepora"
mkdir -p "$prog"
cp -f "$build/sweepora.exe" "$prog/"
# Shipped data files are refreshed; the user's own files (settings, lists) are kept.
for f in "$src"/data/*; do cp -f "$f" "$prog/"; done
exec wine 'C:\Program Files\Sweepora\sweepora.exe' "$@"
