#!/usr/bin/env python3
"""Writes each level's par time and near-miss gap, the figures its second and third stars ask
for, from the autopilot's proof runs (tools/prove_levels.py's table), into
src/game/state/level_par.h. With --check it writes nothing and exits 1 when the table in the
tree no longer fits the runs: a star the autopilot itself would miss, or a par far slower
than the autopilot now drives (run it again after changing a level).

    tools/prove_levels.py && tools/level_par.py
"""
import argparse
import csv
import math
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
HEADER = os.path.join(ROOT, "src", "game", "state", "level_par.h")
LEVELS = 63
# The game counts a level's time from its scene start; the proof's autopark starts this much later.
LEAD_SECONDS = 0.2
PAR_SLACK = 1.25       # par: the slowest car's autopilot time, a quarter more, whole seconds
NEAR_MISS = 0.30       # metres: the second star's gap where the level leaves room for it
NEAR_MISS_SHARE = 0.5  # else this share of the least gap the autopilot kept with any car
NEAR_MISS_FLOOR = 0.05


def measured(tsv):
    """Per level: the slowest car's seconds and the least clearance kept, completed runs only."""
    slowest, least = {}, {}
    with open(tsv) as f:
        for r in csv.DictReader(f, delimiter="\t"):
            if r["result"] != "completed":
                continue
            level = int(r["level"])
            seconds = int(r["frames"]) / 60.0 + LEAD_SECONDS
            slowest[level] = max(slowest.get(level, 0), seconds)
            least[level] = min(least.get(level, 1e9), float(r["clearance"]))
    return slowest, least


def table(slowest, least):
    rows = []
    for level in range(1, LEVELS + 1):
        if level not in slowest:
            sys.exit("level %d has no completed run in the table" % level)
        par = math.ceil(slowest[level] * PAR_SLACK)
        gap = min(NEAR_MISS, max(NEAR_MISS_FLOOR, math.floor(least[level] * NEAR_MISS_SHARE * 100) / 100))
        rows.append((level, par, gap))
    return rows


def render(rows):
    lines = [
        "#pragma once",
        "// Each level's par time and near-miss gap: written by tools/level_par.py from the",
        "// autopilot's proof runs of every level with every car. Run it again after changing a level.",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace pk {",
        "",
        "struct LevelPar {",
        "  int32_t level;",
        "  float seconds;   // the third star: parked within this time",
        "  float nearMiss;  // the second star: never nearer than this, metres",
        "};",
        "",
        "inline constexpr std::array<LevelPar, %d> kLevelPar = {{" % LEVELS,
    ]
    lines += ["    {%d, %d, %.2ff}," % r for r in rows]
    lines += [
        "}};",
        "",
        "constexpr const LevelPar* levelPar(int32_t level) {",
        "  return level >= 1 && level <= int32_t(kLevelPar.size()) ? &kLevelPar[size_t(level - 1)] : nullptr;",
        "}",
        "",
        "}  // namespace pk",
        "",
    ]
    return "\n".join(lines)


def kept():
    rows = []
    with open(HEADER) as f:
        for m in re.finditer(r"\{(\d+), (\d+), ([0-9.]+)f\}", f.read()):
            rows.append((int(m.group(1)), int(m.group(2)), float(m.group(3))))
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tsv", default=os.path.join(ROOT, "build", "proof", "levels.tsv"))
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    slowest, least = measured(a.tsv)
    if not a.check:
        with open(HEADER, "w") as f:
            f.write(render(table(slowest, least)))
        print("wrote %s" % os.path.relpath(HEADER, ROOT))
        return 0
    bad = []
    rows = kept()
    if [r[0] for r in rows] != list(range(1, LEVELS + 1)):
        bad.append("the table does not hold levels 1-%d in order" % LEVELS)
    for level, par, gap in rows:
        if level not in slowest:
            bad.append("level %d: no completed run to check against" % level)
            continue
        if par < slowest[level]:
            bad.append("level %d: par %ds, the autopilot takes %.1fs" % (level, par, slowest[level]))
        elif par > slowest[level] * PAR_SLACK * 1.2 + 2:
            bad.append("level %d: par %ds, far slower than the autopilot's %.1fs" % (level, par, slowest[level]))
        if gap > least[level] + 1e-9:
            bad.append("level %d: near-miss gap %.2fm, the autopilot comes within %.2fm" % (level, gap, least[level]))
    for b in bad:
        print("FAIL " + b)
    print("%d levels checked; %s" % (len(rows), "run tools/level_par.py" if bad else "the par table fits"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
