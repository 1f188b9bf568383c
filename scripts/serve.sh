#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/web.sh) on this machine only, for trying the
# page in a browser: http://localhost:PORT/ (default 8000). Stop it with Ctrl+C. PLOVNIK_WEB_OUT names
# another page folder, as for scripts/web.sh.
# Usage: scripts/serve.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8000}"
out="${PLOVNIK_WEB_OUT:-build-web}"
[ -f "$out/index.html" ] || { echo "serve.sh: $out/index.html is missing; run scripts/web.sh first" >&2; exit 1; }
echo "Serving $out/ at http://localhost:$port/ (Ctrl+C stops)"
# Python's server sends .wasm as application/wasm, which browsers need to compile it while it loads.
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
