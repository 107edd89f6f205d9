#!/usr/bin/env bash
# link_safety.sh BUILD_DIR PREFIX_ROOT
set -euo pipefail
build="$1"; root="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
drive_c="$root/prefix/drive_c"
fix="$drive_c/swlinks"
rm -rf "$fix"
mkdir -p "$fix/tmp/sub" "$fix/outside/tree/deeper"
echo precious > "$fix/outside/tree/a.txt"
echo precious > "$fix/outside/tree/deeper/b.txt"
echo precious > "$fix/outside/single.txt"
echo junk > "$fix/tmp/junk.tmp"
echo junk > "$fix/tmp/sub/junk2.tmp"
ln -s ../outside/tree "$fix/tmp/dirlink"
ln -s ../../outside/tree "$fix/tmp/sub/dirlink2"
ln -s ../outside/single.txt "$fix/tmp/filelink.txt"
SWEEPORA_LINK_FIXTURE='C:\swlinks' SWEEPORA_PREFIX_ROOT="$root" \
  "$here/../../cmake/wine-run.sh" "$build/tests/app_tests.exe" --gtest_filter='LinkSafety*' </dev/null
status=$?
# What lies behind the links must be exactly as it was.
for f in outside/tree/a.txt outside/tree/deeper/b.txt outside/single.txt; do
  if [ "$(cat "$fix/$f" 2>/dev/null)" != precious ]; then
    echo "FAILED: $f was changed or removed behind a link"; status=1
  fi
done
rm -rf "$fix"
exit $status
