#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (page, game, assets, manifest, icons, service
# worker, and a .br and a .gz copy beside each file, for any static host to send to a browser
# that accepts them); prints that folder. Libraries come from tools/web_libs.sh's cache.
# PARKING_WEB_BUILD names another build folder; one build at a time in a folder (a lock).
set -euo pipefail -o errtrace
cd "$(dirname "$0")/.."
ROOT=$PWD
. tools/web_progress.sh
tools/deps.sh --web >&2  # its messages stay out of the printed folder
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"  # emcc's optimiser needs Debian's acorn
PREFIX=$(tools/web_libs.sh)
B=${PARKING_WEB_BUILD:-build-web}
mkdir -p "$B"
B=$(cd "$B" && pwd)
exec 9>"$B/.lock"
if ! flock -n 9; then
  echo "web_build: another build in $B is running; waiting for it" >&2
  flock 9
fi
LOG=$B/build.log
: > "$LOG"
STEP="web_build: configuring"
trap '[ "$BASHPID" = "$$" ] && { trap - ERR; web_failed "$STEP"; }' ERR
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"
if [ ! -f "$B/build.ninja" ] || [ "$(cat "$B/.prefix" 2>/dev/null)" != "$PREFIX" ]; then
  rm -f "$B/CMakeCache.txt"  # found libraries are cached; new ones are found afresh
  web_run "$STEP" emcmake cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DIMGUI_BACKENDS="$PREFIX/imgui/backends" -DIMGUI_BACKENDS_INCLUDE="$PREFIX/imgui"
  echo "$PREFIX" > "$B/.prefix"
fi
STEP="web_build: the game"
web_run "$STEP" cmake --build "$B" -j "${PARKING_WEB_JOBS:-${PARKING_JOBS:-4}}" --target parking

STEP="web_build: the site"
SITE=$B/site
rm -rf "$SITE"
mkdir -p "$SITE"
cp "$B"/parking.js "$B"/parking.wasm "$B"/parking.data "$SITE/"
cp web/index.html web/manifest.webmanifest "$SITE/"
# The game's own icon, drawn by the desktop build's icon tool compiled for this machine.
if [ ! -x "$B/make_icons" ] || [ apps/icons/make_icons.cpp -nt "$B/make_icons" ] || [ src/engine/app/icon.cpp -nt "$B/make_icons" ]; then
  c++ -std=c++20 -O2 -Isrc apps/icons/make_icons.cpp src/engine/app/icon.cpp \
    $(env -u PKG_CONFIG_LIBDIR pkg-config --cflags --libs stb) -o "$B/make_icons" >> "$LOG" 2>&1
fi
"$B/make_icons" "$B/icons" 192 512 >> "$LOG" 2>&1
for s in 192 512; do cp "$B/icons/${s}x$s/apps/org.parking.Parking.png" "$SITE/icon-$s.png"; done
# The worker's cache is named after what it holds, so a new build replaces the old one.
VERSION=$(cd "$SITE" && cat index.html manifest.webmanifest parking.js parking.wasm parking.data icon-*.png | sha1sum | cut -c1-16)
sed "s/@VERSION@/$VERSION/" web/sw.js > "$SITE/sw.js"
# Compressed once here rather than by the server on every request (PNGs are compressed already).
STEP="web_build: compressing"
for f in "$SITE"/*; do
  case $f in *.png) continue ;; esac
  gzip -9 -n -k "$f"
  brotli -q 11 -k "$f"
done
echo "$SITE"
