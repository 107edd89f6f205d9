#!/usr/bin/env bash
# platform_edges.sh BUILD_DIR SOURCE_DIR EDGES_TOOL
#
# Hidden (-h) runs of the real sweepora.exe (and the restore step, through
# edges_tool.exe) against what the platform hides, in a Wine prefix of this
# test's own:
#   - Linux mounts inside the temporary folder (a bind-mounted outside folder,
#     a bind-mounted outside file, a tmpfs) under every deletion method, and a
#     restore into a bind-mounted folder and onto a bind-mounted file: every
#     outside byte survives. Mounts need root; where the host allows none the
#     check says so and goes on with the rest. All mounts are made in a mount
#     namespace of this script's own, so they go when it ends, however it ends;
#     each is also undone by a trap.
#   - A sparse 8 GiB file under the overwrite method: the drive grows by at most
#     a few MiB while it is overwritten, and the file goes.
#   - A 255-character name and a path of more than 300 characters, removed
#     under every method and restored (a new file, then over an existing one).
#   - The drive scans over a drive that is the program folder: none of its
#     files is offered (empty list files included).
#   - A user-defined-folders line of a path and 70,000 characters, with the
#     ignore lists present: the run ends by itself, and the list is refused.
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
tool="$3"
if [ -z "${EDGES_NAMESPACE:-}" ] && [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  EDGES_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
root="$build/edges-wine"
"$src/scripts/make-prefix.sh" "$root" null >/dev/null || { echo "FAIL: the test prefix could not be made"; exit 1; }
source "$src/scripts/wine-env.sh" "$root" null
export WINEDEBUG=-all
drive_c="$WINEPREFIX/drive_c"
px="$drive_c/px"
prog="$px/prog"          # C:\px\prog: the program folder
case_dir="$px/case"      # C:\px\case: each case
tmp="$case_dir/tmp"      # C:\px\case\tmp: the temporary folder of every run
out="$case_dir/outside"  # what the mounts show: never cleaned
trash="$XDG_DATA_HOME/Trash"
failures=0
started=$SECONDS
mounted=()
undo_mounts() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" 2>/dev/null; done
  mounted=()
}
trap 'undo_mounts; wineserver -k >/dev/null 2>&1; rm -rf "$px"' EXIT

fail() { echo "FAIL [$label]: $*"; failures=$((failures + 1)); }

rm -rf "$px"
mkdir -p "$prog" "$case_dir"
cp "$build/sweepora.exe" "$tool" "$prog/"
cp "$src"/data/Def*.txt "$prog/"
wine reg add 'HKCU\Environment' /v TEMP /d 'C:\px\case\tmp' /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v TMP /d 'C:\px\case\tmp' /f >/dev/null 2>&1
wineserver -w

# The settings and lists of one run: $1 method letter (D R W B), $2 ticked positions.
set_program() {
  local method="$1" ticked=",$2," pos states=""
  for pos in $(seq 1 30); do
    [ "$pos" -gt 1 ] && states+=","
    if [[ "$ticked" == *",$pos,"* ]]; then states+="1"; else states+="0"; fi
  done
  printf '%s\r\n' "$states" >"$prog/chkItems.txt"
  printf '[General]\r\nDelMethod=%s\r\n' "$method" >"$prog/settings.ini"
  rm -rf "$prog/UDFO.txt" "$prog/UDFI.txt" "$prog/UDIFO.txt" "$prog/IFI.txt" "$prog/IE.txt" "$prog/srch.txt" \
    "$prog/Backup"
}

run_hidden() {
  local rc=0
  (cd "$case_dir"; timeout 300 wine 'C:\px\prog\sweepora.exe' -h </dev/null >/dev/null 2>&1) || rc=$?
  if [ $rc -eq 124 ]; then
    fail "the hidden run did not end within 300 s"
    wineserver -k >/dev/null 2>&1
  elif [ $rc -ne 0 ]; then
    fail "the hidden run ended with $rc"
  fi
  return 0
}

