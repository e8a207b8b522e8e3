#!/usr/bin/env bash
# Progress survives between runs with the same data folder; a damaged store is kept aside,
# reported once, and the run goes on with an empty one.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'store TotalScore 4200\nstore lv3 1\nframes 1\n' > "$tmp/write"
printf 'print\n' > "$tmp/read"
"$bin" --headless --data-dir "$tmp/d" --script "$tmp/write" 2>/dev/null || { echo "FAIL write run"; exit 1; }
out=$("$bin" --headless --data-dir "$tmp/d" --script "$tmp/read" 2>/dev/null)
echo "$out" | grep -q '"store":{"TotalScore":4200,"lv3":1}' || { echo "FAIL: $out"; exit 1; }

head -c 5000 /dev/urandom > "$tmp/d/settings.db"
cp "$tmp/d/settings.db" "$tmp/damaged"
out=$("$bin" --headless --data-dir "$tmp/d" --script "$tmp/read" 2>"$tmp/err")
[ $? = 0 ] || { echo "FAIL: the run did not go on"; cat "$tmp/err"; exit 1; }
echo "$out" | grep -q '"store":{}' || { echo "FAIL: not empty: $out"; exit 1; }
[ "$(grep -c 'settings.db' "$tmp/err")" = 1 ] || { echo "FAIL: not reported once"; cat "$tmp/err"; exit 1; }
aside=$(ls "$tmp/d" | grep '^settings.db.damaged-' | head -1)
[ -n "$aside" ] && cmp -s "$tmp/d/$aside" "$tmp/damaged" || { echo "FAIL: not kept aside intact"; ls -l "$tmp/d"; exit 1; }
echo ok
