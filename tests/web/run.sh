#!/usr/bin/env bash
# Builds the browser version into BUILD_DIR/web and plays it in headless Chromium (web_test.mjs).
# Usage: run.sh BUILD_DIR
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$(mkdir -p "$1/web" && cd "$1/web" && pwd)
SITE=$(PARKING_WEB_BUILD="$OUT/build" "$HERE/../../tools/web_build.sh")
# The DevTools client from the npm registry, at the locked version; it brings no browser.
NODE_DIR="$OUT/node"
if ! cmp -s "$HERE/package-lock.json" "$NODE_DIR/package-lock.json" 2>/dev/null || [ ! -d "$NODE_DIR/node_modules" ]; then
  mkdir -p "$NODE_DIR"
  cp "$HERE/package.json" "$HERE/package-lock.json" "$NODE_DIR/"
  (cd "$NODE_DIR" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
# Modules resolve their imports beside themselves: run the test from the client's folder.
cp "$HERE"/*.mjs "$NODE_DIR/"
cd "$OUT"
export PARKING_WEB_SITE="$SITE" PARKING_WEB_OUT="$OUT" PARKING_WEB_SERVE="$HERE/../../tools/web_serve.py"
exec node --test --test-reporter=tap "$NODE_DIR/web_test.mjs"
