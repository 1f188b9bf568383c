#!/usr/bin/env bash
# Checks that a change to the drawing code leaves the pictures as they were: captures the show (0:00 to
# 1:22) and the effects showcase at 3 frames a second, 1280 x 720, from a base commit and from the current
# build, and compares every frame with comparepictures (a frame keeps to the rule when each colour
# channel's mean difference is at most 1/255 and at most 0.5 % of its pixels are off by more than 8/255).
# The base is built once in a git worktree and its frames are kept, both under .pictures/; the base
# frames are checked against tests/pictures/before.sha256 first, so a different renderer or base is
# named before it can pass for a change of the pictures.
#
# Usage: scripts/compare_pictures.sh [BASE_COMMIT]   (default 77e4cf1643092a81676429d0e4af52d5a0c0c2b7,
#        the commit the stored checksums were taken from)
# Environment:
#   BUILD=DIR      the current build (default build); its capture tool, comparepictures and data are
#                  brought up to date first
#   BASE_TREE=DIR  an existing worktree of the base to build and capture (default .pictures/base-COMMIT)
#   PAIRS=N        write before | after | difference pictures of each time line's N most-changed frames
#                  into .pictures/pairs-BUILD/ (default 6; 0 for none)
#   JOBS=N         parallel compile jobs (default: every processor)
#   RECORD=1       rewrite tests/pictures/before.sha256 from the base frames (after moving the base)
#   EXACT=1        zero tolerance: every pixel of every frame must be the same (for a change that
#                  must not touch the pictures, such as moving code between modules)
# Frames that may break the rule because the change improves them are named, with the reason, in
# tests/pictures/excepted.txt. Without an X display the captures run under xvfb-run with Mesa's
# software renderer, which is what the stored checksums were taken with.
# Exit status: 0 every frame keeps to the rule, 1 a frame breaks it, 2 a step failed or input was bad.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

DEFAULT_BASE=77e4cf1643092a81676429d0e4af52d5a0c0c2b7
FPS=3
SIZE=1280x720
CHECKSUMS=tests/pictures/before.sha256
EXCEPTED=tests/pictures/excepted.txt
CACHE=$repo/.pictures
TIMELINES=(show showcase)
# Capture options of each time line beyond the rate and size.
declare -A TIMELINE_OPTIONS=([show]="--from 0:00 --to 1:22" [showcase]="--showcase")

fail() {
    echo "compare_pictures: $*" >&2
    exit 2
}

