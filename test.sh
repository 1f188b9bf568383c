#!/usr/bin/env bash
# Builds everything and runs every test under Xvfb with Mesa's software renderer: first the
# Release build, then the web page in headless Chromium and Firefox, then the Release build's tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a short,
# bounded time.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

# -noreset: by default Xvfb resets whenever its last client leaves, and a program that connects
# during the reset has its connection dropped; tests start and end programs one after another.
XVFB=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

echo "== Release build and tests"
scripts/setup.sh all build -DCMAKE_BUILD_TYPE=Release
"${XVFB[@]}" ctest --test-dir build --output-on-failure

echo "== Web page: emscripten build and headless Chromium tests"
scripts/web.sh
"${XVFB[@]}" python3 tests/web/test_web.py build-web build
"${XVFB[@]}" python3 tests/web/test_music.py build-web build
"${XVFB[@]}" python3 tests/web/test_firefox.py build-web build
# A show of one's own gets its page the same way: the minimal example's, from its own files.
PLOVNIK_WEB_OUT=build-web-minimal PLOVNIK_WEB_PAGE=examples/minimal/minimal_web.cpp \
    PLOVNIK_WEB_SHOW=examples/minimal/minimal.cpp PLOVNIK_WEB_SHOWCASE= \
    PLOVNIK_WEB_BENCH=examples/minimal/minimal_bench.cpp \
    PLOVNIK_WEB_SOURCES="examples/minimal/scenes.cpp examples/minimal/timeline.cpp" scripts/web.sh
"${XVFB[@]}" python3 tests/web/test_example_page.py build-web-minimal

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
scripts/setup.sh all build-asan -DCMAKE_BUILD_TYPE=Debug -DPLOVNIK_SANITIZE=ON
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "${XVFB[@]}" ctest --test-dir build-asan --output-on-failure

echo "== Fuzz targets"
scripts/fuzz.sh
