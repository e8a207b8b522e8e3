#!/usr/bin/env bash
# Installs what is missing, builds everything (the game, tests, benchmarks) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh --tests
tools/deps.sh --web  # the browser version's test: emscripten, chromium, npm
tools/build.sh
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
