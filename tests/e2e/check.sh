#!/usr/bin/env bash
# Runs a headless script against the game and checks what it says in its own comments:
#   #expect: REGEX        a line of standard output matches, after the previous match
#   #expect-err: REGEX    some line of standard error matches
#   #reject-err: REGEX    no line of standard error matches
#   #expect-exit: N       the exit status (0 when not given)
set -u
bin=$1
script=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" --headless --data-dir "$tmp/data" --script "$script" >"$tmp/out" 2>"$tmp/err"
rc=$?
fail() {
  echo "FAIL: $script: $1"
  echo "--- stdout"; cat "$tmp/out"
  echo "--- stderr (last 40 lines)"; tail -40 "$tmp/err"
  exit 1
}
want=$(sed -n 's/^#expect-exit: *//p' "$script")
[ "$rc" = "${want:-0}" ] || fail "exit status $rc, expected ${want:-0}"
line=0
while IFS= read -r pattern; do
  found=$(tail -n +$((line + 1)) "$tmp/out" | grep -n -E -m1 -- "$pattern" | cut -d: -f1)
  [ -n "$found" ] || fail "no output line after line $line matches: $pattern"
  line=$((line + found))
done < <(sed -n 's/^#expect: //p' "$script")
while IFS= read -r pattern; do
  grep -q -E -- "$pattern" "$tmp/err" || fail "no error line matches: $pattern"
done < <(sed -n 's/^#expect-err: //p' "$script")
while IFS= read -r pattern; do
  grep -q -E -- "$pattern" "$tmp/err" && fail "an error line matches: $pattern"
done < <(sed -n 's/^#reject-err: //p' "$script")
echo "ok: $script"
