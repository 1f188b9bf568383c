#!/usr/bin/env bash
# Makes the strips (README, docs/effects.md) of frames with plovnik-capture, joined with ImageMagick's montage
# (Debian package imagemagick): docs/strip.png, two frames of each scene of the show at 320 x 180,
# and docs/showcase.png, one frame of each section of the showcase at 480 x 270, so its captions (a
# bitmap font of fixed size) stay readable.
# Usage: scripts/make_strip.sh [show|showcase] (both when none is named); CAPTURE names another
# build's capture tool (default build/plovnik-capture).
# Needs an X display (run it under xvfb-run on a machine without one).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Lower-left corner of a full-size frame that holds the caption (pixels): pasted unscaled over the
# scaled frame, so the caption reads as well as in the frames captured at the strip's size.
CAPTION_CORNER=200x40
capture_tool=${CAPTURE:-build/plovnik-capture}

# strip OUTPUT TILE FRAME_SIZE [capture options] -- TIME[@CAPTURE_SIZE]...
# Every frame is captured at FRAME_SIZE, or at its own size and scaled down to FRAME_SIZE.
strip() {
    local out=$1 tile=$2 size=$3
    shift 3
    local options=()
    while [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    shift
    local frames=()
    for entry in "$@"; do
        local t=${entry%@*} capture=$size
        [ "$entry" = "$t" ] || capture=${entry#*@}
        local dir="$tmp/$(basename "$out" .png)-${#frames[@]}"
        "$capture_tool" "${options[@]}" --at "$t" --size "$capture" --out "$dir" >/dev/null 2>&1
        # One frame, named by its number at the frame rate.
        local frame=("$dir"/frame_*.png)
        if [ "$capture" != "$size" ]; then
            convert "${frame[0]}" -gravity southwest -crop "$CAPTION_CORNER+0+0" +repage "$dir/caption.png"
            convert "${frame[0]}" -resize "$size!" "$dir/caption.png" -gravity southwest -composite \
                "$dir/scaled.png"
            frame=("$dir/scaled.png")
        fi
        frames+=("${frame[0]}")
    done
    montage "${frames[@]}" -tile "$tile" -geometry "$size+2+2" -background black "$out"
    echo "wrote $out"
}

which=${1:-both}
case "$which" in show | showcase | both) ;; *)
    echo "usage: $0 [show|showcase]" >&2
    exit 1
    ;;
esac
if [ "$which" != showcase ]; then
    strip docs/strip.png 4x2 320x180 -- 0:05 0:12 0:30 0:40 0:52 0:58 1:08 1:16
fi
# The text scatter lays its windows over a fixed 1024 x 768 pixels and the background renders into
# fixed 640 x 480 and 800 x 600 corners, so both are captured full size.
if [ "$which" != show ]; then
    strip docs/showcase.png 4x2 480x270 --showcase -- 0:04 0:13 0:20 0:28 0:39 0:44 0:52@1280x720 1:02@1280x720
fi
