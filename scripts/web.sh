#!/usr/bin/env bash
# Builds the show as a web page in build-web/: index.html, index.js, index.wasm, index.data (the
# data folder) and LICENSES.txt, static files any web server can host, and nothing else. Installs
# Debian's emscripten (and chromium and firefox-esr, which the browser tests drive), builds the
# libraries Debian ships no emscripten build of (zlib, libpng, libopenmpt, FreeType) from their
# Debian source packages into a cache folder that later runs reuse, builds the desktop data folder,
# then compiles the engine and the page with em++; a second run recompiles only what changed.
# Usage: scripts/web.sh   (as root, or with sudo for the package step)
# Layout: build-web-cache/deps/ holds apt's own source lists (apt/), the unpacked sources (src/) and
# the installed static libraries and headers (prefix/); build-web-cache/obj-build-web/ the page's
# objects. PLOVNIK_WEB_OUT names another page folder (its objects get a folder of their own) and
# PLOVNIK_DESKTOP_BUILD another desktop build folder for the data, so two page builds can run side
# by side.
# A show of one's own gets its page the same way: PLOVNIK_WEB_PAGE names its page program (a main
# that hands its programs to pageRun, as programs/plovnik_web.cpp does), PLOVNIK_WEB_SHOW,
# PLOVNIK_WEB_SHOWCASE and PLOVNIK_WEB_BENCH the programs it runs (each compiled with its main
# renamed showMain, showcaseMain, benchMain; empty: none), PLOVNIK_WEB_SOURCES its other sources
# (scenes, time line). Paths are relative to the repository's root; the page packs data/ as ever.
# For example the minimal example's page (docs/example.md):
#   PLOVNIK_WEB_OUT=build-web-minimal PLOVNIK_WEB_PAGE=examples/minimal/minimal_web.cpp \
#   PLOVNIK_WEB_SHOW=examples/minimal/minimal.cpp PLOVNIK_WEB_SHOWCASE= \
#   PLOVNIK_WEB_BENCH=examples/minimal/minimal_bench.cpp \
#   PLOVNIK_WEB_SOURCES="examples/minimal/scenes.cpp examples/minimal/timeline.cpp" scripts/web.sh
set -euo pipefail
cd "$(dirname "$0")/.."

OUT="${PLOVNIK_WEB_OUT:-build-web}"
DESKTOP="${PLOVNIK_DESKTOP_BUILD:-build}"
CACHE=build-web-cache
DEPS="$CACHE/deps"
SRC="$DEPS/src"
APT="$(pwd)/$DEPS/apt"
PREFIX="$(pwd)/$DEPS/prefix"
OBJ="$CACHE/obj-${OUT//\//_}"
JOBS=2
PAGE="${PLOVNIK_WEB_PAGE:-programs/plovnik_web.cpp}"
SHOW="${PLOVNIK_WEB_SHOW-programs/plovnik.cpp}"
SHOWCASE="${PLOVNIK_WEB_SHOWCASE-programs/plovnik_showcase.cpp}"
BENCH="${PLOVNIK_WEB_BENCH-programs/plovnik_bench.cpp}"
EXTRA="${PLOVNIK_WEB_SOURCES:-}"

# chromium and firefox-esr: the browsers the page's tests drive. dpkg-dev unpacks and patches the
# source packages; make and pkg-config drive the libraries' configure scripts and the page's build;
# debian-archive-keyring checks the source lists.
PACKAGES=(emscripten chromium firefox-esr dpkg-dev make pkg-config debian-archive-keyring)

# Step lines go to standard error, like every other message here: some functions' standard output
# is captured as their result.
step() {
    echo "== $* ($(date +%T))" >&2
}

# --- 1. Packages -------------------------------------------------------------------------------
step "Packages"
scripts/packages.sh "${PACKAGES[@]}"

# Debian's node finds emscripten's JavaScript modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

# --- 2. Libraries from Debian source -----------------------------------------------------------
# Emscripten's frozen cache has no zlib, libpng, libopenmpt or FreeType (-sUSE_ZLIB=1 would
# download its port, which the frozen cache refuses), so all four are built here from Debian's
# sources.

