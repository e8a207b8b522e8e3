#!/usr/bin/env bash
# Builds the web build's libraries (SDL2, SDL2_mixer, Bullet, SQLite, Dear ImGui) for Emscripten from
# Debian's own source packages, into a cache keyed by their versions; prints the install prefix.
# The machine's apt set-up is left alone: a private apt configuration adds the source lists.
# One build at a time, under a lock on the cache: another run waits for it and takes its result.
# A build works in its own folder and its result is moved into place whole, so a prefix that
# exists is complete; an interrupted build goes on from its last finished library.
set -euo pipefail -o errtrace
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/web_progress.sh"
CACHE="${PARKING_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/parking-web}"
JOBS="${PARKING_WEB_JOBS:-${PARKING_JOBS:-4}}"
PKGS=(libsdl2 libsdl2-mixer bullet sqlite3 imgui)
APTDIR="$CACHE/apt"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"  # emcc's optimiser needs Debian's acorn
mkdir -p "$CACHE"
LOG="$CACHE/apt.log"
STEP="web_libs: reading Debian's source lists"
# Only the script's own shell reports, once; the subshells it started fail into it.
trap '[ "$BASHPID" = "$$" ] && { trap - ERR; web_failed "$STEP"; }' ERR
exec 9>"$CACHE/lock"
if ! flock -n 9; then
  echo "web_libs: another build of the libraries is running; waiting for it" >&2
  flock 9
fi

private_apt() {
  mkdir -p "$APTDIR"/{lists/partial,cache/archives/partial,state,etc/apt.conf.d,etc/preferences.d,etc/sources.list.d}
  touch "$APTDIR/state/status"
  cat > "$APTDIR/etc/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
  cat > "$APTDIR/apt.conf" <<EOF
Dir::State "$APTDIR/state";
Dir::State::Lists "$APTDIR/lists";
Dir::State::status "$APTDIR/state/status";
Dir::Cache "$APTDIR/cache";
Dir::Etc::SourceList "$APTDIR/etc/sources.list";
Dir::Etc::SourceParts "$APTDIR/etc/sources.list.d";
Dir::Etc::Parts "$APTDIR/etc/apt.conf.d";
Dir::Etc::Preferences "$APTDIR/etc/preferences";
Dir::Etc::PreferencesParts "$APTDIR/etc/preferences.d";
APT::Sandbox::User "root";
EOF
  export APT_CONFIG="$APTDIR/apt.conf"
}

# The source version apt would fetch for a package, from the private lists.
src_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2; exit}'; }

