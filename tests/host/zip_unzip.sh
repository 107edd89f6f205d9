#!/usr/bin/env bash
# zip_unzip.sh MODE TOOL SOURCE_DIR: host-side checks of what zipcheck_tool does
# inside the test Wine prefix (SWEEPORA_PREFIX_ROOT).
#   archive  entries of every kind, added one call each; unzip -t and unzip -l
#   zip64    an entry of more than 4 GiB, and one added beyond 4 GiB; unzip -t
#   symlink  RemoveFile on Unix symbolic links by every method; the targets stay
#   runs     an archive written across checkpoints and a stop, and a copy of it as a
#            kill left it, before and after its repair; unzip -t, -l and -p
set -euo pipefail
mode="$1"
tool="$2"
src="$3"
: "${SWEEPORA_PREFIX_ROOT:?set by CTest}"
export LC_ALL=C.UTF-8
errlog="$(mktemp)"
trap 'rm -f "$errlog"' EXIT
# Runs the tool under Wine; on failure Wine's own messages are shown.
run() {
  local rc=0
  "$src/cmake/wine-run.sh" "$tool" "$@" </dev/null 2>"$errlog" || rc=$?
  if [ $rc -ne 0 ]; then
    echo "zipcheck_tool $1 ended with $rc:" >&2
    cat "$errlog" >&2
  fi
  return $rc
}
drive_c="$SWEEPORA_PREFIX_ROOT/prefix/drive_c"
fail() { echo "FAIL: $*"; exit 1; }

case "$mode" in
archive)
  work="$drive_c/swtests/zipcheck"
  rm -rf "$work"
  mkdir -p "$work"
  run make 'C:\swtests\zipcheck\files' 'C:\swtests\zipcheck\backup.zip' || fail "the tool could not write the archive"
  unzip -t "$work/backup.zip" || fail "unzip -t"
  listing="$(unzip -l "$work/backup.zip")" || fail "unzip -l"
  echo "$listing"
  for name in plain.txt sub/deep/noise.bin empty.dat hidden_readonly.txt system.ini 'Αθήνα 東京.txt'; do
    grep -qF "swtests/zipcheck/files/$name" <<<"$listing" || fail "unzip -l does not list $name"
  done
  # A name the ANSI code page (1252 in the test prefix) holds is stored in it, without
  # the UTF-8 flag; unzip shows such a name's bytes as they are.
  ansi=$'swtests/zipcheck/files/caf\xe9.txt'
  grep -qaF "$ansi" <<<"$listing" || fail "café.txt is not listed by its code page 1252 name"
  cmp <(unzip -p "$work/backup.zip" "$ansi") "$work/files/café.txt" || fail "unzip -p gives other bytes for café.txt"
  grep -qE '^ +0 .*swtests/zipcheck/files/empty.dat$' <<<"$listing" || fail "empty.dat is not listed with 0 bytes"
  grep -qE '^ +200000 .*swtests/zipcheck/files/plain.txt$' <<<"$listing" || fail "plain.txt is not listed with its size"
  # The DOS attributes travel with the entries (zipinfo shows read-only as a missing
  # "w", then archive, hidden, system).
  # Read once, then searched: "zipinfo | grep -q" under pipefail fails whenever
  # grep has its line and leaves before zipinfo has written the rest.
  details="$(zipinfo "$work/backup.zip")" || fail "zipinfo"
  grep -qE '^-r--ah- .* swtests/zipcheck/files/hidden_readonly.txt$' <<<"$details" ||
    fail "hidden_readonly.txt is not stored as hidden and read-only"
  grep -qE '^-rw-ahs .* swtests/zipcheck/files/system.ini$' <<<"$details" ||
    fail "system.ini is not stored as hidden and system"
  grep -qE '^-rw-a-- .* swtests/zipcheck/files/plain.txt$' <<<"$details" ||
    fail "plain.txt is not stored as a plain file"
  # Every entry's content, as unzip extracts it, is the file the tool wrote.
  for name in plain.txt sub/deep/noise.bin empty.dat hidden_readonly.txt 'Αθήνα 東京.txt'; do
    cmp <(unzip -p "$work/backup.zip" "swtests/zipcheck/files/$name") "$work/files/$name" ||
      fail "unzip -p gives other bytes for $name"
  done
  rm -rf "$work"
  ;;
