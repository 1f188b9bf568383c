#!/usr/bin/env bash
# Installs what the show needs (Debian 12, as root or through sudo), builds the show and its data
# (Release, in build/) and runs it from the repository root. Later runs only check and start.
# Options are passed to the show, for example: ./run.sh --noMenu --fullscreen 0
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh show build -DCMAKE_BUILD_TYPE=Release
exec build/plovnik "$@"
