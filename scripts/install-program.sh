#!/usr/bin/env bash
# install-program.sh PROGRAM_FOLDER [EXE...]: puts the given program files and
# every shipped file and folder of data/ into PROGRAM_FOLDER. The one install
# step of run.sh, screenshot.sh and the host checks, so what a program folder
# holds cannot differ between them.
#
# Shipped files are refreshed each time and a shipped folder (the help pages)
# is replaced whole, so a page dropped from data/ does not linger. Nothing
# else in the folder is touched: the user's settings, lists and backups stay.
# The Plugins folder, where the user's own plug-ins are saved, is made when
# missing and never replaced; a file or link of that name is left alone.
# Should data/ ever carry a file under one of the user's own names (a default
# settings.ini, say), it is only put where the user has none yet.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
data="$(cd "$here/../data" && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM_FOLDER [EXE...]" >&2
  exit 2
fi
prog="$1"
shift
# The files the program writes for its user (Settings and the Options lists).
user_files=(settings.ini ck.txt UDFO.txt UDIFO.txt UDFI.txt IFI.txt IE.txt srch.txt UNFI.txt plg.txt chkItems.txt)

# A new copy beside the old one, then renamed over it: a program still running
# from the folder keeps the file it mapped instead of seeing it cut short.
put() {
  cp "$1" "$2.new-$$"
  mv -f "$2.new-$$" "$2"
}
mkdir -p "$prog"
for exe in "$@"; do
  put "$exe" "$prog/$(basename "$exe")"
done
shopt -s nullglob dotglob
for entry in "$data"/*; do
  name="$(basename "$entry")"
  if [ -d "$entry" ]; then
    rm -rf "${prog:?}/$name"
    cp -R "$entry" "$prog/$name"
  elif [[ " ${user_files[*]} " == *" $name "* ]]; then
    [ -e "$prog/$name" ] || put "$entry" "$prog/$name"
  else
    put "$entry" "$prog/$name"
  fi
done
if [ ! -e "$prog/Plugins" ] && [ ! -L "$prog/Plugins" ]; then
  mkdir "$prog/Plugins"
fi
