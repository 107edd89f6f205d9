#!/usr/bin/env bash
# make-prefix.sh ROOT [null|x11]: creates (or repairs) the Wine prefix under ROOT.
# The prefix gets no Z: drive (it would map the host's whole root into the
# program's drive list) and, for headless use, the null graphics driver.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(mkdir -p "$1" && cd "$1" && pwd)"
gfx="${2:-null}"
source "$here/wine-env.sh" "$root" "$gfx"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
rm -f "$WINEPREFIX/dosdevices/z:" "$WINEPREFIX/dosdevices/z::"
# A second hard drive D: inside the prefix's own tree, for tests that span drives.
mkdir -p "$root/drive_d"
ln -sfn "$root/drive_d" "$WINEPREFIX/dosdevices/d:"
if [ "$gfx" = null ]; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
else
  wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
fi
# A crashing program ends at once instead of waiting in the debugger, which
# nobody attends in a test run.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f >/dev/null 2>&1
wineserver -w
rm -f "$WINEPREFIX/dosdevices/z:"
test ! -e "$WINEPREFIX/dosdevices/z:"
echo "prefix ready: $WINEPREFIX"
