#!/usr/bin/env bash
# Installs what is missing, builds the game alone, and starts it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh --target parking
exec build/parking "$@"
