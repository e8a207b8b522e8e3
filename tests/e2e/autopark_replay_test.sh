#!/usr/bin/env bash
# An autopark run recorded with --record replays headless to the same store, scene and car
# pose: the autopilot drives through the same input stream a player's controls feed.
set -u
bin=$1
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" --headless --data-dir "$tmp/d" --script "$here/autopark_road46.script" --record "$tmp/run.replay" \
  >"$tmp/out" 2>"$tmp/err" || { echo "FAIL: the recorded run exited $?"; tail -5 "$tmp/err"; exit 1; }
grep -q '"result":"completed"' "$tmp/out" || { echo "FAIL: the recorded run did not park"; cat "$tmp/out"; exit 1; }
"$bin" --headless --replay "$tmp/run.replay" >"$tmp/replayed" 2>"$tmp/err" \
  || { echo "FAIL: replay exit $?"; tail -5 "$tmp/err"; exit 1; }
grep -q '"lv46":1' "$tmp/replayed" || { echo "FAIL: the replay did not complete the level"; cat "$tmp/replayed"; exit 1; }
echo ok
