#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for a short, bounded
# time. Seeds come from fuzz/seeds/<target>/ when present, from the folders the tests fill
# (build/fuzz-seeds/<target>/) and from the show's own data files; findings fail the run.
# fuzz_texture needs an X display for its one window and runs under xvfb-run.
# Usage: scripts/fuzz.sh [TARGET...]   (default: every target)
# FUZZ_SECONDS (default 20) bounds each target's time; FUZZ_RUNS, when set, also bounds its
# executions. The long run (docs/testing.md, "Fuzzing"): FUZZ_SECONDS=1800 FUZZ_RUNS=10000000 scripts/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${FUZZ_SECONDS:-20}"
RUNS=()
[ -n "${FUZZ_RUNS:-}" ] && RUNS=(-runs="$FUZZ_RUNS")

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPLOVNIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2

# The show's generated data files as seeds of the readers that take them (libFuzzer takes folders).
dataSeeds() {
    local name=$1 dir="build-fuzz/data-seeds/$1"
    local files=()
    case "$name" in
    fuzz_png | fuzz_texture) files=(data/*.png data/gfx/*.png) ;;
    fuzz_font | fuzz_web_font) files=(data/gfx/*.ttf) ;;
    fuzz_module) files=(data/music/*.mod) ;;
    esac
    rm -rf "$dir"
    mkdir -p "$dir"
    for f in "${files[@]}"; do
        [ -f "$f" ] && cp "$f" "$dir/"
    done
    echo "$dir"
}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(build-fuzz/fuzz/fuzz_*)

status=0
for target in "${targets[@]}"; do
    target="build-fuzz/fuzz/$(basename "$target")"
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    shared="$name"
    [ "$name" = fuzz_texture ] && shared=fuzz_png # the same pictures
    for dir in "fuzz/seeds/$name" "build/fuzz-seeds/$shared" "$(dataSeeds "$name")"; do
        [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] && seeds+=("$dir")
    done
    runner=()
    [ "$name" = fuzz_texture ] && runner=(xvfb-run -a -s "-screen 0 640x480x24 -noreset")
    echo "-- $name for ${SECONDS_PER_TARGET}s"
    if ! ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
        LIBGL_ALWAYS_SOFTWARE=1 "${runner[@]}" "$target" -max_total_time="$SECONDS_PER_TARGET" "${RUNS[@]}" -rss_limit_mb=2048 \
        -timeout=10 -artifact_prefix="build-fuzz/" "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1; then
        tail -n 40 "build-fuzz/$name.log"
        echo "$name: FAILED"
        status=1
    else
        grep -E "^(#[0-9]+ *DONE|Done)" "build-fuzz/$name.log" | tail -n 1 || true
    fi
done
exit $status
