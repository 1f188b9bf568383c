#!/usr/bin/env bash
# Prepares the web build of the show in build-web/: installs Debian's emscripten (and chromium,
# which the browser tests use), builds the libraries Debian ships no emscripten build of (zlib,
# libpng, libopenmpt) from their Debian source packages into a cache folder that later runs reuse, and
# compiles every engine source with em++ to show what still fails. Linking the page is not done yet.
# Usage: scripts/web.sh   (as root, or with sudo for the package steps)
# Layout: build-web/deps/src/ holds the unpacked sources, build-web/deps/prefix/ the installed
# static libraries and headers, build-web/compile-check/ the objects and the log of the check.
set -euo pipefail
cd "$(dirname "$0")/.."

OUT=build-web
DEPS="$OUT/deps"
SRC="$DEPS/src"
PREFIX="$(pwd)/$DEPS/prefix"
CHECK="$OUT/compile-check"
JOBS=2

# dpkg-dev unpacks and patches the source packages; the rest drives the libraries' configure scripts.
PACKAGES=(emscripten chromium dpkg-dev make pkg-config)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Times each step so the README can say how long a fresh build takes.
step() {
    echo "== $* ($(date +%T))"
}

# --- 1. Packages -------------------------------------------------------------------------------
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    step "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's node finds emscripten's JavaScript modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

# --- 2. Libraries from Debian source -----------------------------------------------------------
# Emscripten's frozen cache has no zlib, libpng or libopenmpt (-sUSE_ZLIB=1 would download its
# port, which the frozen cache refuses), so all three are built here from Debian's sources.

# The image's sources list has binary entries only; add the matching source entries once, with the
# same mirrors, suites, components and keyring.
ensureSourceEntries() {
    local list=/etc/apt/sources.list.d/plovnik-src.sources
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return
    fi
    step "Adding Debian source entries ($list)"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$list" >/dev/null
    $SUDO apt-get update -qq
}

# Runs a build command with its output in LOG; on failure shows the log's end and stops.
logged() {
    local log=$1
    shift
    "$@" >>"$log" 2>&1 || {
        tail -n 30 "$log" >&2
        echo "web.sh: failed: $* (whole log: $log)" >&2
        exit 1
    }
}

# Unpacks a Debian source package (with Debian's patches applied) once; prints its folder.
fetchSource() {
    local pkg=$1 dir
    dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" 2>/dev/null | head -n1)
    if [ -z "$dir" ]; then
        ensureSourceEntries
        mkdir -p "$SRC"
        # Newest version first; a mirror may lack the newest files (a security update), so older
        # versions the index still lists are the fallback.
        local v
        for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/ { print $2 }' | sort -rVu); do
            (cd "$SRC" && apt-get source -qq "$pkg=$v" >&2) && break
            echo "web.sh: $pkg $v not available, trying an older version" >&2
        done
        dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" | head -n1)
    fi
    [ -n "$dir" ] || { echo "web.sh: could not unpack the source of $pkg" >&2; exit 1; }
    echo "$dir"
}

# True when a library has not been built with these flags yet (its stamp file holds the flags of
# the build in the cache); a stale build's source folder is removed so configure starts clean.
needsBuild() {
    local pkg=$2 flags=$3 stamp="$DEPS/$1.stamp"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$flags" ]; then
        return 1
    fi
    find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" -exec rm -rf {} + 2>/dev/null || true
    return 0
}

# Compiler flags of each library; changing them rebuilds that library on the next run.
ZLIB_FLAGS="-O2"
PNG_FLAGS="-O2"
# libopenmpt reports bad module data by throwing inside the library and catching at its C
# interface; emscripten compiles catch blocks out unless -fexceptions is given, and a broken song
# would then abort the page instead of failing to load.
OPENMPT_FLAGS="-O2 -fexceptions"

mkdir -p "$PREFIX"

