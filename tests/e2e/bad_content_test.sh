#!/usr/bin/env bash
# A broken scene or level file stops the game with file, JSON pointer and reason, exit 3.
set -u
bin=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The game finds assets/ beside its folder's parents, so a copy of both stands alone.
mkdir -p "$tmp/game/build"
cp "$bin" "$tmp/game/build/parking"
cp -r "$root/assets" "$tmp/game/assets"
echo 'print' > "$tmp/s"
printf '{"name": "Menu", "objects": [{"name": "x", "layer": "eight"}]}' > "$tmp/game/assets/scenes/Menu.json"
"$tmp/game/build/parking" --headless --data-dir "$tmp/d" --script "$tmp/s" >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc != 3 ] || ! grep -q 'Menu.json: /objects/0/layer: expected an integer' "$tmp/err"; then
  echo "FAIL: exit $rc"; cat "$tmp/err"; exit 1
fi
printf '{"objects": [' > "$tmp/game/assets/scenes/Menu.json"
"$tmp/game/build/parking" --headless --data-dir "$tmp/d" --script "$tmp/s" >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc != 3 ] || ! grep -q 'Menu.json: /: malformed JSON' "$tmp/err"; then
  echo "FAIL malformed: exit $rc"; cat "$tmp/err"; exit 1
fi
# Numbers past a double and nesting past the stack stop the same way, not with an abort.
printf '{"name": "Menu", "objects": [{"name": "x", "position": [0, 1e400, 0]}]}' > "$tmp/game/assets/scenes/Menu.json"
"$tmp/game/build/parking" --headless --data-dir "$tmp/d" --script "$tmp/s" >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc != 3 ] || ! grep -q 'Menu.json: /objects/0/position/1: number out of range' "$tmp/err"; then
  echo "FAIL 1e400: exit $rc"; cat "$tmp/err"; exit 1
fi
{ printf '{"objects": ['; yes '{"name": "x", "children": [' | head -n 70000 | tr -d '\n'
  yes ']}' | head -n 70000 | tr -d '\n'; printf ']}'; } > "$tmp/game/assets/scenes/Menu.json"
"$tmp/game/build/parking" --headless --data-dir "$tmp/d" --script "$tmp/s" >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc != 3 ] || ! grep -q 'Menu.json: /objects/0/children/0/.*: nested deeper than 256 levels' "$tmp/err"; then
  echo "FAIL deep: exit $rc"; head -c 300 "$tmp/err"; exit 1
fi
[ -s "$tmp/out" ] && { echo "FAIL: ran a frame on bad content"; exit 1; }
# A broken level file names itself, not the scene that refers to it.
cp "$root/assets/scenes/Menu.json" "$tmp/game/assets/scenes/Menu.json"
sed -i 's/"kind": "cone"/"kind": "cnoe"/' "$tmp/game/assets/levels/road/45.json"
"$tmp/game/build/parking" --headless --data-dir "$tmp/d" --script "$tmp/s" >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc != 3 ] || ! grep -q 'levels/road/45.json: /obstacles/0/kind: expected one of' "$tmp/err"; then
  echo "FAIL level: exit $rc"; cat "$tmp/err"; exit 1
fi
[ -s "$tmp/out" ] && { echo "FAIL: ran a frame on a bad level"; exit 1; }
echo ok
