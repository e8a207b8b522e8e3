#!/usr/bin/env bash
# Installs what is missing, builds the game alone, and starts it; arguments go to the game.
# ./play.sh --web [PORT] builds the browser version instead and serves it (port 8080 by default).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  shift
  site=$(tools/web_build.sh)
  exec python3 tools/web_serve.py "$site" "$@"
fi
tools/build.sh --target parking
exec build/parking "$@"
