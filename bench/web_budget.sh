#!/usr/bin/env bash
# The browser build's budgets, measured: download size (gzip), first frame after page load, and
# Road 43's frame times beside the desktop window's (window_bench, when built). Run by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
SITE=$(tools/web_build.sh)
total=0
for f in "$SITE"/*; do
  z=$(gzip -9 -c "$f" | wc -c)
  total=$((total + z))
  printf '%-22s %9d bytes, %9d gzipped\n' "$(basename "$f")" "$(stat -c %s "$f")" "$z"
done
limit=$((15 * 1024 * 1024))
echo "download: $total bytes gzipped (budget $limit: $([ $total -le $limit ] && echo within || echo OVER))"
NODE_DIR=build-web/node
mkdir -p "$NODE_DIR"
cp tests/web/package.json tests/web/package-lock.json tests/web/*.mjs bench/web_budget.mjs "$NODE_DIR/"
[ -d "$NODE_DIR/node_modules" ] || (cd "$NODE_DIR" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
PARKING_WEB_SITE="$SITE" node "$NODE_DIR/web_budget.mjs"
if [ -x build/bench/window_bench ]; then
  echo "desktop, the same frames (window_bench):"
  xvfb-run -a -s "-screen 0 1280x720x24" build/bench/window_bench --benchmark_filter=road43 2>/dev/null | grep road43 || true
fi
