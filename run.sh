#!/usr/bin/env bash
# Builds everything (Release, in build/) and runs the show from the repository root.
# Options are passed to the show, for example: ./run.sh --noMenu --fullscreen 0
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build -DCMAKE_BUILD_TYPE=Release
exec build/plovnik "$@"
