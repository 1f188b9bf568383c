#!/usr/bin/env bash
# Installs those of the given Debian packages that are not installed yet (as root, or through sudo),
# so run.sh, test.sh and web.sh need nothing installed by hand.
# Usage: scripts/packages.sh PACKAGE...
set -euo pipefail
# One query for all of them and no further processes: a run with everything installed costs a
# tenth of a second.
declare -A installed=()
while read -r name status; do
    [ "$status" != "install ok installed" ] || installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true)
missing=()
for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
echo "Installing Debian packages: ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# apt's and dpkg's own lines go to a log, shown only when a step fails.
log=$(mktemp /tmp/plovnik-apt.XXXXXX)
run() {
    "$@" >>"$log" 2>&1 || {
        tail -n 30 "$log" >&2
        echo "packages.sh: failed: $* (whole log: $log)" >&2
        exit 1
    }
}
run $SUDO apt-get update
run $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
rm -f "$log"
