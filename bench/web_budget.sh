#!/usr/bin/env bash
# The browser build's budgets, measured: the download as a phone receives it (brotli, else gzip),
# the first frame after page load, Road 43's and Basement 22's frame times and 3D scale at a
# phone's density (2400x1080 pixels, 2.5 a CSS pixel, in headless Chromium's software WebGL),
# and the CPU an idle menu takes. Run by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
SITE=$(tools/web_build.sh)
raw=0 gz=0 br=0
printf '%-22s %10s %10s %10s\n' file bytes gzip brotli
for f in "$SITE"/*; do
  case $f in *.gz|*.br) continue ;; esac
  s=$(stat -c %s "$f")
  g=$(stat -c %s "$f.gz" 2>/dev/null || echo "$s")
  b=$(stat -c %s "$f.br" 2>/dev/null || echo "$s")
  raw=$((raw + s)) gz=$((gz + g)) br=$((br + b))
  printf '%-22s %10d %10d %10d\n' "$(basename "$f")" "$s" "$g" "$b"
done
limit=$((15 * 1024 * 1024))
printf 'download: %d bytes, %d gzipped, %d with brotli (budget %d: %s)\n' "$raw" "$gz" "$br" "$limit" \
  "$([ $br -le $limit ] && echo within || echo OVER)"
NODE_DIR=build-web/node
mkdir -p "$NODE_DIR"
cp tests/web/package.json tests/web/package-lock.json tests/web/*.mjs bench/web_budget.mjs "$NODE_DIR/"
[ -d "$NODE_DIR/node_modules" ] || (cd "$NODE_DIR" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
PARKING_WEB_SITE="$SITE" PARKING_WEB_SERVE="$PWD/tools/web_serve.py" node "$NODE_DIR/web_budget.mjs"
