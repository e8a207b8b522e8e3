#!/usr/bin/env bash
# F11 on a bare X server (no window manager): the window itself must cover the display and
# come back to its size, and the frame is laid out for the size the window really has. The
# window carries the game's icon.
#   fullscreen_test.sh PARKING SHOT_CHECK   (exit 77: no xvfb-run or xwininfo here, skipped)
set -u
parking=$1
check=$2
command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null || { echo "xvfb-run or xwininfo missing: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/f11.script" <<SCRIPT
wait 1
key f11
wait 0.5
screenshot $out/full.png
wait 2.5
key f11
wait 0.5
screenshot $out/back.png
wait 2.5
quit
SCRIPT
cat >"$out/run.sh" <<RUN
#!/usr/bin/env bash
"$parking" --data-dir "$out/data" --script "$out/f11.script" >"$out/stdout" 2>"$out/stderr" &
pid=\$!
for shot in full back; do
  for _ in \$(seq 1 120); do [ -f "$out/\$shot.png" ] && break; sleep 0.25; done
  sleep 0.5
  xwininfo -root -children | grep '"Parking"' > "$out/\$shot.geometry"
done
xprop -name Parking _NET_WM_ICON > "$out/icon" 2>&1
wait \$pid
RUN
chmod +x "$out/run.sh"
timeout 120 xvfb-run -a -s "-screen 0 1600x900x24" "$out/run.sh"
status=0
grep -q ' 1600x900+0+0 ' "$out/full.geometry" || { echo "FAIL: fullscreen window is $(cat "$out/full.geometry")"; status=1; }
grep -q ' 1280x720+' "$out/back.geometry" || { echo "FAIL: restored window is $(cat "$out/back.geometry")"; status=1; }
# xprop draws the icon property as a picture under its size.
grep -q 'Icon (64 x 64)' "$out/icon" || { echo "FAIL: no icon on the window: $(head -c 200 "$out/icon")"; status=1; }
"$check" "$out/full.png" 400 1600 900 || status=1
"$check" "$out/back.png" 400 1280 720 || status=1
[ $status -eq 0 ] || { echo "--- stderr"; tail -20 "$out/stderr"; }
exit $status
