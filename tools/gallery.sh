#!/usr/bin/env bash
# Screenshots of a few levels of each mode, in a virtual 1280x720 screen: tools/gallery.sh [DIR]
# (default docs/gallery). Needs the game built (./play.sh or tools/build.sh) and xvfb-run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/gallery}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cd "$out"
xvfb-run -a -s "-screen 0 1280x720x24" "$root/build/parking" --data-dir "$data" \
  --script "$root/tools/gallery.script"
ls "$out"
