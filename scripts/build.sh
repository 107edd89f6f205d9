#!/usr/bin/env bash
# build.sh [BUILD_DIR]: configures and builds with the mingw-w64 toolchain,
# warnings as errors (SWEEPORA_WERROR=OFF to allow them). SWEEPORA_BUILD_JOBS
# caps the parallel jobs (default: one per core).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$(cd "$here/.." && pwd)"
build="${1:-$src/build}"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DSWEEPORA_WERROR="${SWEEPORA_WERROR:-ON}" >/dev/null
cmake --build "$build" -j "${SWEEPORA_BUILD_JOBS:-$(nproc)}"
