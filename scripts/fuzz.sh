#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for a short, bounded
# time. Seeds come from fuzz/seeds/<target>/ when present and from the folders the tests fill
# (build/fuzz-seeds/<target>/); findings fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${FUZZ_SECONDS:-20}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPLOVNIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2

status=0
for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    for dir in "fuzz/seeds/$name" "build/fuzz-seeds/$name"; do
        [ -d "$dir" ] && seeds+=("$dir")
    done
    echo "-- $name for ${SECONDS_PER_TARGET}s"
    if ! ASAN_OPTIONS="detect_leaks=1" "$target" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 \
        -timeout=10 -artifact_prefix="build-fuzz/" "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1; then
        tail -n 40 "build-fuzz/$name.log"
        echo "$name: FAILED"
        status=1
    else
        grep -E "^(#[0-9]+ *DONE|Done)" "build-fuzz/$name.log" | tail -n 1 || true
    fi
done
exit $status
