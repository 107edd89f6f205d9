#!/usr/bin/env bash
# protected_folders.sh BUILD_DIR SOURCE_DIR PROTECTED_TOOL
#
# Hidden (-h) runs of the real sweepora.exe, under every deletion method, with
# a plug-in and user-defined folders that name protected folders and the folder
# above the profile by spellings their text does not give away:
#   - F: mapped onto the profile (so the profile's final path is "F:\"), and
#     C:\users, the folder above it, named as it is;
#   - G: mapped onto drive C:, and G:\users named;
#   - bind mounts of C:\users, of the profile and of the Windows folder
#     elsewhere on C: (where this host lets the test mount), named there;
#   - the 32-bit system folder, named as %WINDIR%\SysWOW64 and through G:.
# Canary files directly in C:\users, C:\users\Public, the profile, the Windows
# folder and the 32-bit system folder must survive every run; a plain folder
# named beside them must be emptied, to show the entries were carried out. A
# small tool then asks the file layer's check about each folder and every one
# must be refused (the hidden run shows its log to nobody).
#
# Everything happens in a Wine prefix of this test's own. The mounts are made in
# a mount namespace of this script's own, so they go when it ends, however it
# ends; each is also undone by a trap.
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
tool="$3"
if [ -z "${PROTECTED_NAMESPACE:-}" ] && [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  PROTECTED_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
root="$build/protected-wine"
# A fresh prefix each time: a run that failed may have emptied its folders.
rm -rf "$root"
"$src/scripts/make-prefix.sh" "$root" null >/dev/null || { echo "FAIL: the test prefix could not be made"; exit 1; }
source "$src/scripts/wine-env.sh" "$root" null
export WINEDEBUG=-all
drive_c="$WINEPREFIX/drive_c"
devices="$WINEPREFIX/dosdevices"
px="$drive_c/pfx"
prog="$px/prog"       # C:\pfx\prog: the program folder
bound="$px/bound"     # C:\pfx\bound: the mount points
failures=0
started=$SECONDS
label=setup
fail() { echo "FAIL [$label]: $*"; failures=$((failures + 1)); }

# Wine names the profile folder after the Unix user; "Public" is the shared one.
user_dir="$(find "$drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -print -quit)"
[ -n "$user_dir" ] || { echo "FAIL: the prefix has no user profile folder"; exit 1; }
user="$(basename "$user_dir")"
wow64="$drive_c/windows/syswow64"
canaries=("$drive_c/users/canary.dat" "$drive_c/users/Public/canary.dat" "$user_dir/canary.dat"
          "$drive_c/windows/canary.dat")
[ -d "$wow64" ] && canaries+=("$wow64/canary.dat")

mounted=()
undo_mounts() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" 2>/dev/null; done
  mounted=()
}
cleanup() {
  undo_mounts
  wineserver -k >/dev/null 2>&1
  rm -f "$devices/f:" "$devices/g:" "${canaries[@]}"
  rm -rf "$px"
}
trap cleanup EXIT

rm -rf "$px"
mkdir -p "$prog/Plugins" "$px/ok" "$px/okfolder"
"$src/scripts/install-program.sh" "$prog" "$build/sweepora.exe" "$tool" >/dev/null || { echo "FAIL: the program could not be installed"; exit 1; }
# F: is the profile, as a drive letter mapped there (or a substituted drive);
# G: is a second letter onto drive C:.
ln -sfn "../drive_c/users/$user" "$devices/f:"
ln -sfn ../drive_c "$devices/g:"

can_mount=0
if [ "$(id -u)" = 0 ] && [ -n "${PROTECTED_NAMESPACE:-}" ]; then
  mkdir -p "$px/probe/a" "$px/probe/b"
  if mount --bind "$px/probe/a" "$px/probe/b" 2>/dev/null; then
    umount "$px/probe/b"
    can_mount=1
  fi
  rm -rf "$px/probe"
fi
if [ $can_mount = 1 ]; then
  for pair in "users:$drive_c/users" "prof:$user_dir" "win:$drive_c/windows"; do
    mkdir -p "$bound/${pair%%:*}"
    if mount --bind "${pair#*:}" "$bound/${pair%%:*}"; then
      mounted+=("$bound/${pair%%:*}")
    else
      fail "bind mount of ${pair#*:}"
    fi
  done
else
  echo "SKIP: bind mounts: this host lets this test make no mounts (it needs root and a mount namespace of its own)"
