#!/usr/bin/env bash
# What comes from outside (the command line, recordings, the data folder) fails loudly, never
# as a success and never as an abort.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $1"; tail -5 "$tmp/err"; exit 1; }
# expect STATUS TEXT-ON-STDERR command...
expect() {
  local want=$1 text=$2
  shift 2
  timeout 60 "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  [ $rc = "$want" ] || fail "$* exited $rc, not $want"
  grep -qF -- "$text" "$tmp/err" || fail "$* did not say \"$text\""
}
printf 'frames 2\n' > "$tmp/two.script"

expect 2 "--data-dir needs a value" "$bin" --headless --data-dir "" --script "$tmp/two.script"
expect 2 "--record needs a value" "$bin" --headless --data-dir "$tmp/d" --script "$tmp/two.script" --record ""
expect 5 "cannot write the recording \"/dev/full\"" \
  "$bin" --headless --data-dir "$tmp/d" --script "$tmp/two.script" --record /dev/full

"$bin" --headless --data-dir "$tmp/d" --script "$tmp/two.script" --record "$tmp/run.replay" 2>/dev/null ||
  fail "recording a run"
grep -v '"end"' "$tmp/run.replay" > "$tmp/cut.replay"
expect 4 "no end line" "$bin" --headless --replay "$tmp/cut.replay"
printf '\n\n  \n' > "$tmp/blank.replay"
expect 2 "empty" "$bin" --headless --replay "$tmp/blank.replay"
sed '1s/"recording":"parking"/"recording":1/' "$tmp/run.replay" > "$tmp/typed.replay"
expect 2 "not a recording of this game" "$bin" --headless --replay "$tmp/typed.replay"
sed 's/"state":{.*}}$/"state":5}/' "$tmp/run.replay" > "$tmp/state.replay"
expect 2 '"state"' "$bin" --headless --replay "$tmp/state.replay"

# A report that cannot be written is a script error with the reason, and leaves nothing behind.
mkdir -p "$tmp/r"
: > "$tmp/r/bug-reports"
printf 'frames 2\nbugreport\n' > "$tmp/report.script"
expect 1 "could not be saved: cannot write" "$bin" --headless --data-dir "$tmp/r" --script "$tmp/report.script"

# Settings that are a pipe nobody writes: the game starts at once with the defaults.
mkdir -p "$tmp/p"
mkfifo "$tmp/p/preferences.json"
expect 0 "not a regular file" "$bin" --headless --data-dir "$tmp/p" --script "$tmp/two.script"
echo ok