zip64)
  work="$drive_c/swtests/zipcheck64"
  rm -rf "$work"
  mkdir -p "$work"
  run big 'C:\swtests\zipcheck64' 'C:\swtests\zipcheck64\big.zip' || fail "the tool could not add the big file"
  unzip -t "$work/big.zip" || fail "unzip -t"
  unzip -l "$work/big.zip"
  big_listing="$(unzip -l "$work/big.zip")" || fail "unzip -l"
  grep -qE '^ *4294979641 .*big/big.bin$' <<<"$big_listing" || fail "unzip -l does not show 4294979641 bytes"
  [ "$(unzip -p "$work/big.zip" big/big.bin | head -c 5)" = start ] || fail "the entry does not begin as the file did"
  rm -f "$work/big.zip"
  # An entry whose local header lies beyond 4 GiB, behind a 4 GiB hole. unzip -l
  # reads the zip64 end records, unzip -p finds the entry by its zip64 offset and
  # checks its CRC (testing the whole archive would only read 4 GiB of zeros again).
  run offsets 'C:\swtests\zipcheck64' 'C:\swtests\zipcheck64\offsets.zip' || fail "the tool could not add after 4 GiB"
  unzip -l "$work/offsets.zip" || fail "unzip -l of the archive grown beyond 4 GiB"
  [ "$(unzip -p "$work/offsets.zip" after.txt)" = "added after four gibibytes" ] || fail "unzip -p after.txt"
  unzip -tq "$work/offsets.zip" after.txt || fail "unzip -t after.txt"
  rm -rf "$work"
  ;;
symlink)
  work="$drive_c/swtests/linkcheck"
  outside="$SWEEPORA_PREFIX_ROOT/linkcheck-outside.txt"
  rm -rf "$work"
  mkdir -p "$work/backup"
  echo "target data" >"$work/target.txt"
  echo "outside data" >"$outside"
  chmod 444 "$work/target.txt" "$outside"
  trash="$SWEEPORA_PREFIX_ROOT/xdg/data/Trash/files"
  for method in 1 2 3 4; do
    for kind in inside outside; do
      link="$work/link-$kind-$method.txt"
      if [ $kind = inside ]; then target="$work/target.txt"; ln -s target.txt "$link"; else target="$outside"; ln -s "$outside" "$link"; fi
      out="$(run remove "C:\\swtests\\linkcheck\\link-$kind-$method.txt" $method 'C:\swtests\linkcheck\backup\')" ||
        fail "the tool did not run"
      echo "method $method, link to a file $kind the drive: $out"
      [ -f "$target" ] || fail "method $method removed the target of the $kind link"
      [ "$(cat "$target")" = "$(basename "$target" .txt | sed 's/linkcheck-//') data" ] || fail "method $method changed the target's data"
      [ "$(stat -c %a "$target")" = 444 ] || fail "method $method changed the target's mode"
      case "$(ls "$trash" 2>/dev/null)" in *"link-$kind-$method"*) fail "method $method put the target into the recycle bin" ;; esac
      case "$out" in
        removed=1*) [ ! -L "$link" ] || fail "reported removed, but the link is still there" ;;
        removed=0\ failed=1*) [ -L "$link" ] || fail "reported not removed, but the link is gone" ;;
        *) fail "unexpected tool output: $out" ;;
      esac
    done
  done
  chmod 644 "$work/target.txt" "$outside"
  rm -rf "$work" "$outside"
  ;;
runs)
  work="$drive_c/swtests/zipruns"
  rm -rf "$work"
  mkdir -p "$work/files"
  run run 'C:\swtests\zipruns\files' 'C:\swtests\zipruns\run.zip' 'C:\swtests\zipruns\killed.zip' ||
    fail "the tool could not write the archive"
  unzip -t "$work/run.zip" || fail "unzip -t of the archive written across checkpoints"
  [ "$(unzip -Z1 "$work/run.zip" | wc -l)" = 150 ] || fail "unzip does not list 150 entries"
  for i in 0 63 64 99 100 128 149; do
    cmp <(unzip -p "$work/run.zip" "run/f$i.txt") "$work/files/f$i.txt" || fail "unzip -p gives other bytes for f$i.txt"
  done
  # What a kill after 130 adds left has no directory unzip can use; after the repair
  # it holds the 130 entries and the one added after the repair.
  ! unzip -tq "$work/killed.zip" >/dev/null 2>&1 || fail "the killed run's archive already had a directory"
  run repair 'C:\swtests\zipruns\killed.zip' 'C:\swtests\zipruns\added.txt' || fail "the repair failed"
  unzip -t "$work/killed.zip" || fail "unzip -t of the repaired archive"
  [ "$(unzip -Z1 "$work/killed.zip" | wc -l)" = 131 ] || fail "the repaired archive does not list 131 entries"
  for i in 0 99 129; do
    cmp <(unzip -p "$work/killed.zip" "run/f$i.txt") "$work/files/f$i.txt" || fail "repaired: other bytes for f$i.txt"
  done
  [ "$(unzip -p "$work/killed.zip" added.txt)" = "added after the repair" ] || fail "repaired: added.txt"
  rm -rf "$work"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "PASS: $mode"
