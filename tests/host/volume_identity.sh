#!/usr/bin/env bash
# volume_identity.sh BUILD_DIR SOURCE_DIR IDENTITY_TOOL
#
# File identity across file systems, in a Wine prefix of this test's own. The
# cleaned folder is one tmpfs (A); a second tmpfs (B), outside every drive,
# holds a "sub" with the same names made in the same order, so its files carry
# the same numbers (every tmpfs numbers from 1). identity_tool walks A as a scan
# does and waits; the host then
#   - replaces A/sub by a link to B/sub, or bind-mounts B/sub onto A/sub,
#     under the delete, overwrite and zip methods;
#   - bind-mounts one file of B onto a listed file of A (a mount the walk never
#     saw), with the walk's record and, under the overwrite, without one;
# and lets the removal go on: nothing of B may change. A restore of a backup
# archive is paused after 300 entries while a folder of B with the target
# folder's number is bind-mounted onto the target: nothing may land in B and
# the restore may not say it succeeded.
# Mounts need root and a mount namespace of this script's own (every mount goes
# with it, however the script ends; each is also undone by the trap). Where the
# host allows none, the check says so and passes.
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
tool="$3"
if [ -z "${IDENTITY_NAMESPACE:-}" ] && [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  IDENTITY_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
root="$build/identity-wine"
"$src/scripts/make-prefix.sh" "$root" null >/dev/null || { echo "FAIL: the test prefix could not be made"; exit 1; }
source "$src/scripts/wine-env.sh" "$root" null
export WINEDEBUG=-all
drive_c="$WINEPREFIX/drive_c"
ix="$drive_c/idx"        # C:\idx
case_dir="$ix/case"      # C:\idx\case
a="$case_dir/tmp"        # C:\idx\case\tmp: tmpfs A, the cleaned folder
gate="$ix/gate"          # C:\idx\gate: where the tool and this script meet
b="$root/outB"           # tmpfs B, outside every drive
failures=0
started=$SECONDS
mounted=()
undo_mounts() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" 2>/dev/null; done
  mounted=()
}
trap 'undo_mounts; wineserver -k >/dev/null 2>&1; rm -rf "$ix" "$b"; rm -f "$WINEPREFIX/dosdevices/t:"' EXIT
fail() { echo "FAIL [$label]: $*"; failures=$((failures + 1)); }

can_mount=0
if [ "$(id -u)" = 0 ] && [ -n "${IDENTITY_NAMESPACE:-}" ]; then
  mkdir -p "$root/probe"
  if mount -t tmpfs probe "$root/probe" 2>/dev/null; then umount "$root/probe"; can_mount=1; fi
  rmdir "$root/probe" 2>/dev/null
fi
if [ $can_mount = 0 ]; then
  echo "SKIP: this host lets this test make no mounts (it needs root and a mount namespace of its own)"
  exit 0
fi

rm -rf "$ix" "$b"
mkdir -p "$ix/prog" "$b"
cp "$tool" "$ix/prog/identity_tool.exe"

# Content hashes (with names) of every file below $1.
hashes() { (cd "$1" && find . -type f -exec sha1sum {} + 2>/dev/null | sort -k2); }

# Two tmpfs, each with a "sub" of $2 files f001.tmp... made in the same order.
fresh() {
  label="$1"
  echo "== $label"
  undo_mounts
  rm -rf "$case_dir" "$gate"
  mkdir -p "$a" "$gate" "$b"
  mount -t tmpfs idA "$a" && mounted+=("$a") || fail "tmpfs A"
  mount -t tmpfs idB "$b" && mounted+=("$b") || fail "tmpfs B"
  mkdir "$a/sub" "$b/sub"
  local i
  for i in $(seq -w 1 "$2"); do echo "junk $i" >"$a/sub/f$i.tmp"; echo "precious $i" >"$b/sub/f$i.tmp"; done
  [ "$(stat -c %i "$a/sub/f001.tmp")" = "$(stat -c %i "$b/sub/f001.tmp")" ] || echo "  (the two file systems do not share numbers here)"
}

# Starts the tool, waits until it is ready (it has walked), runs $1 (the hostile
# act), lets it go on and waits for it; its answer is in $answer.
race() {
  local act="$1"; shift
  rm -f "$gate/ready" "$gate/go" "$gate/out"
  (cd "$ix"; timeout 600 wine 'C:\idx\prog\identity_tool.exe' "$@" </dev/null 2>/dev/null | tr -d '\r' >"$gate/out") &
  local pid=$! waited=0
  while [ ! -e "$gate/ready" ] && [ $waited -lt 1200 ] && kill -0 $pid 2>/dev/null; do sleep 0.1; waited=$((waited + 1)); done
  [ -e "$gate/ready" ] || fail "the tool never got ready"
  eval "$act" || fail "the hostile act failed: $act"
  touch "$gate/go"
  wait $pid || fail "the tool ended with $?"
  answer="$(cat "$gate/out")"
  echo "$answer" | sed 's/^/  /'
}

