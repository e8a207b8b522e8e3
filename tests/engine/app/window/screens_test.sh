#!/usr/bin/env bash
# The game in its window under a virtual display: a script taps from the boot screen
# through the menu into the garage and a level, and the screenshots must be pictures.
#   screens_test.sh PARKING SHOT_CHECK   (exit 77: no xvfb-run here, skipped)
set -u
parking=$1
check=$2
command -v xvfb-run >/dev/null || { echo "xvfb-run missing: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/screens.script" <<SCRIPT
wait 6
frames 10
screenshot $out/menu.png
tap shop
wait 0.5
screenshot $out/garage.png
tap back
wait 0.5
tap play
wait 0.5
tap practiceParking
wait 0.5
tap level1
wait 7
screenshot $out/level.png
back 1
wait 0.5
SCRIPT
timeout 120 xvfb-run -a -s "-screen 0 1280x720x24" "$parking" --data-dir "$out/data" --script "$out/screens.script" \
  >"$out/stdout" 2>"$out/stderr" &
pid=$!
# A windowed run goes on after its script; stop it once the last screenshot is there.
for _ in $(seq 1 240); do
  [ -f "$out/level.png" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.5
done
sleep 1
kill $pid 2>/dev/null
wait $pid 2>/dev/null
status=0
for shot in menu garage; do
  "$check" "$out/$shot.png" 400 1280 720 || status=1
done
"$check" "$out/level.png" 2 1280 720 || status=1
if [ $status -ne 0 ]; then
  echo "--- stderr"; tail -20 "$out/stderr"
fi
exit $status
