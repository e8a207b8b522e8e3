"""How hard a level is, from the autopilot's drives of it: one score a level, the mean over
the cars that parked it less the easiest and the hardest drive, and the checks that a mode's
levels climb."""
import os
import subprocess
import sys

MODES = [("Practice", 1), ("Basement", 22), ("Road", 43)]
FALLBACK = 0.10    # a level may be this much easier than the one before it
LAST_OVER_FIRST = 2.0


def run_score(r):
    """One drive's difficulty: each term about 1 for what a player feels as one step harder."""
    return (r["driven"] / 10.0                    # 10 m of driving
            + 1.0 * r["reversals"]                # a change between forward and reverse
            + 0.6 / (max(r["clearance"], 0) + 0.3)  # 1 at 0.3 m from the nearest obstacle
            + 0.6 / (max(r.get("slack", 2.0), 0) + 0.3)  # 1 with 0.3 m of room in the lines
            + 1.5 * r["traffic"])                 # a traffic lane crossed on the way in


def level_scores(results):
    """{level: (score, {term: mean})} over the completed drives of each level. With five drives
    or more the easiest and the hardest are left out: one drive where the autopilot backs and
    fills seven times (a centimetre's difference can start one) does not move a level's place."""
    by_level = {}
    for r in results:
        if r.get("result") == "completed" and "driven" in r:
            by_level.setdefault(r["level"], []).append(r)
    out = {}
    for level, runs in sorted(by_level.items()):
        if len(runs) >= 5:
            runs = sorted(runs, key=run_score)[1:-1]
        mean = lambda key, d=0: sum(r.get(key, d) for r in runs) / len(runs)
        out[level] = (sum(run_score(r) for r in runs) / len(runs),
                      {"driven": mean("driven"), "reversals": mean("reversals"), "clearance": mean("clearance"),
                       "slack": mean("slack", 2.0), "traffic": mean("traffic")})
    return out


def table(scores):
    rows = ["level\tscore\tdriven m\treversals\tclearance m\tslack m\ttraffic"]
    for level, (score, t) in scores.items():
        rows.append("%d\t%.2f\t%.1f\t%.1f\t%.2f\t%.2f\t%.1f" % (
            level, score, t["driven"], t["reversals"], t["clearance"], t["slack"], t["traffic"]))
    return "\n".join(rows)


def curve_faults(scores):
    """What breaks the climb: a level easier than the one before it by more than FALLBACK, or
    a mode's last level not LAST_OVER_FIRST times its first."""
    faults = []
    for name, first in MODES:
        levels = [lv for lv in range(first, first + 21) if lv in scores]
        for a, b in zip(levels, levels[1:]):
            if scores[b][0] < scores[a][0] * (1 - FALLBACK):
                faults.append("%s: level %d (%.2f) is easier than level %d (%.2f)" % (
                    name, b, scores[b][0], a, scores[a][0]))
        if first in scores and first + 20 in scores and scores[first + 20][0] < LAST_OVER_FIRST * scores[first][0]:
            faults.append("%s: level %d (%.2f) is not %g times level %d (%.2f)" % (
                name, first + 20, scores[first + 20][0], LAST_OVER_FIRST, first, scores[first][0]))
    return faults


def plot(scores, path):
    """Writes the score against the level's number within its mode, a line a mode."""
    try:
        import matplotlib
    except ImportError:
        # Debian's matplotlib belongs to the system's python3; a python3 of one's own may not see it.
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
            data = repr({lv: s for lv, (s, _) in scores.items()})
            code = ("import sys; sys.path.insert(0, %r); import difficulty; "
                    "print(difficulty.plot({k: (v, {}) for k, v in %s.items()}, %r))"
                    % (os.path.dirname(os.path.abspath(__file__)), data, path))
            p = subprocess.run([system, "-c", code], capture_output=True, text=True)
            if p.returncode == 0:
                return p.stdout.strip()
        return "no plot: matplotlib is not installed (Debian's python3-matplotlib)"
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 4.5), dpi=100)
    for name, first in MODES:
        xs = [lv - first + 1 for lv in range(first, first + 21) if lv in scores]
        ys = [scores[lv + first - 1][0] for lv in xs]
        if xs:
            ax.plot(xs, ys, marker="o", label=name)
    ax.set_xlabel("level within its mode")
    ax.set_ylabel("difficulty (autopilot's drives)")
    ax.set_xticks(range(1, 22))
    ax.grid(alpha=0.3)
    ax.legend()
    fig.tight_layout()
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    fig.savefig(path)
    plt.close(fig)
    return "plot in %s" % path
