#!/usr/bin/env bash
# main_pages_shot.sh SOURCE_DIR BUILD_DIR: draws each page of the main window
# (Main, Tools, Updates) under a private X server with scripts/screenshot.sh,
# keeps the pictures in BUILD_DIR/screenshots, and fails when a page shows two
# controls on top of each other (other than a background block or frame
# holding the other whole), a control outside the window, or a text that does
# not fit its control, as formshot's layout check measures them with the
# display's real fonts. Xvfb and ImageMagick are installed on demand by the
# screenshot script.
set -uo pipefail
src="$1"
build="$2"
out="$build/screenshots"
mkdir -p "$out"
status=0
for page in FrmMain FrmMain.Tools FrmMain.Updates; do
  report="$out/$page.layout.txt"
  rm -f "$report" "$out/$page.png"
  if ! SWEEPORA_SHOT_REPORT="$report" bash "$src/scripts/screenshot.sh" "$page" "$out/$page.png" "$build" \
      >"$out/$page.log" 2>&1; then
    echo "FAILED: no screenshot of $page"; cat "$out/$page.log"; status=1; continue
  fi
  if [ ! -s "$out/$page.png" ]; then
    echo "FAILED: $page.png is empty"; status=1; continue
  fi
  # A drawn window has many colours; a blank capture has one or two.
  colours="$(identify -format '%k' "$out/$page.png" 2>/dev/null || echo 0)"
  if [ "${colours:-0}" -lt 16 ]; then
    echo "FAILED: $page.png looks blank ($colours colours)"; status=1
  fi
  if ! grep -q '^problems ' "$report" 2>/dev/null; then
    echo "FAILED: no layout report for $page"; status=1; continue
  fi
  controls="$(grep -c '^control ' "$report")"
  if [ "$controls" -lt 10 ]; then
    echo "FAILED: only $controls visible controls reported for $page"; status=1
  fi
  # The page buttons, and the tiles of the Tools page, show their pictures.
  pictured="imgPageMain imgPageTools imgPageUpdates imgOptions imgHelp"
  [ "$page" = FrmMain.Tools ] && pictured="$pictured imgTileStartup imgTileUninstall imgTileFileAssociations imgTileRegistry imgTileIE imgTilePlugins"
  for name in $pictured; do
    if ! grep -q "^control $name picture " "$report"; then
      echo "FAILED: $name shows no picture on $page"; status=1
    fi
  done
  if grep -q '^problem ' "$report"; then
    echo "FAILED: layout problems on $page:"; grep '^problem ' "$report"; status=1
  fi
  echo "$page: $controls visible controls, picture $out/$page.png"
done
exit $status