case "${1:-}" in -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
esac
[ $# -le 1 ] || fail "takes at most one argument, the base commit (--help for more)"
base=$(git rev-parse --verify --quiet "${1:-$DEFAULT_BASE}^{commit}") || fail "${1:-$DEFAULT_BASE} is not a commit"
build=$(realpath -m "${BUILD:-build}")
pairs=${PAIRS:-6}
[[ "$pairs" =~ ^[0-9]+$ ]] || fail "PAIRS takes a whole number, not \"$pairs\""
jobs=${JOBS:-$(nproc)}
[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build folder (scripts/setup.sh makes one)"
mkdir -p "$CACHE/log"

# Runs a command on the X display, or under Xvfb with the software renderer when there is none.
# -noreset: Xvfb would otherwise reset when its last client leaves, dropping a client that connects then.
on_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
    fi
}

# build_targets DIR: brings the capture tool and the data up to date in a configured build folder.
build_targets() {
    local dir=$1 log=$CACHE/log/build-$2.txt
    shift 2
    if ! cmake --build "$dir" -j"$jobs" --target "$@" >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        fail "building $* in $dir failed (log: $log)"
    fi
}

# capture_all TREE TOOL OUT: captures every time line with TOOL, run from TREE so it reads that tree's
# data, into OUT/show and OUT/showcase. The frames go to a side folder first, so an interrupted run
# never leaves a part of a capture where a whole one is expected.
capture_all() {
    local tree=$1 tool=$2 out=$3 name
    name=$(basename "$3")
    rm -rf "$out.partial"
    for timeline in "${TIMELINES[@]}"; do
        local log=$CACHE/log/capture-$name-$timeline.txt
        echo "capturing the $timeline with $tool"
        # shellcheck disable=SC2086 # the time line's options are split on purpose
        if ! (cd "$tree" && SDL_AUDIODRIVER=dummy on_display "$tool" ${TIMELINE_OPTIONS[$timeline]} \
            --fps "$FPS" --size "$SIZE" --out "$out.partial/$timeline") >"$log" 2>&1; then
            tail -n 20 "$log" >&2
            fail "capturing the $timeline failed (log: $log)"
        fi
    done
    rm -rf "$out"
    mv "$out.partial" "$out"
}

echo "== base $base"
tree=$(realpath -m "${BASE_TREE:-$CACHE/base-$base}")
if [ ! -e "$tree" ]; then
    # -f: a worktree folder deleted by hand is still registered; it is made again in the same place.
    git worktree add -f --detach "$tree" "$base" >/dev/null 2>&1 || fail "cannot make a worktree of $base at $tree"
fi
[ "$(git -C "$tree" rev-parse HEAD 2>/dev/null)" = "$base" ] || fail "$tree is not a checkout of $base"
if [ ! -f "$tree/build/CMakeCache.txt" ]; then
    cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DPLOVNIK_TESTS=OFF >"$CACHE/log/configure-base.txt" 2>&1 ||
        fail "configuring the base failed (log: $CACHE/log/configure-base.txt)"
fi
build_targets "$tree/build" base plovnik-capture plovnik_data
before=$CACHE/before/$base
if [ -d "$before" ]; then
    echo "using the base frames kept in $before"
else
    capture_all "$tree" "$tree/build/plovnik-capture" "$before"
fi

# The checksums name the base they were taken from on their first line.
if [ "${RECORD:-}" = 1 ]; then
    mkdir -p "$(dirname "$CHECKSUMS")"
    {
        echo "# base $base: ${TIMELINES[*]} at $FPS fps, $SIZE (scripts/compare_pictures.sh)"
        (cd "$before" && find "${TIMELINES[@]}" -name '*.png' | LC_ALL=C sort | xargs sha256sum)
    } >"$CHECKSUMS"
    echo "recorded the checksums of the base frames in $CHECKSUMS"
elif [ ! -f "$CHECKSUMS" ]; then
    echo "warning: no $CHECKSUMS; the base frames are not checked" >&2
elif [ "$(head -n 1 "$CHECKSUMS" | cut -d' ' -f3 | tr -d :)" != "$base" ]; then
    echo "note: $CHECKSUMS holds another base's frames; the base frames are not checked" >&2
else
    stored=$(grep -vc '^#' "$CHECKSUMS" || true)
    kept=$(cd "$before" && find "${TIMELINES[@]}" -name '*.png' | wc -l)
    if mismatches=$(cd "$before" && grep -v '^#' "$repo/$CHECKSUMS" | sha256sum --quiet -c - 2>&1) &&
        [ "$stored" = "$kept" ]; then
        echo "the base frames match $CHECKSUMS ($stored frames)"
    else
        {
            echo "warning: the base frames differ from $CHECKSUMS ($kept frames here, $stored stored):"
            echo "$mismatches" | head -n 5
            echo "the renderer (Mesa, the X server), the libraries or the base build differ from those the"
            echo "checksums were taken with; the comparison below is still between this machine's base and"
            echo "current frames. Delete $before to capture the base again."
        } >&2
    fi
fi

echo "== current build $build"
build_targets "$build" current plovnik-capture comparepictures plovnik_data
# Captured from the build's own source tree, so it reads the data that build generated.
source_tree=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
# Each build has its own frames and pairs, so two builds can be compared at once.
after=$CACHE/after-$(basename "$build")
capture_all "${source_tree:-$repo}" "$build/plovnik-capture" "$after"

status=0
pairs_dir=$CACHE/pairs-$(basename "$build")
rm -rf "$pairs_dir"
for timeline in "${TIMELINES[@]}"; do
    echo "== $timeline"
    options=()
    if [ "${EXACT:-}" = 1 ]; then
        options+=(--mean 0 --share 0 --pixel 0) # and no frame excepted
    elif [ -f "$EXCEPTED" ]; then
        while read -r which frame _; do
            if [ "$which" = "$timeline" ]; then
                options+=(--except "$frame")
            fi
        done < <(grep -v '^[[:space:]]*\(#\|$\)' "$EXCEPTED")
    fi
    if [ "$pairs" -gt 0 ]; then
        options+=(--pairs "$pairs_dir/$timeline" "$pairs")
    fi
    result=0
    "$build/tools/comparepictures" "${options[@]}" "$before/$timeline" "$after/$timeline" || result=$?
    # Bad input outranks a broken rule.
    if [ "$result" -gt "$status" ]; then
        status=$result
    fi
done
exit "$status"
