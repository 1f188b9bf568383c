#!/usr/bin/env bash
# Shared set-up for run.sh, test.sh and web.sh: installs the Debian packages that are missing and
# configures and builds in the given build folder.
#   scripts/setup.sh show BUILD [cmake arguments...]: what the show needs, and only the show and its
#       data are built; an already configured folder is kept as it is, so a second run costs little.
#   scripts/setup.sh all BUILD [cmake arguments...]: every program, tool and test, and what the
#       tests need (googletest, clang and its sanitizer runtime, Xvfb, xdotool).
set -euo pipefail
cd "$(dirname "$0")/.."

# What the show and its data generators need: the compiler, SDL 1.2 with SDL_ttf, libpng, Mesa's
# OpenGL, libopenmpt, cairo (the pictures are drawn with it) and the two font packages. Ninja checks
# an up-to-date build in a few milliseconds, so a second ./run.sh starts the show at once.
SHOW_PACKAGES=(
    build-essential cmake pkg-config ninja-build
    libsdl1.2-dev libsdl-ttf2.0-dev libpng-dev libgl1-mesa-dev libgl1-mesa-dri
    libopenmpt-dev libcairo2-dev fonts-gamaliel fonts-dejavu-core
)
# libglu1-mesa-dev: the show no longer uses GLU, but the base commit scripts/compare_pictures.sh
# builds for its reference frames still does. libfreetype-dev: the web page's font reader, which a
# desktop test compares with SDL_ttf, calls FreeType directly.
TEST_PACKAGES=(
    libglu1-mesa-dev libfreetype-dev
    googletest libgtest-dev
    libx11-dev xvfb xauth xdotool x11-utils
    clang libclang-rt-dev
)

mode="${1:-}"
build="${2:-}"
case "$mode" in
show | all) [ -n "$build" ] || { echo "usage: scripts/setup.sh show|all BUILD [cmake arguments...]" >&2; exit 2; } ;;
*) echo "usage: scripts/setup.sh show|all BUILD [cmake arguments...]" >&2; exit 2 ;;
esac
shift 2

# A new folder is made for Ninja; one configured earlier keeps its generator.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)

if [ "$mode" = show ]; then
    scripts/packages.sh "${SHOW_PACKAGES[@]}"
    # A folder test.sh configured (with the tests) is used as it is; the show's targets are a part.
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" "${generator[@]}" -DPLOVNIK_TESTS=OFF "$@" >/dev/null
    fi
    cmake --build "$build" -j2 --target plovnik plovnik_data
else
    scripts/packages.sh "${SHOW_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    cmake -S . -B "$build" "${generator[@]}" -DPLOVNIK_TESTS=ON "$@" >/dev/null
    cmake --build "$build" -j2
fi
