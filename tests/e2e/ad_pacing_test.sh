#!/usr/bin/env bash
# A player's run through Practice 1-21, headless: each level parked by the autopilot, a crash
# and a restart, long pauses. Full-screen ads still come, but at most one per three minutes of
# play, and a pause never brings one.
set -u
exec python3 - "$1" <<'PY'
import json, re, subprocess, sys, tempfile

PAUSED_IN = {3, 16}  # levels paused twice before they are driven
CRASH_IN = 1             # a level driven into a cone, then restarted
GAP = 180                # the ad service's default: seconds of play between two ads

lines = ["wait 5.2", "tap play", "frames 1", "tap practiceParking", "frames 2"]
for n in range(1, 22):
    lines += ["tap level%d" % n, "wait 5.2", "print"]
    if n in PAUSED_IN:
        # A long pause, so an ad is due by its end, then a second pause right after the resume.
        lines += ["print", "key p", "frames %d" % (GAP * 60 + 600), "print", "key p", "frames 2",
                  "key p", "frames 600", "print", "key p", "frames 2", "print"]
    if n == CRASH_IN:
        # Onto a cone beyond the bay; the fail panel comes, its crash replay plays, a restart.
        lines += ["teleport car1 236.62 77.66 106.42 90", "wait 22", "print failPanel",
                  "tap failPanel/restart", "frames 2"]
    # Past the completion panel's two seconds and an ad's three.
    lines += ["autopark 120", "wait 5.5", "print", "tap completepanel/next", "frames 2"]
lines += ["print", "quit"]

with tempfile.TemporaryDirectory() as data:
    p = subprocess.run([sys.argv[1], "--headless", "--data-dir", data, "--script", "-"],
                       input="\n".join(lines) + "\n", capture_output=True, text=True)
fail = []
if p.returncode != 0:
    fail.append("exit %d: %s" % (p.returncode, (p.stderr.strip().splitlines() or [""])[-1]))
out = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
parks = [o for o in out if "result" in o]
if len(parks) != 21 or any(o["result"] != "completed" for o in parks):
    fail.append("not every level parked: %s" % [(o.get("level"), o["result"]) for o in parks])
failed = [o for o in out if o.get("name") == "failPanel"]
if not failed or not failed[0]["active"]:
    fail.append("the crash did not fail the level")
states = [o for o in out if "frame" in o and "ads" in o]
count = lambda i: states[i]["ads"]["interstitials"]
# Each paused level: the state before the key, in each pause, after the resume.
k = 0
for n in range(1, 22):
    k += 1  # the level's first print
    if n in PAUSED_IN and k + 4 < len(states):
        if len({count(k + i) for i in range(4)}) != 1:
            fail.append("a pause in level %d brought a full-screen ad" % n)
        k += 4
    k += 1  # after its completion
played = states[-1]["frame"] / 60.0 if states else 0
shown = states[-1]["ads"]["interstitials"] if states else 0
gaps = [int(s) for s in re.findall(r"full-screen ad .* after (\d+) s of play", p.stderr)]
if shown == 0:
    fail.append("no full-screen ad at all in %.0f s of play" % played)
if shown > played / GAP:
    fail.append("%d full-screen ads in %.0f s of play" % (shown, played))
if len(gaps) != shown or any(g < GAP for g in gaps):
    fail.append("seconds of play before each ad: %s" % gaps)
for f in fail:
    print("FAIL: " + f)
print("%d full-screen ads in %.0f s of play, after %s s of play each" % (shown, played, gaps))
sys.exit(1 if fail else 0)
PY
