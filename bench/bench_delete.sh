#!/usr/bin/env bash
# bench_delete.sh BUILD_DIR [files per variant [rounds]]
#
# Runs bench_delete.exe on trees made with the host's own tools before the
# bench starts (outside Wine and outside the timing): files made through Wine
# just before a timed part are still being written back by the host and slow
# the deletes of both sides. Uses a Wine prefix of its own below BUILD_DIR.
set -euo pipefail
build="$(cd "$1" && pwd)"
files="${2:-3000}"
rounds="${3:-7}"
variants=7
per_folder=250
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="$build/bench-wine"
"$src/scripts/make-prefix.sh" "$root" null >/dev/null
source "$src/scripts/wine-env.sh" "$root" null
tree="$WINEPREFIX/drive_c/swbench_delete"
trap 'rm -rf "$tree"; wineserver -k >/dev/null 2>&1 || true' EXIT
rm -rf "$tree"
for ((r = 0; r < rounds; r++)); do
  for ((v = 0; v < variants; v++)); do
    for ((i = 0; i < files; i++)); do
      d="$tree/r$r/v$v/d$((i / per_folder))"
      ((i % per_folder == 0)) && mkdir -p "$d"
      printf data >"$d/f$i.tmp"
    done
  done
done
sync
wine "$build/bench/bench_delete.exe" "$files" "$rounds" 'C:\swbench_delete\'
