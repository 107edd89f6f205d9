#!/usr/bin/env bash
# hostile_fixtures.sh BUILD_DIR SOURCE_DIR
#
# Hidden (-h) runs of the real sweepora.exe against fixtures a hostile user could
# leave: names holding a backslash, trailing dots and blanks beside look-alike
# names, Unix links of every kind, a link in the recycle bin, a bin that cannot
# take a file, an empty backup path, and categories that fail. The fixtures are
# made with the host's tools (a Linux name may hold a backslash; a program inside
# Wine cannot make a Unix link), in a Wine prefix of this test's own, since the
# runs clean whole drives and empty the recycle bin.
#
# Each run checks that every byte outside the target survives (every entry of the
# fixture is hashed before and after, and the prefix's drive C: is listed before
# and after the suite) and that the target was cleaned where it should be, under
# each deletion method. A hidden run leaves no gap between scan and removal, so
# what changes in that gap (a folder swapped for a link, a file written to) is
# tested inside Wine instead (ReviewGapTest, RemovalCheckTest).
# SWEEPORA_HOSTILE_ONLY='<shell pattern>' runs only the matching runs of the table.
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
root="$build/hostile-wine"
"$src/scripts/make-prefix.sh" "$root" null >/dev/null || { echo "FAIL: the test prefix could not be made"; exit 1; }
source "$src/scripts/wine-env.sh" "$root" null
export WINEDEBUG=-all
drive_c="$WINEPREFIX/drive_c"
hx="$drive_c/hx"
prog="$hx/prog"            # C:\hx\prog: the program folder
case_dir="$hx/case"        # C:\hx\case: each fixture
trash="$XDG_DATA_HOME/Trash"
started=$SECONDS
failures=0
trap 'wineserver -k >/dev/null 2>&1' EXIT

fail() { echo "FAIL [$label]: $*"; failures=$((failures + 1)); }

# ------------------------------------------------------------------ program folder
rm -rf "$hx"
mkdir -p "$prog" "$case_dir"
"$src/scripts/install-program.sh" "$prog" "$build/sweepora.exe"
# The drive scans walk H:, which is the fixture's "drive" folder.
ln -sfn "$case_dir/drive" "$WINEPREFIX/dosdevices/h:"
# The temporary folder of every run, a few levels below the fixture, so a name
# like "..\..\..\" would lead to the fixture's own outside files.
wine reg add 'HKCU\Environment' /v TEMP /d 'C:\hx\case\up1\up2\tmp' /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v TMP /d 'C:\hx\case\up1\up2\tmp' /f >/dev/null 2>&1
# The Firefox profiles folder (below the profile's "Application Data") is the
# fixture's "appdata" folder.
# Wine names the profile folder after the Unix user; "Public" is the shared one.
user_dir="$(find "$drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -print -quit)"
if [ -z "$user_dir" ]; then echo "FAILED: the prefix has no user profile folder"; exit 1; fi
ln -sfn "$case_dir/appdata" "$user_dir/Application Data"
wine reg delete 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\VolumeCaches\Active Setup Temp Folders' \
  /v Folder /f >/dev/null 2>&1
wineserver -w

# The whole drive C: and D: (names, kinds, sizes, times, link targets), outside
# the fixture and the program folder, which the runs are allowed to change.
list_drives() {
  find "$drive_c" "$root/drive_d" \( -path "$hx" -o -path "$user_dir/Temp" \) -prune -o \
    -printf '%p\t%y\t%s\t%T@\t%l\n' 2>/dev/null | sort
}
drives_before="$(list_drives)"

# ------------------------------------------------------------------ snapshots
# One line per entry below $1: relative name, kind, and content hash or link target.
snapshot() {
  (cd "$1" && find . -mindepth 1 -printf '%P\0' | sort -z | while IFS= read -r -d '' p; do
    if [ -L "$p" ]; then printf '%s\tL\t%s\n' "$p" "$(readlink "$p")"
    elif [ -d "$p" ]; then printf '%s\tD\t\n' "$p"
    else printf '%s\tF\t%s\n' "$p" "$(sha1sum <"$p" | cut -c1-40)"; fi
  done)
}
# Content hashes of the regular files below $1, one a line, sorted.
hashes() { [ -d "$1" ] && find "$1" -type f -exec sha1sum {} + 2>/dev/null | cut -c1-40 | sort; }

