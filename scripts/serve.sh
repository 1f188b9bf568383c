#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/web.sh) on this machine only, for trying the
# page in a browser: http://localhost:PORT/ (default 8000). Stop it with Ctrl+C.
# Usage: scripts/serve.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8000}"
[ -f build-web/index.html ] || { echo "serve.sh: build-web/index.html is missing; run scripts/web.sh first" >&2; exit 1; }
echo "Serving build-web/ at http://localhost:$port/ (Ctrl+C stops)"
# Python's server sends .wasm as application/wasm, which browsers need to compile it while it loads.
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
