#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (page, game, assets, manifest, icons, service
# worker); prints that folder. Libraries come from tools/web_libs.sh's cache. PARKING_WEB_BUILD
# names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
tools/web_deps.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"  # emcc's optimiser needs Debian's acorn
PREFIX=$(tools/web_libs.sh)
B=${PARKING_WEB_BUILD:-build-web}
mkdir -p "$B"
B=$(cd "$B" && pwd)
LOG=$B/build.log
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"
if [ ! -f "$B/build.ninja" ] || [ "$(cat "$B/.prefix" 2>/dev/null)" != "$PREFIX" ]; then
  emcmake cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DIMGUI_BACKENDS="$PREFIX/imgui/backends" -DIMGUI_BACKENDS_INCLUDE="$PREFIX/imgui" \
    > "$LOG" 2>&1 || { cat "$LOG"; exit 1; }
  echo "$PREFIX" > "$B/.prefix"
fi
cmake --build "$B" -j "${PARKING_WEB_JOBS:-4}" --target parking >> "$LOG" 2>&1 || { tail -60 "$LOG"; exit 1; }

SITE=$B/site
mkdir -p "$SITE"
cp "$B"/parking.js "$B"/parking.wasm "$B"/parking.data "$SITE/"
cp web/index.html web/manifest.webmanifest "$SITE/"
python3 tools/web_icon.py "$SITE"
# The worker's cache is named after what it holds, so a new build replaces the old one.
VERSION=$(cd "$SITE" && cat index.html manifest.webmanifest parking.js parking.wasm parking.data icon-*.png | sha1sum | cut -c1-16)
sed "s/@VERSION@/$VERSION/" web/sw.js > "$SITE/sw.js"
echo "$SITE"