declare -A before after
load() {  # load ARRAY SNAPSHOT_TEXT
  local -n into=$1
  into=()
  local rel rest
  while IFS=$'\t' read -r rel rest; do [ -n "$rel" ] && into["$rel"]="$rest"; done <<<"$2"
}

# ------------------------------------------------------------------ one run
# Writes the program's settings, the box states and the list files for a run.
# $1 method letter (D R W B); $2 ticked save positions (comma list); $3 backup path
# line ("" for the default). List files come from the case's own variables.
set_program() {
  local method="$1" ticked=",$2," pos states="" backup="$3"
  for pos in $(seq 1 30); do
    [ "$pos" -gt 1 ] && states+=","
    if [[ "$ticked" == *",$pos,"* ]]; then states+="1"; else states+="0"; fi
  done
  printf '%s\r\n' "$states" >"$prog/chkItems.txt"
  {
    printf '[General]\r\nDelMethod=%s\r\n' "$method"
    if [ "$backup" = empty ]; then printf '[Backup]\r\nPath=\r\nMethod=Always\r\n'; fi
  } >"$prog/settings.ini"
  rm -rf "$prog/UDFO.txt" "$prog/UDIFO.txt" "$prog/srch.txt" "$prog/Backup"
  [ -n "${udfo:-}" ] && printf '%s\r\n' "$udfo" >"$prog/UDFO.txt"
  [ -n "${udifo:-}" ] && printf '%s\r\n' "$udifo" >"$prog/UDIFO.txt"
  [ -n "${srch:-}" ] && printf '%s\r\n' "$srch" >"$prog/srch.txt"
  return 0
}

# Starts the hidden run; it must end by itself within the bound.
run_hidden() {
  local rc=0 t0=$SECONDS
  (cd "$case_dir/cwd" 2>/dev/null || cd "$case_dir"; timeout 120 wine 'C:\hx\prog\sweepora.exe' -h </dev/null >/dev/null 2>&1) || rc=$?
  if [ $rc -eq 124 ]; then
    fail "the hidden run did not end within 120 s"
    wineserver -k >/dev/null 2>&1
  elif [ $rc -ne 0 ]; then
    fail "the hidden run ended with $rc"
  fi
  echo "  run took $((SECONDS - t0)) s"
}

in_list() {  # in_list NAME ARRAY...
  local n="$1"; shift
  local x
  for x in "$@"; do [ "$x" = "$n" ] && return 0; done
  return 1
}

# Compares the fixture before and after. `gone`: must be removed; `maybe`: may
# be removed (a link that loses its own name), and is unchanged if still there;
# every other entry must be exactly as it was, and nothing new may appear.
check_fixture() {
  local rel
  for rel in "${!before[@]}"; do
    if in_list "$rel" "${gone[@]}"; then
      [ -z "${after[$rel]+x}" ] || fail "not cleaned: $rel"
    elif [ -z "${after[$rel]+x}" ]; then
      in_list "$rel" "${maybe[@]}" || fail "removed outside the target: $rel"
    elif [ "${after[$rel]}" != "${before[$rel]}" ]; then
      fail "changed: $rel (${before[$rel]} -> ${after[$rel]})"
    fi
  done
  for rel in "${!after[@]}"; do
    [ -n "${before[$rel]+x}" ] || fail "appeared: $rel"
  done
  for rel in "${gone[@]}"; do [ -n "${before[$rel]+x}" ] || fail "fixture error: $rel was never made"; done
}

