#!/usr/bin/env bash
# test.sh: installs what the build and the tests need, builds everything, makes
# the test Wine prefix inside the build tree and runs the whole suite with CTest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$(cd "$here/.." && pwd)"
build="${SWEEPORA_BUILD:-$src/build}"
# Xvfb and ImageMagick: one test draws the main window's pages and checks them;
# x11-utils (xwininfo): one looks for the main window run.sh starts.
# OpenSSL and osslsigncode: the update tests sign installers of their own.
"$here/install-deps.sh" xvfb imagemagick x11-utils openssl osslsigncode
"$here/build.sh" "$build"
root="$build/wine"
"$here/make-prefix.sh" "$root" null
source "$here/wine-env.sh" "$root" null
# One wineserver for the whole run, so each test exe starts quickly. It stays up
# until the run ends: a server that timed out between two tests
# would be started again by the next one, with Wine's services inheriting
# CTest's output pipes and holding them open.
wineserver -p
# ...and goes however the run ends, an interrupted one included.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Start Wine's own background services now, detached from CTest's output pipes:
# a service started by the first test would hold those pipes open after it ends.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
(cd "$build" && ctest --output-on-failure -j "${SWEEPORA_TEST_JOBS:-$(nproc)}") || status=$?
exit $status