for method in 1 3 4; do
  for swap in link bind; do
    fresh "sub swapped for another tmpfs by a $swap, method $method" 300
    outside_before="$(hashes "$b")"
    if [ $swap = link ]; then
      race 'rm -rf "$a/sub" && ln -s "$b/sub" "$a/sub"' remove $method 'C:\idx\case\tmp\' 'C:\idx\gate'
    else
      race 'mount --bind "$b/sub" "$a/sub" && mounted+=("$a/sub")' remove $method 'C:\idx\case\tmp\' 'C:\idx\gate'
    fi
    grep -q "^found 300 removed 0$" <<<"$answer" || fail "files behind the $swap were removed"
    [ "$(hashes "$b")" = "$outside_before" ] || fail "the other file system's files changed: $(diff <(echo "$outside_before") <(hashes "$b") | wc -l) lines differ"
    undo_mounts
  done
done

# A mount the walk never saw, on a listed file itself: refused with the walk's
# record and without one; the overwrite without a record is the sharpest case,
# since it would write through the mount before the delete fails.
fresh "a file of the other tmpfs mounted onto a listed file after the walk" 300
outside_before="$(hashes "$b")"
race 'mount --bind "$b/sub/f007.tmp" "$a/sub/f007.tmp" && mounted+=("$a/sub/f007.tmp")' \
  remove 1 'C:\idx\case\tmp\' 'C:\idx\gate'
grep -q "^found 300 removed 299$" <<<"$answer" || fail "the mounted file was not the only one kept"
grep -q "^refused 1: a mount point left in place$" <<<"$answer" || fail "the mounted file was not refused as a mount point"
[ "$(hashes "$b")" = "$outside_before" ] || fail "the mounted file changed"
for method in 1 3 4; do
  label="a file mount, no record, method $method"
  echo "== $label"
  echo "junk 009" >"$a/sub/f009.tmp"
  mount --bind "$b/sub/f009.tmp" "$a/sub/f009.tmp" && mounted+=("$a/sub/f009.tmp") || fail "bind mount of a file"
  answer="$(cd "$ix"; wine 'C:\idx\prog\identity_tool.exe' bare $method 'C:\idx\case\tmp\sub\f009.tmp' </dev/null 2>/dev/null | tr -d '\r')"
  echo "  $answer"
  [ "$answer" = "refused 1: a mount point left in place" ] || fail "a mounted file was not refused: $answer"
  [ "$(cat "$b/sub/f009.tmp")" = "precious 009" ] || fail "the file behind the mount was written or removed"
  umount "$a/sub/f009.tmp"
done
undo_mounts

# A restore with a mount made on its target folder after 300 entries. A is the
# whole drive T: (a folder below a mount point is never restored into), its
# target folder and B's folder are each their file system's first folder, so
# both carry the same number.
label="restore with a mount made mid-restore"
echo "== $label"
undo_mounts
rm -rf "$case_dir" "$gate"
mkdir -p "$case_dir/rst" "$gate" "$b"
mount -t tmpfs idA "$case_dir/rst" && mounted+=("$case_dir/rst") || fail "tmpfs A"
ln -sfn "$case_dir/rst" "$WINEPREFIX/dosdevices/t:"
mount -t tmpfs idB "$b" && mounted+=("$b") || fail "tmpfs B"
mkdir "$case_dir/rst/target" "$b/outside"
for i in 1 2 3; do echo "kept $i" >"$b/outside/keep$i.txt"; done
[ "$(stat -c %i "$case_dir/rst/target")" = "$(stat -c %i "$b/outside")" ] || echo "  (the two folders do not share a number here)"
python3 - "$case_dir/T_15122026123456.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(1000):
        z.writestr("target/f%04d.txt" % i, "restored %d\n" % i)
PY
outside_before="$(hashes "$b")"
race 'mount --bind "$b/outside" "$case_dir/rst/target" && mounted+=("$case_dir/rst/target")' \
  restore 'C:\idx\case\T_15122026123456.zip' 300 'C:\idx\gate'
[ "$(hashes "$b")" = "$outside_before" ] || fail "the restore wrote into the mounted folder: $(ls "$b/outside" | wc -l) files there"
grep -q "^Files restored successfully.$" <<<"$answer" && fail "the restore said it succeeded"
grep -q "^restored 300 of 1000$" <<<"$answer" || fail "not exactly the entries before the mount were restored"
undo_mounts
rm -f "$WINEPREFIX/dosdevices/t:"

echo "volume identity: $failures failure(s) in $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