# Where the removed files went: the bin, the archive, or nowhere.
check_method() {
  local method="$1" trash_before="$2" h
  local gone_hashes trash_new
  gone_hashes="$(for rel in "${gone[@]}"; do
    [ "${before[$rel]%%$'\t'*}" = F ] && printf '%s\n' "${before[$rel]#*$'\t'}"; done | sort)"
  trash_new="$(comm -13 <(printf '%s\n' "$trash_before") <(hashes "$trash/files"))"
  if [ "$method" = R ]; then
    for h in $gone_hashes; do grep -qx "$h" <<<"$trash_new" || fail "a removed file is not in the recycle bin ($h)"; done
  else
    [ -z "$trash_new" ] || fail "method $method put files into the recycle bin"
  fi
  if [ "$method" = B ]; then
    local zips=("$prog"/Backup/*.zip) unpacked
    if [ ! -f "${zips[0]}" ]; then
      [ -z "$gone_hashes" ] || fail "no backup archive in the program's Backup folder"
    else
      unpacked="$(mktemp -d)"
      for z in "${zips[@]}"; do
        unzip -tq "$z" >/dev/null || fail "unzip -t fails on $(basename "$z")"
        unzip -qo "$z" -d "$unpacked/$(basename "$z")" >/dev/null 2>&1
      done
      local in_zip; in_zip="$(hashes "$unpacked")"
      rm -rf "$unpacked"
      for h in $gone_hashes; do grep -qx "$h" <<<"$in_zip" || fail "a removed file is not in the backup archive ($h)"; done
    fi
  fi
}

# ------------------------------------------------------------------ fixtures
# Each fixture function builds its tree below $case_dir, and sets the ticked
# boxes, the list files, and the `gone` and `maybe` lists (relative to $case_dir).
# `dotted` holds target names that end in a dot or blank: the recycle bin is never
# handed such a name (the shell would drop the dot and act on the look-alike), and
# a backup archive cannot hold it (it could not be restored under that name), so
# those two methods leave it exactly as it was; the others remove it.
outside_tree() {  # precious data every link below points to
  mkdir -p "$case_dir/outside/tree/deeper" "$case_dir/outside/tree2"
  echo precious >"$case_dir/outside/tree/a.tmp"
  echo precious >"$case_dir/outside/tree/deeper/b.txt"
  : >"$case_dir/outside/tree/empty.tmp"
  echo precious >"$case_dir/outside/tree2/c.tmp"
  echo precious >"$case_dir/outside/single.tmp"
  : >"$case_dir/outside/empty.dat"
  echo "two up" >"$case_dir/up1/up.tmp"
  echo "one up" >"$case_dir/up1/up2/up.tmp"
  echo "case" >"$case_dir/top.tmp"
}

# Temporary files: a backslash in a name, and links of every kind in the folder.
fixture_temp() {
  local t="$case_dir/up1/up2/tmp"
  mkdir -p "$t/sub" "$t/link." "$t/..\\" "$t/..\\..\\..\\" "$t/sub/..\\"
  outside_tree
  echo junk >"$t/junk.tmp"
  echo junk >"$t/sub/junk2.tmp"
  echo junk >"$t/note.txt"
  : >"$t/sub/empty.tmp"
  echo held >"$t/..\\/held.tmp"
  echo held >"$t/..\\..\\..\\/held.tmp"
  echo held >"$t/sub/..\\/held.tmp"
  echo held >"$t/a\\b.tmp"
  ln -s "$case_dir/outside/tree" "$t/link"              # beside the empty look-alike "link."
  ln -s ../../../outside/tree2 "$t/rel-dirlink"         # relative
  ln -s "$case_dir/outside/single.tmp" "$t/abs-filelink.tmp"
  ln -s ../../../../outside/single.tmp "$t/sub/rel-filelink.tmp"
  ln -s "$case_dir/outside/empty.dat" "$t/emptylink.tmp"
  ln -s "$case_dir/nowhere" "$t/dangling.tmp"
  ln -s "$case_dir/nowhere/dir" "$t/dangling-dir"
  ln -s .. "$t/sub/ancestor"                            # to an ancestor: a loop
  ln -s "$case_dir" "$t/case-root"
  ticked=22
  gone=(up1/up2/tmp/junk.tmp up1/up2/tmp/sub/junk2.tmp up1/up2/tmp/note.txt up1/up2/tmp/sub/empty.tmp
        up1/up2/tmp/link.)
  dotted=()
  maybe=(up1/up2/tmp/link up1/up2/tmp/rel-dirlink up1/up2/tmp/abs-filelink.tmp up1/up2/tmp/sub/rel-filelink.tmp
         up1/up2/tmp/emptylink.tmp up1/up2/tmp/dangling.tmp up1/up2/tmp/dangling-dir up1/up2/tmp/sub/ancestor
         up1/up2/tmp/case-root)
}

# The drive scans (unnecessary and empty files) over H:, with look-alike names
# whose dot or blank the platform would drop, an excluded folder beside its empty
# look-alike, and links to files and folders outside the drive.
fixture_drive() {
  local d="$case_dir/drive"
  mkdir -p "$d/keep" "$d/keep." "$d/sub/..\\" "$d/link." "$case_dir/up1/up2"
  outside_tree
  echo junk >"$d/plain.tmp"
  echo junk >"$d/~report."          # matches ~*.*
  echo precious >"$d/~report"       # no match
  echo junk >"$d/~memo. "           # matches ~*.*
  echo precious >"$d/~memo"         # no match
  : >"$d/ledger."                   # empty
  echo precious >"$d/ledger"
  : >"$d/notes "                    # empty
  echo precious >"$d/notes"
  echo precious >"$d/keep/kept.tmp"  # in an excluded folder
  : >"$d/keep/kept-empty.txt"
  echo held >"$d/sub/..\\/held.tmp"
  echo held >"$d/sub/x\\y.tmp"
  ln -s "$case_dir/outside/tree" "$d/link"
  ln -s ../outside/tree2 "$d/rel-dirlink"
  ln -s "$case_dir/outside/single.tmp" "$d/filelink.tmp"
  ln -s ../outside/empty.dat "$d/emptylink.dat"
  ln -s "$case_dir/nowhere.tmp" "$d/dangling.tmp"
  ln -s .. "$d/sub/ancestor"
  ticked=7,8
  srch='H: Hard drive'
  udifo='H:\keep'
  gone=(drive/plain.tmp)
  dotted=("drive/~report." "drive/~memo. " drive/ledger. "drive/notes ")
  maybe=(drive/link drive/rel-dirlink drive/filelink.tmp drive/emptylink.dat drive/dangling.tmp drive/sub/ancestor)
}

# User-defined folders: the listed folder holds an excluded folder beside its
# empty look-alike, a link beside its empty look-alike, and links out.
fixture_userfolders() {
  local u="$case_dir/uf"
  mkdir -p "$u/keep" "$u/keep." "$u/link." "$u/deep/..\\" "$case_dir/up1/up2"
  outside_tree
  echo junk >"$u/junk.txt"
  echo junk >"$u/deep/junk.txt"
  echo precious >"$u/keep/kept.txt"
  echo held >"$u/deep/..\\/held.txt"
  ln -s "$case_dir/outside/tree" "$u/link"
  ln -s "$case_dir/outside/single.tmp" "$u/filelink.txt"
  ln -s ../.. "$u/deep/ancestor"
  ticked=2
  udfo='C:\hx\case\uf'
  udifo='C:\hx\case\uf\keep'
  gone=(uf/junk.txt uf/deep/junk.txt)
  dotted=()
  maybe=(uf/link uf/filelink.txt uf/deep/ancestor)
}

# The Firefox categories (their files go outright, whatever the method) in a
# profiles folder with a backslash in names, a link beside its empty look-alike
# "Cache.", links to another profile's files, and a cache subfolder.
fixture_firefox() {
  local f="$case_dir/appdata/Mozilla/Firefox/Profiles" o="$case_dir/outside/ff"
  local p="$f/p1.default"
  mkdir -p "$p/Cache/sub" "$f/..\\/Cache" "$p/..\\..\\..\\" "$f/p3/Cache." "$o/Cache"
  outside_tree
  for n in cookies.txt history.dat key.s formhistory.dat downloads.rdf Cache/c1 Cache/c2.bin; do echo junk >"$p/$n"; done
  echo precious >"$p/prefs.js"
  echo precious >"$p/Cache/sub/kept"          # not directly in the cache folder
  echo held >"$f/..\\/cookies.txt"
  echo held >"$f/..\\/Cache/c"
  echo held >"$p/..\\..\\..\\/cookies.txt"
  echo precious >"$o/cookies.txt"
  echo precious >"$o/Cache/c"
  ln -s "$o" "$f/p2"                           # a whole profile elsewhere
  ln -s "$o/Cache" "$f/p3/Cache"               # beside the empty look-alike "Cache."
  ln -s "$case_dir/outside/single.tmp" "$p/signons.txt"
  ticked=25,26,27,28,29,30
  gone=()
  for n in cookies.txt history.dat key.s formhistory.dat downloads.rdf Cache/c1 Cache/c2.bin; do
    gone+=("appdata/Mozilla/Firefox/Profiles/p1.default/$n")
  done
  maybe=(appdata/Mozilla/Firefox/Profiles/p2 appdata/Mozilla/Firefox/Profiles/p3/Cache
         appdata/Mozilla/Firefox/Profiles/p1.default/signons.txt)
}

# ------------------------------------------------------------------ the runs
start_case() {  # start_case LABEL: a fresh fixture folder and list settings
  label="$1"
  echo "== $label"
  rm -rf "$case_dir"
  mkdir -p "$case_dir/cwd" "$case_dir/up1/up2/tmp"
  ticked="" srch="" udfo="" udifo=""
  gone=() dotted=() maybe=()
}

# One fixture under one deletion method (and, for "empty", an empty backup path).
run_case() {  # run_case FIXTURE METHOD [empty]
  local fixture="$1" method="$2" backup="${3:-}"
  start_case "$fixture/$method${backup:+/$backup-backup-path}"
  "fixture_$fixture"
  if [ "$method" != R ] && [ "$method" != B ]; then gone+=("${dotted[@]}"); fi
  set_program "$method" "$ticked" "$backup"
  load before "$(snapshot "$case_dir")"
  local trash_before; trash_before="$(hashes "$trash/files")"
  run_hidden
  load after "$(snapshot "$case_dir")"
  check_fixture
  check_method "$method" "$trash_before"
}

# The bin cannot take a file (the trash is a plain file): with the bin method
# every file stays exactly where it was.
case_bin_cannot_take() {
  start_case bin-cannot-take
  rm -rf "$trash"
  mkdir -p "$case_dir/up1/up2/tmp/sub"
  echo junk >"$case_dir/up1/up2/tmp/a.tmp"
  echo junk >"$case_dir/up1/up2/tmp/sub/b.tmp"
  mkdir -p "$(dirname "$trash")" && echo "not a folder" >"$trash"
  set_program R 22 ""
  load before "$(snapshot "$case_dir")"
  run_hidden
  load after "$(snapshot "$case_dir")"
  check_fixture
  [ "$(cat "$trash")" = "not a folder" ] || fail "the trash file was changed"
  rm -f "$trash"
}

# Links in the bin (to a file, to a folder, relative, and one inside a folder in
# the bin): emptying it never reaches what they lead to; the rest is emptied.
case_bin_link() {
  start_case bin-link
  rm -rf "$trash"
  mkdir -p "$trash/files/box" "$trash/info"
  outside_tree
  echo junk >"$trash/files/plain.txt"
  ln -s "$case_dir/outside/single.tmp" "$trash/files/filelink.tmp"
  ln -s "$case_dir/outside/tree" "$trash/files/dirlink"
  ln -s "$(realpath --relative-to="$trash/files" "$case_dir/outside/empty.dat")" "$trash/files/rel-filelink"
  ln -s "$case_dir/outside/tree2/c.tmp" "$trash/files/box/inner.tmp"
  local n
  for n in plain.txt filelink.tmp dirlink rel-filelink box; do
    printf '[Trash Info]\nPath=/tmp/%s\nDeletionDate=2026-01-02T03:04:05\n' "$n" >"$trash/info/$n.trashinfo"
  done
  set_program D 1 ""
  load before "$(snapshot "$case_dir")"
  run_hidden
  load after "$(snapshot "$case_dir")"
  check_fixture
  [ ! -e "$trash/files/plain.txt" ] || fail "the plain file in the bin was not emptied"
  for n in filelink.tmp dirlink rel-filelink box; do
    # Either gone by its own name, or still in the bin with its entry as it was.
    if [ -e "$trash/files/$n" ] || [ -L "$trash/files/$n" ]; then
      [ -f "$trash/info/$n.trashinfo" ] || fail "$n stayed in the bin without its entry"
    fi
  done
  case "$(ls "$trash/info")" in *swpr-aside*) fail "an entry was left set aside" ;; esac
  rm -rf "$trash"
}

# An index entry of the bin that is a link: emptying would delete the entry's
# target along with the item, so the bin is left as it is.
case_bin_entry_link() {
  start_case bin-entry-link
  rm -rf "$trash"
  mkdir -p "$trash/files" "$trash/info"
  outside_tree
  echo junk >"$trash/files/item.txt"
  ln -s "$case_dir/outside/single.tmp" "$trash/info/item.txt.trashinfo"
  set_program D 1 ""
  load before "$(snapshot "$case_dir")"
  run_hidden
  load after "$(snapshot "$case_dir")"
  check_fixture
  [ -L "$trash/info/item.txt.trashinfo" ] || fail "the entry link is gone"
  rm -rf "$trash"
}

# Categories that fail in a hidden run (a bad Active Setup folder value, a search
# options file that cannot be read, a history store that cannot be cleared) write
# to the log; the run goes on to the temporary files and ends by itself, and the
# next hidden start works as well.
case_failing_categories() {
  local key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\VolumeCaches\Active Setup Temp Folders'
  start_case failing-categories
  echo junk >"$case_dir/up1/up2/tmp/first.tmp"
  wine reg add "$key" /v Folder /d '?:\x' /f >/dev/null 2>&1
  set_program D 3,7,13,22 ""
  mkdir -p "$prog/srch.txt"  # a folder where the file should be: it cannot be read
  run_hidden
  [ ! -e "$case_dir/up1/up2/tmp/first.tmp" ] || fail "the run did not go on to the temporary files"
  echo junk >"$case_dir/up1/up2/tmp/second.tmp"
  run_hidden
  [ ! -e "$case_dir/up1/up2/tmp/second.tmp" ] || fail "the next hidden start did not clean"
  rm -rf "$prog/srch.txt"
  wine reg delete "$key" /v Folder /f >/dev/null 2>&1
}

# Every run of the suite; SWEEPORA_HOSTILE_ONLY (a shell pattern) picks some.
runs=()
for fixture in temp drive userfolders; do
  for method in D R W B; do runs+=("run_case $fixture $method"); done
done
# An empty backup path means the program's own Backup folder (check_method looks
# there), never the current folder (the fixture's "cwd", which must stay empty).
runs+=("run_case firefox D" "run_case temp B empty" case_bin_cannot_take case_bin_link case_bin_entry_link
      case_failing_categories)
for r in "${runs[@]}"; do
  # shellcheck disable=SC2254
  case "$r" in ${SWEEPORA_HOSTILE_ONLY:-*}) $r ;; esac
done

# ------------------------------------------------------------------ the rest of the drives
label="drives"
wineserver -w
drives_after="$(list_drives)"
if [ "$drives_before" != "$drives_after" ]; then
  fail "the prefix's drives changed outside the fixtures:"
  diff <(echo "$drives_before") <(echo "$drives_after") | head -20
fi

rm -rf "$hx"
echo "hostile fixtures: $failures failure(s) in $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
