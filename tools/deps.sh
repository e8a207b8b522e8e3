#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and run; with --tests also those the
# test suite and benchmarks need, with --ci those of the sanitizer and fuzzer builds, with --web
# those of the browser build and its test. A no-op when all are present.
# usage: tools/deps.sh [--tests] [--ci] [--web]
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsqlite3-dev nlohmann-json3-dev libbullet-dev
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev libgl-dev
  fonts-dejavu-core xdg-utils
)
for arg in "$@"; do
  case $arg in
    --tests) PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils desktop-file-utils appstream python3 python3-matplotlib) ;;
    # What only CI uses: the sanitizer and fuzzer builds (clang 14 and its runtimes).
    --ci) PACKAGES+=(clang-14 libclang-rt-14-dev llvm-14) ;;
    --web) PACKAGES+=(emscripten dpkg-dev tcl python3 chromium nodejs npm brotli gzip) ;;
  esac
done
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A Node.js from elsewhere may stand in for Debian's nodejs and npm.
if [ ${#missing[@]} -gt 0 ] && command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
