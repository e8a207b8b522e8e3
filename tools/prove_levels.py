#!/usr/bin/env python3
"""Parks every level with every car: a headless game per level picks each car in the garage
and the level from its list, then lets `autopark` drive from the level's start. Levels run
in parallel over the cores this process may use; it writes a table and exits 1 naming each
level and car that did not park, and why.

It also measures how hard each level is from the drives: the way's length, the changes
between forward and reverse, the tightest clearance, the room the lines leave the car and
the traffic lanes crossed, made into one score a level (the mean over its cars less the
easiest and the hardest drive), printed as a table and plotted against the level number for
each mode."""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

import difficulty

MODES = [("Practice", "practiceParking", 1), ("Basement", "basementParking", 22),
         ("Road", "roadParking", 43)]
CARS = 9


def script(level, cars, seconds):
    """One game that parks `level` with each of `cars` in turn, back through the garage
    after each completion."""
    mode = next(m for m in MODES if m[2] <= level < m[2] + 21)
    lines = ["store lv%d 1" % n for n in range(1, 64) if n not in (21, 42, 63)]
    lines += ["store car%d 1" % n for n in range(2, CARS + 1)]
    lines += ["wait 5.2"]
    for i, car in enumerate(cars):
        if i:
            # Past a full-screen ad the panel may bring two seconds in (closed headless after three).
            lines += ["wait 5.5", "tap completepanel/home", "frames 1", "wait 5.2"]
        lines += ["tap shop", "frames 2"]
        lines += ["tap RightArrow", "frames 1"] * car
        lines += ["tap btnNext", "frames 2", "tap " + mode[1], "frames 2",
                  "tap level%d" % level, "wait 5.2", "autopark %g" % seconds]
    return "\n".join(lines + ["quit"]) + "\n"


def run_level(binary, level, cars, seconds):
    """Every car of the level, in as few games as the results allow: a car that does not
    complete ends its game (the next car needs the completion panel's way home)."""
    results = []
    pending = list(cars)
    while pending:
        with tempfile.TemporaryDirectory() as data:
            p = subprocess.run([binary, "--headless", "--data-dir", data, "--script", "-"],
                               input=script(level, pending, seconds), capture_output=True, text=True)
        lines = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{") and '"result"' in l]
        for car, r in zip(pending, lines):
            r["want"] = (level, car)
            results.append(r)
        done = len(lines)
        if done < len(pending) and (done == 0 or lines[-1]["result"] == "completed"):
            # The game stopped before this car's line: say why, and go on without it.
            err = (p.stderr.strip().splitlines() or ["no output"])[-1]
            results.append({"level": level, "car": "car%d" % (pending[done] + 1), "result": "error",
                            "frames": 0, "clearance": -1, "why": "exit %d: %s" % (p.returncode, err),
                            "want": (level, pending[done])})
            done += 1
        pending = pending[done:]
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", default="build/parking")
    ap.add_argument("--out", default="build/proof/levels.tsv")
    ap.add_argument("--levels", default="1-63", help="e.g. 1-21 or 5,40")
    ap.add_argument("--cars", default="1-9")
    ap.add_argument("--seconds", type=float, default=90)
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--plot", help="the difficulty plot (PNG); default beside --out")
    ap.add_argument("--check-curve", action="store_true",
                    help="also fail when a mode's difficulty falls back or its last level is not "
                         "twice as hard as its first")
    a = ap.parse_args()

    def numbers(text):
        out = []
        for part in text.split(","):
            lo, _, hi = part.partition("-")
            out += range(int(lo), int(hi or lo) + 1)
        return out

    cars = [c - 1 for c in numbers(a.cars)]
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        per_level = pool.map(lambda lv: run_level(a.bin, lv, cars, a.seconds), numbers(a.levels))
        results = [r for level in per_level for r in level]
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    failed = []
    with open(a.out, "w") as f:
        f.write("level\tcar\tresult\tframes\tclearance\tdriven\treversals\tslack\ttraffic\tobject\twhy\n")
        for r in results:
            level, car = r["want"]
            ok = r["result"] == "completed" and r.get("level") == level and r.get("car") == "car%d" % (car + 1)
            f.write("\t".join(str(v) for v in (
                level, "car%d" % (car + 1), r["result"], r["frames"], r["clearance"], r.get("driven", ""),
                r.get("reversals", ""), r.get("slack", ""), r.get("traffic", ""), r.get("object", ""),
                r.get("why", ""))) + "\n")
            if not ok:
                failed.append(r)
    for r in failed:
        level, car = r["want"]
        what = r["result"]
        if r.get("level") not in (None, level) or r.get("car") not in (None, "car%d" % (car + 1)):
            what = "ran level %s with %s" % (r.get("level"), r.get("car"))
        print("FAIL level %d car%d: %s%s%s" % (level, car + 1, what,
              (" " + r["object"]) if r.get("object") else "", (": " + r["why"]) if r.get("why") else ""))
    print("%d of %d runs parked; table in %s" % (len(results) - len(failed), len(results), a.out))
    scores = difficulty.level_scores([r for r in results if r not in failed])
    print(difficulty.table(scores))
    plot = a.plot or os.path.join(os.path.dirname(os.path.abspath(a.out)), "difficulty.png")
    print(difficulty.plot(scores, plot))
    faults = difficulty.curve_faults(scores)
    for fault in faults:
        print(("FAIL " if a.check_curve else "note: ") + fault)
    return 1 if failed or (a.check_curve and faults) else 0


if __name__ == "__main__":
    sys.exit(main())
