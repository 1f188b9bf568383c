#!/usr/bin/env bash
# Makes docs/strip.png, the README's strip of frames: two frames of each scene, captured with
# plovnik-capture at 320 x 180 and joined with ImageMagick's montage (Debian package imagemagick).
# Needs an X display (run it under xvfb-run on a machine without one).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
frames=()
for t in 0:05 0:12 0:30 0:40 0:52 0:58 1:08 1:16; do
    build/plovnik-capture --at "$t" --size 320x180 --out "$tmp/$t" >/dev/null 2>&1
    frames+=("$tmp/$t/frame_00000.png")
done
montage "${frames[@]}" -tile 4x2 -geometry +2+2 -background black docs/strip.png
echo "wrote docs/strip.png"