# apt reads source entries and keeps its lists in a folder of this build's own, so no run depends
# on the machine's /etc/apt or changes it, and every run takes the same steps. The keyring checks
# the lists' signatures, and apt checks each downloaded file against the lists' hashes. Downloads
# run as the calling user (apt's _apt user could not write into the checkout).
APT_OPTIONS=(
    -o "Dir::Etc::SourceList=$APT/sources.list" -o "Dir::Etc::SourceParts=$APT/sources.list.d"
    -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache" -o "APT::Sandbox::User=$(id -un)"
)
# Writes the source entries and reads the lists, once per run that needs a source (the callers run
# in subshells, so a file marks the lists read in this run: $$ is the script's own process).
ensureSourceLists() {
    [ ! -f "$APT/read.$$" ] || return 0
    step "Reading Debian's source lists into $APT"
    mkdir -p "$APT/sources.list.d" "$APT/lists/partial" "$APT/cache/archives/partial"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$APT/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
LIST
    local log="$APT/update.log"
    apt-get "${APT_OPTIONS[@]}" update >"$log" 2>&1 || {
        tail -n 20 "$log" >&2
        echo "web.sh: could not read Debian's source lists (whole log: $log)" >&2
        exit 1
    }
    rm -f "$APT"/read.*
    touch "$APT/read.$$"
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
        ensureSourceLists
        mkdir -p "$SRC"
        # Newest version first; a mirror may lack the newest files (a security update), so older
        # versions the lists still name are the fallback. apt's own lines go to a log.
        local v newest="" log="$APT/source-$pkg.log"
        for v in $(apt-cache "${APT_OPTIONS[@]}" showsrc "$pkg" | awk '/^Version:/ { print $2 }' | sort -rVu); do
            [ -n "$newest" ] || newest=$v
            if (cd "$SRC" && apt-get "${APT_OPTIONS[@]}" source -qq "$pkg=$v") >"$log" 2>&1; then
                [ "$v" = "$newest" ] || echo "web.sh: the mirror lacks $pkg $newest; using $pkg $v" >&2
                break
            fi
        done
        dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" | head -n1)
        if [ -z "$dir" ]; then
            [ -f "$log" ] && tail -n 10 "$log" >&2
            echo "web.sh: could not fetch the source of $pkg${newest:+ (newest $newest)}" >&2
            exit 1
        fi
    fi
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
FREETYPE_FLAGS="-O2"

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

if needsBuild freetype freetype "$FREETYPE_FLAGS"; then
    step "Building FreeType from Debian source"
    start=$SECONDS
    dir=$(fetchSource freetype)
    (
        cd "$dir"
        # The page's font reader opens TrueType fonts from memory: no PNG glyphs or text shaping.
        # The gzip module uses the zlib built above (its own copy of zlib would clash with it).
        log="$(pwd)/build.log"
        CFLAGS="$FREETYPE_FLAGS" ZLIB_CFLAGS="-I$PREFIX/include" ZLIB_LIBS="-L$PREFIX/lib -lz" \
            logged "$log" emconfigure \
            ./configure --prefix="$PREFIX" --host=wasm32-unknown-emscripten --disable-shared \
            --enable-static --with-zlib=yes --without-bzip2 --without-png --without-harfbuzz \
            --without-brotli
        logged "$log" emmake make -j"$JOBS"
        logged "$log" emmake make install
    )
    echo "$FREETYPE_FLAGS" >"$DEPS/freetype.stamp"
    echo "FreeType built in $((SECONDS - start)) s"
fi

# --- 3. The data folder ---------------------------------------------------------------------------
# The desktop build makes the pictures and the music; the page packs the same files.
step "Building the data folder (with the desktop show)"
scripts/setup.sh show "$DESKTOP" -DCMAKE_BUILD_TYPE=Release

# --- 4. The page -----------------------------------------------------------------------------------
# One program (programs/plovnik_web.cpp) picks the show, the showcase, a still or the benchmark from
# the page's query; the other programs' main functions are compiled in under other names. The show,
# the showcase and the benchmark run on the browser's animation frames, one pass of the frame loop
# (or one step of the benchmark) each, and hand control back to the page in between, so nothing
# waits inside the program.
step "Compiling and linking the page"
mkdir -p "$OUT" "$OBJ"
cat >"$OBJ/Makefile.new" <<'MAKE'
# Written by scripts/web.sh, which passes PREFIX, OUT, OBJ, SOURCES and the programs whose mains are
# renamed (SHOW, SHOWCASE, BENCH). Everything depends on this file, so a change of flags here
# compiles everything again.
OBJECTS := $(patsubst %.cpp,$(OBJ)/%.o,$(SOURCES))
CXXFLAGS := -std=c++17 -O2 -Wall -Wextra -Isrc -I$(PREFIX)/include -I$(PREFIX)/include/freetype2
LDFLAGS := -O2 -fexceptions -L$(PREFIX)/lib -lopenmpt -lpng16 -lfreetype -lz \
	-sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web -sMINIFY_HTML=0 \
	--shell-file src/web/shell.html \
	--preload-file data@/data --exclude-file data/LICENSES --exclude-file data/contact_sheet.png

$(OUT)/index.html: $(OBJECTS) src/web/shell.html $(shell find data -type f) $(OBJ)/Makefile
	em++ $(OBJECTS) $(LDFLAGS) -o $@

ifneq ($(SHOW),)
$(OBJ)/$(SHOW:.cpp=.o): CXXFLAGS += -Dmain=showMain
endif
ifneq ($(SHOWCASE),)
$(OBJ)/$(SHOWCASE:.cpp=.o): CXXFLAGS += -Dmain=showcaseMain
endif
ifneq ($(BENCH),)
$(OBJ)/$(BENCH:.cpp=.o): CXXFLAGS += -Dmain=benchMain
endif

$(OBJ)/%.o: %.cpp $(OBJ)/Makefile
	@mkdir -p $(dir $@)
	em++ $(CXXFLAGS) -MMD -MP -c $< -o $@

-include $(OBJECTS:.o=.d)
MAKE
# Replaced only when it changed, so an unchanged script leaves the objects as they are.
cmp -s "$OBJ/Makefile.new" "$OBJ/Makefile" || mv "$OBJ/Makefile.new" "$OBJ/Makefile"
rm -f "$OBJ/Makefile.new"
# Earlier builds kept their cache inside the page's folder; the folder now holds the page alone.
rm -rf "$OUT/deps" "$OUT/obj" "$OUT/Makefile"
sources="$(find src -name '*.cpp' | sort | tr '\n' ' ') $PAGE $SHOW $SHOWCASE $BENCH $EXTRA"
start=$SECONDS
make -s -j"$JOBS" -f "$OBJ/Makefile" PREFIX="$PREFIX" OUT="$OUT" OBJ="$OBJ" SOURCES="$sources" \
    SHOW="$SHOW" SHOWCASE="$SHOWCASE" BENCH="$BENCH"
# The folder carries the licences of everything in it: the data's, then each library compiled into
# index.wasm (from its Debian source or package), then emscripten's (its C and C++ runtime and the
# JavaScript around the program).
licence() {
    printf '\n\n%s\n%s\n\n' "$1" "$(echo "$1" | tr -c '\n' '-')"
    cat "$2"
}
{
    cat data/LICENSES
    for lib in libopenmpt libpng1.6 zlib freetype; do
        dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$lib-*" | head -n1)
        licence "Compiled into index.wasm: ${dir##*/} (Debian source package $lib)" \
            <(cat "$dir"/LICENSE* "$dir"/docs/FTL.TXT 2>/dev/null)
    done
    licence "index.js and the runtime in index.wasm: emscripten (Debian package emscripten)" \
        /usr/share/doc/emscripten/copyright
} >"$OUT/LICENSES.txt"
echo "page built in $((SECONDS - start)) s"
ls -l "$OUT"/index.* | awk '{ printf "  %-24s %9d bytes\n", $9, $5 }'
echo
echo "web.sh: done. Try it with scripts/serve.sh, then open http://localhost:8000/"
