#!/usr/bin/env bash
# Renders the player's skin from its source (art/) into src/ui/pictures/ at 1x
# and 2x, the desktop icons into dist/icons/, and lists the pictures in
# src/ui/pictures.qrc. Usage: render-art.sh [--mock]  (--mock also writes
# art/mock.png and art/mock@2x.png, the pictures put together as the window)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-art"
pictures="$root/src/ui/pictures"
icons="$root/dist/icons/hicolor"

cmake -S "$root/art" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
rm -f "$pictures"/*.png
"$build/draw_skin" "$pictures" "$icons" >/dev/null

{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo '<qresource prefix="/pictures">'
  (cd "$pictures" && LC_ALL=C ls -1 -- *.png) | while read -r f; do
    echo "  <file alias=\"$f\">pictures/$f</file>"
  done
  echo '</qresource>'
  echo '</RCC>'
} >"$root/src/ui/pictures.qrc"

if [ "${1:-}" = "--mock" ]; then
  "$build/compose_mock" "$pictures" "$root/art/mock.png" 1
  "$build/compose_mock" "$pictures" "$root/art/mock@2x.png" 2
fi
echo "rendered $(ls "$pictures" | wc -l) pictures into $pictures"