if needsBuild zlib zlib "$ZLIB_FLAGS"; then
    step "Building zlib from Debian source"
    start=$SECONDS
    dir=$(fetchSource zlib)
    (
        cd "$dir"
        log="$(pwd)/build.log"
        CFLAGS="$ZLIB_FLAGS" logged "$log" emconfigure ./configure --static --prefix="$PREFIX"
        logged "$log" emmake make -j"$JOBS" libz.a
        logged "$log" emmake make install
    )
    echo "$ZLIB_FLAGS" >"$DEPS/zlib.stamp"
    echo "zlib built in $((SECONDS - start)) s"
fi

if needsBuild libpng libpng1.6 "$PNG_FLAGS"; then
    step "Building libpng from Debian source"
    start=$SECONDS
    dir=$(fetchSource libpng1.6)
    (
        cd "$dir"
        log="$(pwd)/build.log"
        CFLAGS="$PNG_FLAGS" CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib" logged "$log" emconfigure ./configure \
            --prefix="$PREFIX" --host=wasm32-unknown-emscripten --disable-shared --enable-static \
            --disable-hardware-optimizations
        logged "$log" emmake make -j"$JOBS"
        logged "$log" emmake make install
    )
    echo "$PNG_FLAGS" >"$DEPS/libpng.stamp"
    echo "libpng built in $((SECONDS - start)) s"
fi

if needsBuild libopenmpt libopenmpt "$OPENMPT_FLAGS"; then
    step "Building libopenmpt from Debian source (several minutes)"
    start=$SECONDS
    dir=$(fetchSource libopenmpt)
    (
        cd "$dir"
        # Only the module decoder: every optional codec, player and output library is left out,
        # so nothing but emscripten's own C++ library is needed. The host names a cross build so
        # configure does not try to run what it compiles; this config.sub predates "emscripten".
        log="$(pwd)/build.log"
        CXXFLAGS="$OPENMPT_FLAGS" CFLAGS="-O2" logged "$log" emconfigure ./configure \
            --prefix="$PREFIX" --host=wasm32-unknown-none --disable-shared --enable-static \
            --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
            --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
            --without-sndfile --without-flac --without-portaudio --without-portaudiocpp \
            --without-pulseaudio
        logged "$log" emmake make -j"$JOBS"
        logged "$log" emmake make install
    )
    echo "$OPENMPT_FLAGS" >"$DEPS/libopenmpt.stamp"
    echo "libopenmpt built in $((SECONDS - start)) s"
fi

# --- 3. Compile check of the engine --------------------------------------------------------------
# Every engine source compiled alone, so one failure does not hide the next. em++ puts its own
# SDL 1.2 header folder (with GL/ and an SDL_ttf.h) on the include path, so <SDL.h> resolves as
# on the desktop; libpng's and libopenmpt's headers come from the cache folder.
step "Compiling the engine sources with em++"
rm -rf "$CHECK"
mkdir -p "$CHECK"
# Object name for a source: its path under src/ with slashes turned into underscores.
objectOf() {
    echo "$CHECK/$(echo "${1#src/}" | tr / _).o"
}
sources=$(find src -name '*.cpp' | sort)
# Two compilers at a time; the inner sh expands its own arguments (prefix, source, object).
# shellcheck disable=SC2016
for f in $sources; do
    echo "$f $(objectOf "$f")"
done | xargs -P "$JOBS" -n 2 sh -c 'em++ -std=c++17 -O2 -Isrc -I"$0/include" -c "$1" -o "$2" >"$2.log" 2>&1 || true' "$PREFIX"
ok=0
failed=()
for f in $sources; do
    if [ -f "$(objectOf "$f")" ]; then
        ok=$((ok + 1))
    else
        failed+=("$f")
    fi
done
{
    echo "compiled: $ok"
    echo "failed: ${#failed[@]}"
    for f in "${failed[@]}"; do
        echo "--- $f"
        grep -m3 -E ':[0-9]+:[0-9]+: (fatal )?error' "$(objectOf "$f").log" || true
    done
} | tee "$CHECK/summary.txt"

du -sh "$PREFIX" "$SRC"
echo
echo "web.sh: dependencies and compile check done (summary in $CHECK/summary.txt)."
echo "web.sh: linking the page, the data package and index.html are not built yet; stopping here."
