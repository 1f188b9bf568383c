#!/usr/bin/env bash
# Makes the docs' picture of plovnik-draw, docs/draw.png: the engine's own spline drawing loaded
# as draw1.dat in a 1280 x 720 window, grabbed from the window with ImageMagick's
# import (Debian package imagemagick).
# Usage: scripts/make_draw_shot.sh; BUILD names another build folder (default build).
# Needs an X display (run it under xvfb-run on a machine without one) and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
root=$PWD
tmp=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT

"$build/tools/makesplinedrawing" --binary "$tmp/draw1.dat"
cd "$tmp"
"$root/$build/plovnik-draw" draw1.dat &
pid=$!
window=$(xdotool search --sync --name "^Plovnik drawing$" | head -1)
xdotool mousemove --window "$window" 900 300
sleep 1
import -window "$window" "$root/docs/draw.png"
xdotool key --window "$window" Escape
wait "$pid"
