#!/usr/bin/env bash
# install_program.sh SOURCE_DIR
#
# The install step into a scratch folder: it ships the help pages, the tips and
# an empty Plugins folder; a second install keeps the user's plug-ins, and a
# Plugins name that is a link is left as it is (never followed nor replaced).
set -uo pipefail
src="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prog="$work/prog"
"$src/scripts/install-program.sh" "$prog" || fail "the first install failed"
[ -d "$prog/Plugins" ] && [ ! -L "$prog/Plugins" ] || fail "no Plugins folder after a fresh install"
[ -f "$prog/Help/help.htm" ] || fail "no help start page"
[ -f "$prog/tips.txt" ] || fail "no tips file"

printf 'D\001mine\r\n' >"$prog/Plugins/mine.spg"
"$src/scripts/install-program.sh" "$prog" || fail "the second install failed"
[ -f "$prog/Plugins/mine.spg" ] || fail "a second install dropped the user's plug-in"

linked="$work/linked"
mkdir -p "$linked" "$work/elsewhere"
ln -s "$work/elsewhere" "$linked/Plugins"
"$src/scripts/install-program.sh" "$linked" || fail "the install over a Plugins link failed"
[ -L "$linked/Plugins" ] || fail "the Plugins link was replaced"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the install wrote through the Plugins link"

if [ "$failures" -ne 0 ]; then
  echo "FAILED: $failures check(s)"
  exit 1
fi
echo "install step: all checks passed"
