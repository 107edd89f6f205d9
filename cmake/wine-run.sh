#!/usr/bin/env bash
# Runs a Windows executable inside the project's own Wine prefix for tests.
# Everything Wine writes (prefix, HOME, XDG folders, trash) stays below the
# build tree, so nothing reaches the host's own files.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${SWEEPORA_PREFIX_ROOT:?set by CTest}"
source "$here/../scripts/wine-env.sh" "$SWEEPORA_PREFIX_ROOT" null
exec wine "$@"