fi

# The folders named, as the plug-in's entries ("recurse;delete subfolders;folder")
# and as user-defined folders. All of them must be refused.
refused_folders=('C:\users' "G:\\users" "G:\\users\\$user")
entries=('No;No;C:\users' 'Yes;Yes;C:\users' 'Yes;No;G:\users' "Yes;Yes;G:\\users\\$user")
if [ -d "$wow64" ]; then
  refused_folders+=('C:\windows\SysWOW64' 'G:\windows\syswow64')
  entries+=('Yes;No;%WINDIR%\SysWOW64' 'No;No;G:\windows\syswow64')
fi
if [ $can_mount = 1 ]; then
  refused_folders+=('C:\pfx\bound\users' 'C:\pfx\bound\prof' 'C:\pfx\bound\win')
  entries+=('Yes;Yes;C:\pfx\bound\users' 'Yes;No;C:\pfx\bound\prof' 'No;No;C:\pfx\bound\win')
  # The folder holding the mount points may be emptied: no walk enters a mount.
  entries+=('Yes;Yes;C:\pfx\bound')
fi

write_program() {  # write_program METHOD
  local states="" pos e
  for pos in $(seq 1 30); do
    [ "$pos" -gt 1 ] && states+=","
    if [ "$pos" = 2 ] || [ "$pos" = 21 ]; then states+="1"; else states+="0"; fi  # user-defined folders, plug-ins
  done
  printf '%s\r\n' "$states" >"$prog/chkItems.txt"
  printf '[General]\r\nDelMethod=%s\r\n' "$1" >"$prog/settings.ini"
  rm -rf "$prog/Backup"
  printf '1\001guard.spg\001guard\r\n' >"$prog/plg.txt"
  {
    printf 'D\001entries on protected folders\r\n'
    for e in "${entries[@]}"; do
      IFS=';' read -r recurse subfolders folder <<<"$e"
      printf 'F\001%s\001%s\001%s\\*.dat\r\n' "$recurse" "$subfolders" "$folder"
    done
    printf 'F\001No\001No\001C:\\pfx\\ok\\*.dat\r\n'
  } >"$prog/Plugins/guard.spg"
  {
    for e in "${refused_folders[@]}"; do printf '%s\r\n' "$e"; done
    printf 'C:\\pfx\\okfolder\r\n'
  } >"$prog/UDFO.txt"
}

run_hidden() {
  local rc=0
  (cd "$px"; timeout 300 wine 'C:\pfx\prog\sweepora.exe' -h </dev/null >/dev/null 2>&1) || rc=$?
  if [ $rc -eq 124 ]; then
    fail "the hidden run did not end within 300 s"
    wineserver -k >/dev/null 2>&1
  elif [ $rc -ne 0 ]; then
    fail "the hidden run ended with $rc"
  fi
}

for method in D R W B; do
  label="hidden run/$method"
  echo "== $label"
  for c in "${canaries[@]}"; do mkdir -p "$(dirname "$c")" && echo canary >"$c"; done
  echo junk >"$px/ok/junk.dat"
  echo junk >"$px/okfolder/junk.txt"
  write_program "$method"
  run_hidden
  for c in "${canaries[@]}"; do
    [ "$(cat "$c" 2>/dev/null)" = canary ] || fail "removed or changed: ${c#"$drive_c"/}"
  done
  [ ! -e "$px/ok/junk.dat" ] || fail "the plug-in's entry on a plain folder was not carried out"
  [ ! -e "$px/okfolder/junk.txt" ] || fail "the plain user-defined folder was not emptied"
  for m in "${mounted[@]}"; do mountpoint -q "$m" || fail "the mount point ${m#"$drive_c"/} is gone"; done
done

label="refusals"
echo "== $label"
answers="$(wine 'C:\pfx\prog\protected_tool.exe' "${refused_folders[@]}" 'C:\pfx\ok' </dev/null 2>/dev/null | tr -d '\r')"
for f in "${refused_folders[@]}"; do
  grep -qxF "$(printf 'refused\t%s\t' "$f")"'The folder "'"$f"'" is a system, program or profile folder, or holds one.' \
    <<<"$answers" || fail "not refused as a protected folder: $f"
done
grep -qxF "$(printf 'allowed\t%s' 'C:\pfx\ok')" <<<"$answers" || fail "a plain folder was refused"

echo "protected folders: $failures failure(s) in $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
