#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it; any
# report fails. Known third-party reports are suppressed by tools/sanitizer-suppressions.txt.
#   tools/sanitize.sh gcc|clang     (build folder build-sanitize-gcc or build-sanitize-clang)
# The clang build also carries the libFuzzer targets that tools/fuzz.sh runs.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=${1:-gcc}
jobs=${JOBS:-$(nproc)}
tools/deps.sh --tests --ci
case "$compiler" in
  gcc) cc=gcc cxx=g++ extra=() ;;
  clang) cc=clang-14 cxx=clang++-14 extra=(-DPARKING_FUZZ=ON) ;;
  *) echo "usage: tools/sanitize.sh gcc|clang" >&2; exit 2 ;;
esac
dir=build-sanitize-$compiler
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx \
  -DPARKING_SANITIZE=ON "${extra[@]}" > "$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
cmake --build "$dir" -j "$jobs" >> "$dir.log" 2>&1 || { tail -80 "$dir.log"; exit 1; }
. tools/sanitizer-env.sh
cd "$dir"
# The browser test (label web) builds and plays its own unsanitized browser version: nothing
# of this build runs in it, so it stays with ./test.sh.
ctest --output-on-failure -j "$jobs" --timeout 900 -LE web
