#!/usr/bin/env bash
# Installs what is missing, builds everything (the game, tests, benchmarks) and runs the whole test suite
# (PARKING_JOBS=N: N build jobs and N tests at once, else one a core).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh --tests
tools/deps.sh --web  # the browser version's test: emscripten, chromium, npm
tools/build.sh
cd build
ctest --output-on-failure -j "${PARKING_JOBS:-$(nproc)}" --timeout 600
