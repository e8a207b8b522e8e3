#!/usr/bin/env bash
# Script errors are `file:line: reason` with exit 1; usage errors exit 2.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
check() {  # check NAME SCRIPT-TEXT EXIT STDERR-REGEX
  printf '%b' "$2" >"$tmp/s"
  "$bin" --headless --data-dir "$tmp/d" --script "$tmp/s" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  if [ "$rc" != "$3" ] || ! grep -q -E -- "$4" "$tmp/err"; then
    echo "FAIL $1: exit $rc (want $3), stderr:"; cat "$tmp/err"; fails=$((fails + 1))
  fi
}
check unknown      'frames 1\nfly 3\n'            1 "^$tmp/s:2: unknown command \"fly\"$"
check arguments    '\n# c\nframes\n'              1 "^$tmp/s:3: usage: frames N$"
check negative     'frames -1\n'                  1 ":1: frames needs a whole number"
check no-object    'print ghost\n'                1 ":1: no object named \"ghost\""
check not-ui       'tap ghost\n'                  1 ":1: \"ghost\" is not an active UI element"
check store-range  'store k 2147483648\n'         1 ":1: store needs a 32-bit integer"
check drive-range  'drive 2 0 1\n'                1 ":1: drive needs THROTTLE and STEER"
check quote        'print "unclosed\n'            1 ":1: unclosed quote"
check screenshot   'screenshot a.png\n'           1 ":1: screenshot: a headless run has no frame"
check not-utf8     'store \xff 1\n'                1 ":1: store needs a key of UTF-8 text"
check teleport-far 'teleport Canvas 1e308 0 0 0\n' 1 ":1: teleport needs X Y Z HEADING within"
# A script that is not a file of bounded size is refused before the game starts.
for bad in /dev/zero "$tmp"; do
  timeout 60 "$bin" --headless --data-dir "$tmp/d" --script "$bad" >/dev/null 2>"$tmp/err"
  rc=$?
  grep -q -E "cannot read script \"$bad\": (longer than|it is a folder)" "$tmp/err" && [ $rc = 2 ] \
    || { echo "FAIL script $bad: exit $rc"; cat "$tmp/err"; fails=$((fails + 1)); }
done
check autopark     'autopark 0\n'                1 ":1: autopark needs a number of seconds above 0"
check autopark-args 'autopark 1 2\n'             1 ":1: usage: autopark \[SECONDS\]"
"$bin" --bogus >/dev/null 2>"$tmp/err"; [ $? = 2 ] || { echo "FAIL usage"; fails=$((fails + 1)); }
"$bin" --headless >/dev/null 2>&1; [ $? = 2 ] || { echo "FAIL headless without script"; fails=$((fails + 1)); }
"$bin" --version | grep -q '^parking ' || { echo "FAIL version"; fails=$((fails + 1)); }
"$bin" --help | grep -q -- '--data-dir' || { echo "FAIL help"; fails=$((fails + 1)); }
echo 'print' | "$bin" --headless --data-dir "$tmp/d" --script - | grep -q '"scene":"Boot"' \
  || { echo "FAIL stdin script"; fails=$((fails + 1)); }
[ $fails = 0 ] && echo ok
exit $fails