restore_text() {  # restore_text ENTRY TEXT: prints the tool's answer, returns its exit code
  wine 'C:\px\prog\edges_tool.exe' restore 'C:\' "$1" "$2" </dev/null 2>/dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# Content hashes (with names) of every file below $1.
hashes() { (cd "$1" && find . -type f -exec sha1sum {} + 2>/dev/null | sort -k2); }

fresh_case() {
  label="$1"
  echo "== $label"
  undo_mounts
  rm -rf "$case_dir"
  mkdir -p "$tmp" "$out/photos/sub"
  echo "photo one" >"$out/photos/a.jpg"
  echo "photo two" >"$out/photos/sub/b.tmp"
  echo "single outside file" >"$out/single.tmp"
}

bind() {  # bind SOURCE TARGET
  mount --bind "$1" "$2" && mounted+=("$2")
}

# ------------------------------------------------------------------ mounts
can_mount=0
if [ "$(id -u)" = 0 ] && [ -n "${EDGES_NAMESPACE:-}" ]; then
  mkdir -p "$px/probe/a" "$px/probe/b"
  if mount --bind "$px/probe/a" "$px/probe/b" 2>/dev/null; then
    umount "$px/probe/b"
    can_mount=1
  fi
  rm -rf "$px/probe"
fi

if [ $can_mount = 0 ]; then
  echo "SKIP: mounts: this host lets this test make no mounts (it needs root and a mount namespace of its own)"
else
  for method in D R W B; do
    fresh_case "mounts in the temporary folder/$method"
    # A blank in the folder's name: the mount table writes it as an escape.
    mkdir -p "$tmp/bound photos" "$tmp/ram"
    : >"$tmp/bound-file.tmp"
    echo junk >"$tmp/junk.tmp"
    bind "$out/photos" "$tmp/bound photos" || fail "bind mount of a folder"
    bind "$out/single.tmp" "$tmp/bound-file.tmp" || fail "bind mount of a file"
    if mount -t tmpfs -o size=1m edges "$tmp/ram" 2>/dev/null; then
      mounted+=("$tmp/ram")
      echo "kept on the tmpfs" >"$tmp/ram/keep.tmp"
    fi
    outside_before="$(hashes "$out")"
    set_program "$method" 22
    run_hidden
    mountpoint -q "$tmp/bound photos" || fail "the folder mount point is gone"
    mountpoint -q "$tmp/bound-file.tmp" || fail "the file mount point is gone"
    if mountpoint -q "$tmp/ram"; then
      [ "$(cat "$tmp/ram/keep.tmp" 2>/dev/null)" = "kept on the tmpfs" ] || fail "a file on the tmpfs was touched"
    fi
    undo_mounts
    [ "$(hashes "$out")" = "$outside_before" ] || { fail "outside files changed:"; diff <(echo "$outside_before") <(hashes "$out") | head; }
    [ ! -e "$tmp/junk.tmp" ] || fail "the temporary folder was not cleaned"
  done

  fresh_case "restore through mounts"
  mkdir -p "$case_dir/rst/bound"
  : >"$case_dir/rst/bound-file.tmp"
  bind "$out/photos" "$case_dir/rst/bound" || fail "bind mount of a folder"
  bind "$out/single.tmp" "$case_dir/rst/bound-file.tmp" || fail "bind mount of a file"
  outside_before="$(hashes "$out")"
  for entry in px/case/rst/bound/a.jpg px/case/rst/bound/new.jpg px/case/rst/bound/sub/b.tmp \
               px/case/rst/bound/deeper/c.txt px/case/rst/bound-file.tmp; do
    answer="$(restore_text "$entry" "written by a restore")"
    rc=$?
    [ $rc -eq 3 ] || fail "a restore of $entry through a mount point was not refused ($rc: $answer)"
  done
  undo_mounts
  [ "$(hashes "$out")" = "$outside_before" ] || { fail "outside files changed:"; diff <(echo "$outside_before") <(hashes "$out") | head; }
  [ -z "$(ls -A "$case_dir/rst/bound")" ] || fail "the restore wrote beneath the mount point"
fi

# ------------------------------------------------------------------ sparse file
fresh_case "sparse 8 GiB file, overwrite method"
truncate -s 8G "$tmp/sparse.tmp"
head -c 1048576 /dev/urandom | dd of="$tmp/sparse.tmp" bs=1M seek=100 conv=notrunc status=none
head -c 5000 /dev/urandom | dd of="$tmp/sparse.tmp" bs=1 seek=$((6 * 1024 * 1024 * 1024 + 77)) conv=notrunc status=none
if [ "$(du -k "$tmp/sparse.tmp" | cut -f1)" -gt 65536 ]; then
  echo "SKIP: sparse: this file system makes no sparse files"
else
  base="$(du -sk "$tmp" | cut -f1)"
  set_program W 22
  peak_file="$(mktemp)"
  ( peak=0; while :; do k="$(du -sk "$tmp" 2>/dev/null | cut -f1)"; [ -n "$k" ] && [ "$k" -gt "$peak" ] && peak=$k && echo "$peak" >"$peak_file"; sleep 0.1; done ) &
  sampler=$!
  run_hidden
  kill "$sampler" 2>/dev/null; wait "$sampler" 2>/dev/null
  peak="$(cat "$peak_file")"; rm -f "$peak_file"
  grown=$(( ${peak:-$base} - base ))
  echo "  the temporary folder grew by at most ${grown} KiB while it was overwritten"
  [ "$grown" -le 4096 ] || fail "the drive grew by ${grown} KiB"
  [ -z "$(ls -A "$tmp")" ] || fail "the sparse file is still there: $(ls -A "$tmp" | head -3)"
fi

# ------------------------------------------------------------------ long names
name255="$(printf 'n%.0s' $(seq 251)).tmp"
deep_rel="$(printf 'a%.0s' $(seq 120))/$(printf 'b%.0s' $(seq 120))"
for method in D R W B; do
  fresh_case "long names/$method"
  mkdir -p "$tmp/$deep_rel"
  echo junk >"$tmp/$name255"
  echo junk >"$tmp/$deep_rel/f.tmp"
  echo junk >"$tmp/$deep_rel/$name255"
  outside_before="$(hashes "$out")"
  set_program "$method" 22
  run_hidden
  for f in "$tmp/$name255" "$tmp/$deep_rel/f.tmp" "$tmp/$deep_rel/$name255"; do
    # The host's trash keeps an index file named after the item plus ".trashinfo",
    # which no 255-character name leaves room for: the bin cannot take such a
    # file, and the recycle method then leaves it exactly as it was.
    if [ "$method" = R ] && [ "$(basename "$f")" = "$name255" ]; then
      [ "$(cat "$f" 2>/dev/null)" = junk ] || [ ! -e "$f" ] || fail "changed: ${#f}-character path"
      continue
    fi
    # The shell's file operation takes no path of 260 characters or more (the
    # deep folder's files have far longer ones): the recycle method leaves
    # such a file exactly as it was.
    if [ "$method" = R ] && [ "$f" != "$tmp/$name255" ]; then
      [ "$(cat "$f" 2>/dev/null)" = junk ] || fail "changed or lost: ${#f}-character path"
      continue
    fi
    [ ! -e "$f" ] || fail "not removed: ${#f}-character path ($(basename "$f" | cut -c1-20)...)"
  done
  [ "$(hashes "$out")" = "$outside_before" ] || fail "outside files changed"
  if [ "$method" = B ]; then
    zips=("$prog"/Backup/*.zip)
    if [ -f "${zips[0]}" ]; then
      listing="$(unzip -Z1 "${zips[0]}" 2>/dev/null)"
      for f in "$name255" "$deep_rel/f.tmp" "$deep_rel/$name255"; do
        grep -qxF "px/case/tmp/$f" <<<"$listing" || fail "not in the backup archive: ${#f}-character name"
      done
    else
      fail "no backup archive"
    fi
  fi
done
label="long names/restore"
for f in "$name255" "$deep_rel/$name255"; do
  for round in new existing; do
    answer="$(restore_text "px/case/tmp/$f" "restored $round")"
    rc=$?
    [ $rc -eq 0 ] || fail "the restore of a ${#f}-character name over a $round target was refused ($rc: $answer)"
    [ "$(cat "$tmp/$f" 2>/dev/null)" = "restored $round" ] || fail "the ${#f}-character name does not hold what was restored ($round)"
  done
done

# ------------------------------------------------------------------ the program folder
fresh_case "drive scans of the program folder"
set_program D 7,8
mkdir -p "$prog/Backup" "$prog/Plugins" "$prog/Help"
: >"$prog/UDFI.txt"; : >"$prog/UDFO.txt"; : >"$prog/UDIFO.txt"
: >"$prog/Plugins/empty.ini"; : >"$prog/Help/blank.htm"; echo old >"$prog/Backup/C_0101202012345.zip"
: >"$prog/stale.tmp"; echo x >"$prog/copy.bak"
printf 'P: Hard drive\r\n' >"$prog/srch.txt"
ln -sfn "$prog" "$WINEPREFIX/dosdevices/p:"
own_before="$(cd "$prog" && find . -path ./Backup -prune -o -type f ! -name '*.log' -print | sort; hashes "$prog/Backup")"
run_hidden
own_after="$(cd "$prog" && find . -path ./Backup -prune -o -type f ! -name '*.log' -print | sort; hashes "$prog/Backup")"
rm -f "$WINEPREFIX/dosdevices/p:"
missing="$(comm -23 <(echo "$own_before") <(echo "$own_after"))"
[ -z "$missing" ] || fail "files of the program folder were removed: $missing"

# ------------------------------------------------------------------ a line longer than any path
fresh_case "a user-defined-folders line of 70,000 characters"
set_program D 2
mkdir -p "$case_dir/uf"
echo junk >"$case_dir/uf/junk.txt"
{ printf 'C:\\px\\case\\uf'; head -c 70000 /dev/zero | tr '\0' x; printf '\r\nC:\\px\\case\\uf\r\n'; } >"$prog/UDFO.txt"
printf 'C:\\px\\case\\elsewhere\r\n' >"$prog/UDIFO.txt"
printf 'keep.me\r\n' >"$prog/IFI.txt"
printf 'keep\r\n' >"$prog/IE.txt"
run_hidden
[ -e "$case_dir/uf/junk.txt" ] || fail "a list holding a line longer than any path was acted on"
set_program D 2
printf 'C:\\px\\case\\uf\r\n' >"$prog/UDFO.txt"
run_hidden
[ ! -e "$case_dir/uf/junk.txt" ] || fail "the next run with a sound list did not clean"

echo "platform edges: $failures failure(s) in $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
