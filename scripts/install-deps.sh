#!/usr/bin/env bash
# install-deps.sh: the Debian packages the build, the tests and the run need.
set -euo pipefail
# fonts-wine holds the Marlett font Wine draws caption buttons with (a
# recommended package, which --no-install-recommends would leave out).
pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64 wine fonts-wine unzip zip python3)
# A caller may name more (the tests draw the main window under Xvfb).
pkgs+=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
