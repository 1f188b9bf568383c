#!/usr/bin/env bash
# Makes the README's strips of frames with plovnik-capture at 320 x 180, joined with ImageMagick's
# montage (Debian package imagemagick): docs/strip.png, two frames of each scene of the show, and
# docs/showcase.png, one frame of each section of the showcase.
# Needs an X display (run it under xvfb-run on a machine without one).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# strip OUTPUT TILE [capture options --] TIMES...
strip() {
    local out=$1 tile=$2
    shift 2
    local options=()
    while [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    shift
    local frames=()
    for t in "$@"; do
        build/plovnik-capture "${options[@]}" --at "$t" --size 320x180 --out "$tmp/$out$t" >/dev/null 2>&1
        frames+=("$tmp/$out$t/frame_00000.png")
    done
    montage "${frames[@]}" -tile "$tile" -geometry +2+2 -background black "$out"
    echo "wrote $out"
}

strip docs/strip.png 4x2 -- 0:05 0:12 0:30 0:40 0:52 0:58 1:08 1:16
strip docs/showcase.png 4x2 --showcase -- 0:04 0:13 0:20 0:28 0:39 0:44 0:52
