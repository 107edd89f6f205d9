#!/usr/bin/env bash
# run_no_display.sh SOURCE_DIR: scripts/run.sh without an X display must say in
# one line that the window needs one and end with a non-zero status at once,
# for a plain start and for -c and -s (whose summary is a window too), before
# it installs, builds or starts anything.
set -uo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for args in "" "-c" "-s"; do
  # SWEEPORA_BUILD points at a folder that must not come into being.
  env -u DISPLAY SWEEPORA_BUILD="$work/build" timeout 60 bash "$src/scripts/run.sh" $args \
    >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    echo "FAILED: run.sh $args without a display ended with status $rc"; status=1
  fi
  if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q 'needs an X display' "$work/err" ||
     ! grep -q -- '-h' "$work/err"; then
    echo "FAILED: run.sh $args without a display said:"; cat "$work/err"; status=1
  fi
  if [ -e "$work/build" ]; then
    echo "FAILED: run.sh $args without a display went on to build"; status=1
  fi
done
exit $status
