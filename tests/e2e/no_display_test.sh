#!/usr/bin/env bash
# Without a display the game says so in one line and exits 2.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$bin" --data-dir "$tmp/d" >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc != 2 ] || [ "$(wc -l < "$tmp/err")" != 1 ] || ! grep -q 'no display' "$tmp/err"; then
  echo "FAIL: exit $rc"; cat "$tmp/err"; exit 1
fi
echo ok
