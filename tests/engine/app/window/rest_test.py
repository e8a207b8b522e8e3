#!/usr/bin/env python3
"""A paused level rests: Road 43, whose traffic creeps on at a hundredth of its speed behind
the pause panel, in its window under a virtual display. While paused the game draws (next to)
nothing; once resumed it draws every frame again. The game logs the time of each frame it
presents (PARKING_FRAME_LOG); the script prints a line at each step, and the time a line
arrives marks the step.

  rest_test.py PARKING   (exit 77: no xvfb-run here, skipped)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SCRIPT = """wait 5.2
tap play
frames 1
tap roadParking
frames 2
tap level43
wait 5.2
back 1
frames 60
key p
wait 0.5
print
wait 3
print
key p
print
wait 2
print
quit
"""


def main():
    if not shutil.which("xvfb-run"):
        print("xvfb-run missing: skipped")
        return 77
    parking = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "rest.script")
        log = os.path.join(tmp, "frames.log")
        with open(script, "w") as f:
            f.write(SCRIPT)
        env = dict(os.environ, PARKING_FRAME_LOG=log)
        p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", "stdbuf", "-oL", parking,
                              "--data-dir", os.path.join(tmp, "data"), "--script", script],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        marks = [time.monotonic() for line in p.stdout if line.startswith("{")]
        p.wait(timeout=180)
        if len(marks) != 4:
            print(f"expected four printed steps, got {len(marks)}")
            return 1
        frames = [float(l.split()[0]) for l in open(log) if l.strip() and not l.startswith("#")]
    paused = sum(marks[0] < t <= marks[1] for t in frames)
    resumed = sum(marks[2] < t <= marks[3] for t in frames)
    print(f"frames drawn: {paused} in 3 s paused, {resumed} in 2 s resumed")
    # A change of the panel's own (an ad banner turning over) may draw a frame or two.
    ok = paused <= 6 and resumed >= 30
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
