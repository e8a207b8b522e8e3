#!/usr/bin/env bash
# Pictures of the nine cars, in a window under a virtual display: each on the garage's
# turntable (docs/cars/garageN.png, shown in the README) and the same car at the start of
# Road's first level, seen from the side camera (build/gallery/roadN.png).
#   tools/car_gallery.sh [GARAGE_DIR [LEVEL_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
garage=${1:-docs/cars}
level=${2:-build/gallery}
mkdir -p "$garage" "$level"
garage=$(cd "$garage" && pwd)
level=$(cd "$level" && pwd)
[ -x build/parking ] || tools/build.sh
data=$(mktemp -d)
script=$(mktemp)
trap 'rm -rf "$data" "$script"' EXIT
{
  for k in 2 3 4 5 6 7 8 9; do echo "store car$k 1"; done
  echo "wait 5.2"
  for k in 1 2 3 4 5 6 7 8 9; do
    echo "tap shop"
    echo "frames 2"
    for ((i = 1; i < k; ++i)); do printf 'tap RightArrow\nframes 1\n'; done
    # The same turn of the turntable for every car.
    echo "teleport turntable 0 0 0 0"
    echo "frames 2"
    echo "screenshot $garage/garage$k.png"
    printf 'tap btnNext\nframes 2\ntap roadParking\nframes 2\ntap level43\nwait 5.2\n'
    # Close the full-screen ad, then the side camera.
    printf 'back 1\nframes 2\ntap cameras\ntap cameras\ntap cameras\nframes 30\n'
    echo "screenshot $level/road$k.png"
    printf 'tap pause\nframes 2\nback 1\nframes 2\ntap pasuePanel/home\nwait 5.2\n'
  done
  echo "quit"
} > "$script"
xvfb-run -a -s "-screen 0 1280x720x24" build/parking --data-dir "$data" --script "$script" > /dev/null
echo "garage pictures in $garage, level pictures in $level"
