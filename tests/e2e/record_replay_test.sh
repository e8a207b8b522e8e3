#!/usr/bin/env bash
# A windowed run under a virtual display, recorded with --record, played back headless:
# the replay reaches the recorded store, scene and car pose (it checks itself and exits 4
# when it does not), and a recording with one input changed does not. A bug report saved
# mid-run replays to the moment it was saved.
set -u
bin=$1
command -v xvfb-run >/dev/null || { echo "xvfb-run missing: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/run.script" <<'SCRIPT'
store TotalScore 500
frames 312
tap play
frames 1
tap practiceParking
frames 2
tap level1
frames 312
back 1
drive 1 0.3 90
bugreport
tap pause
frames 10
tap pasuePanel/resume
drive -1 0 30
frames 20
quit
SCRIPT
fail() { echo "FAIL: $1"; tail -20 "$tmp/err"; exit 1; }
timeout 120 xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --data-dir "$tmp/d" --script "$tmp/run.script" \
  --record "$tmp/run.replay" >"$tmp/out" 2>"$tmp/err" || fail "the windowed run failed"
grep -q '"end":' "$tmp/run.replay" || fail "the recording has no end"
grep -q '"car":{"position"' "$tmp/run.replay" || fail "the recording ends without the car"
timeout 60 "$bin" --headless --replay "$tmp/run.replay" >"$tmp/replayed" 2>"$tmp/err" || fail "replay exit $?"
end=$(grep '"end":' "$tmp/run.replay" | sed 's/.*"state"://; s/}$//')
[ "$end" = "$(cat "$tmp/replayed")" ] || fail "replayed state $(cat "$tmp/replayed") is not the recorded $end"
# Less throttle: the car ends elsewhere and the replay says so.
sed 's/"drive":\[1.0,0.30000001192092896,false\]/"drive":[0.5,0.30000001192092896,false]/' "$tmp/run.replay" > "$tmp/changed.replay"
cmp -s "$tmp/run.replay" "$tmp/changed.replay" && fail "the test could not change the recording"
timeout 60 "$bin" --headless --replay "$tmp/changed.replay" >/dev/null 2>"$tmp/err"
rc=$?
[ $rc = 4 ] && grep -q "did not reach the recorded state" "$tmp/err" || fail "a changed recording replayed with exit $rc"
report=$(sed -n 's/^{"bugReport":"\(.*\)"}$/\1/p' "$tmp/out")
[ -f "$report" ] && [ -f "${report%.replay}.settings.db" ] || fail "no bug report and store copy in the data folder ($report)"
timeout 60 "$bin" --headless --replay "$report" >"$tmp/reported" 2>"$tmp/err" || fail "the bug report replayed with exit $?"
grep -q '"tick":718}' "$tmp/reported" || fail "the bug report ends elsewhere: $(cat "$tmp/reported")"
echo ok