# Unpacks the Debian source of $1 into $2 (patches applied), fetching it once.
unpack() {
  local pkg=$1 dest=$2 dl="$CACHE/src/$1"
  if [ ! -d "$dl" ]; then  # fetched beside, then moved, so a cut download is not taken for one
    rm -rf "$dl.part" && mkdir -p "$dl.part"
    (cd "$dl.part" && apt-get source --download-only -qq "$pkg" >>"$LOG" 2>&1)
    mv "$dl.part" "$dl"
  fi
  rm -rf "$dest"
  dpkg-source --no-check -x "$dl"/*.dsc "$dest" >>"$LOG" 2>&1
}

need_lists() { [ -n "$(ls -A "$APTDIR/lists" 2>/dev/null | grep -v partial)" ] || apt-get update -qq >>"$LOG" 2>&1; }

private_apt
need_lists
KEY=""
for p in "${PKGS[@]}"; do
  v=$(src_version "$p")
  [ -n "$v" ] || { echo "web_libs: no Debian source for $p" >&2; exit 1; }
  KEY+="$p-$v;"
done
KEY+="emcc-$(emcc -dumpversion);"
KEY+="$(dpkg-query -W -f='${Package}-${Version};' libstb-dev nlohmann-json3-dev)"
# A changed build recipe builds afresh; the lines around it (lock, progress) do not count.
KEY+="recipe-$(sed -n '/^# recipe: begin/,/^# recipe: end/p' "$0" | sha1sum | cut -c1-12)"
HASH=$(printf '%s' "$KEY" | sha1sum | cut -c1-12)
PREFIX="$CACHE/libs-$HASH"
if [ -f "$PREFIX/.done" ]; then echo "$PREFIX"; exit 0; fi

# Under the lock nobody else works here: what another run left is an interrupted build.
for old in "$CACHE"/build-* "$CACHE"/work-*; do [ ! -e "$old" ] || [ "$old" = "$CACHE/build-$HASH" ] || rm -rf "$old"; done
WORK="$CACHE/build-$HASH"
FINAL=$PREFIX
PREFIX="$WORK/prefix"  # installed here, moved to $FINAL when all is built
mkdir -p "$WORK" "$PREFIX"
LOG="$WORK/build.log"
echo "web_libs: building ${PKGS[*]} for the web, once (a few minutes; log: $LOG)" >&2
emcm() { web_run "$LABEL" emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@"; }
N=0
# A step that finished in an earlier, interrupted run is not done again.
step() {
  N=$((N + 1))
  STEP="web_libs: $2"
  [ ! -f "$WORK/$1.ok" ] || { echo "$STEP ($N/6): built before" >&2; return 1; }
  [ -t 2 ] || echo "$STEP ($N/6)" >&2
  LABEL="$STEP ($N/6)"
  [ -t 2 ] && printf '\r\033[K%s' "$LABEL" >&2
  return 0
}
ok() { touch "$WORK/$1.ok"; [ -t 2 ] && printf '\r\033[K' >&2; echo "$LABEL: done" >&2; }
# A build's progress on one line.
build() { web_run "$LABEL" cmake --build "$@"; }

# recipe: begin

if step sdl2 "SDL2"; then
  unpack libsdl2 "$WORK/sdl2"
  emcm -S "$WORK/sdl2" -B "$WORK/sdl2/b" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF
  build "$WORK/sdl2/b" -j "$JOBS"
  cmake --install "$WORK/sdl2/b" >>"$LOG" 2>&1
  ok sdl2
fi

if step mixer "SDL2_mixer (WAVE only: the game's sounds are made in code)"; then
  unpack libsdl2-mixer "$WORK/mixer"
  emcm -S "$WORK/mixer" -B "$WORK/mixer/b" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
  build "$WORK/mixer/b" -j "$JOBS"
  cmake --install "$WORK/mixer/b" >>"$LOG" 2>&1
  ok mixer
fi

if step bullet "Bullet (double precision)"; then
  unpack bullet "$WORK/bullet"
  emcm -S "$WORK/bullet" -B "$WORK/bullet/b" -DUSE_DOUBLE_PRECISION=ON -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
  build "$WORK/bullet/b" -j "$JOBS" --target BulletDynamics-float64 BulletCollision-float64 LinearMath-float64
  mkdir -p "$PREFIX/include/bullet" "$PREFIX/lib"
  (cd "$WORK/bullet/src" && find . -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
  find "$WORK/bullet/b" -name 'lib*.a' -exec cp {} "$PREFIX/lib/" \;
  ok bullet
fi

if step sqlite "SQLite"; then
  unpack sqlite3 "$WORK/sqlite"
  mkdir -p "$WORK/sqlite/b"
  # The one-file amalgamation is generated on the host (its generators are C programs and Tcl).
  (cd "$WORK/sqlite/b" && ../configure --disable-tcl >>"$LOG" 2>&1 && make sqlite3.c >>"$LOG" 2>&1)
  # One page, one connection: the WAL index lives on the heap, and the WAL stays small, as the
  # whole folder is copied into browser storage after each write.
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1 \
    -DSQLITE_DEFAULT_WAL_AUTOCHECKPOINT=32 -DSQLITE_DEFAULT_JOURNAL_SIZE_LIMIT=131072 \
    -c "$WORK/sqlite/b/sqlite3.c" -o "$WORK/sqlite/b/sqlite3.o" >>"$LOG" 2>&1
  emar rcs "$PREFIX/lib/libsqlite3.a" "$WORK/sqlite/b/sqlite3.o"
  cp "$WORK/sqlite/b/sqlite3.h" "$PREFIX/include/"
  ok sqlite
fi

if step imgui "Dear ImGui (sources, compiled with the game)"; then
  unpack imgui "$WORK/imgui"
  mkdir -p "$PREFIX/imgui/backends"
  cp "$WORK/imgui"/*.cpp "$WORK/imgui"/*.h "$PREFIX/imgui/"
  cp "$WORK/imgui"/backends/imgui_impl_sdl.* "$WORK/imgui"/backends/imgui_impl_opengl3* "$PREFIX/imgui/backends/"
  mkdir -p "$PREFIX/include/imgui" "$WORK/imgui/o"
  cp "$WORK/imgui"/*.h "$PREFIX/include/imgui/"
  for f in imgui imgui_draw imgui_tables imgui_widgets; do
    em++ -O2 -I"$PREFIX/include/stb" -c "$WORK/imgui/$f.cpp" -o "$WORK/imgui/o/$f.o" >>"$LOG" 2>&1
  done
  emar rcs "$PREFIX/lib/libimgui.a" "$WORK/imgui/o"/*.o
  ok imgui
fi

if step rest "stb, nlohmann-json and the pkg-config files"; then
# Header-only libraries come from the machine's own Debian packages; pkg-config files for all.
mkdir -p "$PREFIX/include/stb" "$PREFIX/share/cmake" "$PREFIX/lib/pkgconfig"
cp /usr/include/stb/*.h "$PREFIX/include/stb/"
cp -r /usr/include/nlohmann "$PREFIX/include/"
cp -r /usr/share/cmake/nlohmann_json "$PREFIX/share/cmake/"
pc() {  # name version cflags libs
  printf 'Name: %s\nDescription: %s for the web build\nVersion: %s\nCflags: %s\nLibs: %s\n' \
    "$1" "$1" "$2" "$3" "$4" > "$PREFIX/lib/pkgconfig/$1.pc"
}
# Debian builds stb's image reader and writer into a library; so do we.
printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' \
  > "$WORK/stb.c"
emcc -O2 -I"$PREFIX/include/stb" -c "$WORK/stb.c" -o "$WORK/stb.o" >>"$LOG" 2>&1
emar rcs "$PREFIX/lib/libstb.a" "$WORK/stb.o"
pc stb 0 "-I$PREFIX/include/stb" "-L$PREFIX/lib -lstb"
pc imgui 1.86 "-I$PREFIX/include/imgui -I$PREFIX/include/stb" "-L$PREFIX/lib -limgui"
pc sqlite3 3.40.1 "-I$PREFIX/include" "-L$PREFIX/lib -lsqlite3"
pc bullet-float64 3.24 "-DBT_USE_DOUBLE_PRECISION -I$PREFIX/include/bullet" \
  "-L$PREFIX/lib -lBulletDynamics-float64 -lBulletCollision-float64 -lLinearMath-float64"
pc SDL2_mixer 2.6.2 "-I$PREFIX/include/SDL2" "-L$PREFIX/lib -lSDL2_mixer"

ok rest
fi
# recipe: end

# The paths written while installing name the work folder; they name the cache once moved there.
STEP="web_libs: moving the libraries into the cache"
grep -rlIF "$PREFIX" "$PREFIX" | while IFS= read -r f; do sed -i "s|$PREFIX|$FINAL|g" "$f"; done
printf '%s\n' "$KEY" > "$PREFIX/.done"
rm -rf "$FINAL"
mv "$PREFIX" "$FINAL"
rm -rf "$WORK"
# Older sets of versions are not used again.
for old in "$CACHE"/libs-*; do [ "$old" = "$FINAL" ] || rm -rf "$old"; done
echo "web_libs: built into $FINAL" >&2
echo "$FINAL"
