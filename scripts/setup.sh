#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs the Debian packages that are missing and
# configures and builds the show, its tools and data in the given build folder.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

# libglu1-mesa-dev: the show no longer uses GLU, but the base commit scripts/compare_pictures.sh
# builds for its reference frames still does. libfreetype-dev: the web page's font reader, which a
# desktop test compares with SDL_ttf, calls FreeType directly.
PACKAGES=(
    build-essential cmake pkg-config
    libsdl1.2-dev libsdl-ttf2.0-dev libpng-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
    libopenmpt-dev libcairo2-dev fonts-gamaliel fonts-dejavu-core libfreetype-dev
    googletest libgtest-dev
    libx11-dev xvfb xauth xdotool x11-utils
    clang libclang-rt-dev
)

scripts/packages.sh "${PACKAGES[@]}"

build="$1"
shift
cmake -S . -B "$build" "$@" >/dev/null
cmake --build "$build" -j2
