#!/usr/bin/env python3
"""Each scene's sound as the player hears it: the game in its window under a virtual display,
its audio written by SDL's disk driver, three runs at once (Practice 1 with the car's
effects, Basement 22, Road 46 with a crash). A script prints a line at each step; the size of
the audio file when the line arrives marks where the step is in the sound.

  scene_sound_test.py PARKING   (exit 77: no xvfb-run or no stdbuf here, skipped)

Checked: no sample reaches full scale; music plays in every scene; the four pieces differ;
the engine under load, the tyres braking hard, the reverse beeper, a knock, the meter's
ticks, the completion jingle and the failure sting each stand out where they happen."""
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading

RATE = 44100
FRAME_BYTES = 4  # 16-bit stereo

MENU_TO = {
    "practice": "tap play\nframes 1\ntap practiceParking\nframes 2\ntap level1\n",
    "basement": "tap play\nframes 1\ntap basementParking\nframes 2\ntap level22\n",
    "road": "store lv45 1\ntap play\nframes 1\ntap roadParking\nframes 2\ntap level46\n",
}

SCRIPTS = {
    # Practice 1: pull away, brake hard, back up, drop onto the springs, then stand in the bay
    # (10 m ahead of the start) while the meter fills (200 ticks).
    "practice": "wait 2.5\nprint\nwait 3\nprint\n" + MENU_TO["practice"] + """wait 5.5
print
wait 2
print
drive 1 0 90
print
drive -1 0 40
print
drive -1 0 80
print
drive 0 0 20
teleport car1 222.42 78.4 104.22 90
frames 50
print
teleport car1 232.42 77.7 104.22 90
frames 195
print
wait 2.5
print
quit
""",
    "basement": "wait 5.5\n" + MENU_TO["basement"] + "wait 5.5\nprint\nwait 2.5\nprint\nquit\n",
    # Road 46: a car standing in the traffic lane is hit (as in the headless crash test).
    "road": "wait 5.5\n" + MENU_TO["road"] + """wait 5.2
print
teleport car1 52.5 533.71 4167.77 180
wait 7
print
quit
""",
}


def run(name, parking, out):
    """Runs one script in the window; returns the samples (interleaved) and the marks (frames)."""
    raw = os.path.join(out, name + ".raw")
    script = os.path.join(out, name + ".script")
    with open(script, "w") as f:
        f.write(SCRIPTS[name])
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw, SDL_DISKAUDIODELAY="23",
               PARKING_RENDER_SCALE="0.5")
    cmd = ["timeout", "120", "stdbuf", "-oL", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24", parking,
           "--data-dir", os.path.join(out, name + "-data"), "--script", script]
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    marks = []
    for line in p.stdout:
        size = os.path.getsize(raw) if os.path.exists(raw) else 0
        marks.append(size // FRAME_BYTES)
    p.wait()
    with open(os.path.join(out, name + ".marks"), "w") as f:
        f.write(" ".join(map(str, marks)) + "\n")
    samples = array.array("h")
    if os.path.exists(raw):  # no file: the sound device did not open (the check below says so)
        with open(raw, "rb") as f:
            samples.frombytes(f.read())
    return samples, marks, p.returncode


def reuse(name, out):
    """A run kept before (SOUND_TEST_REUSE=folder): its samples and marks again."""
    samples = array.array("h")
    with open(os.path.join(out, name + ".raw"), "rb") as f:
        samples.frombytes(f.read())
    with open(os.path.join(out, name + ".marks")) as f:
        marks = [int(v) for v in f.read().split()]
    return samples, marks, 0


def mono(samples, a, b):
    """Frames a..b as floats, left and right averaged."""
    a, b = max(0, a), min(len(samples) // 2, b)
    return [(samples[2 * i] + samples[2 * i + 1]) / 65536.0 for i in range(a, b)]


def band(x, lo, hi):
    """A rough band-pass: one-pole high-pass at lo, then two one-pole low-passes at hi."""
    kh = math.exp(-2 * math.pi * lo / RATE)
    kl = 1 - math.exp(-2 * math.pi * hi / RATE)
    out, prev, hp, l1, l2 = [], 0.0, 0.0, 0.0, 0.0
    for v in x:
        hp = kh * (hp + v - prev)
        prev = v
        l1 += (hp - l1) * kl
        l2 += (l1 - l2) * kl
        out.append(l2)
    return out


def rms(x):
    return math.sqrt(sum(v * v for v in x) / max(1, len(x)))


def db(v):
    return 20 * math.log10(max(v, 1e-9))


def tone(x, hz):
    """The level of one frequency in x (Goertzel), as an amplitude."""
    w = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for v in x:
        s1, s2 = v + w * s1 - s2, s1
    return math.sqrt(max(0.0, s1 * s1 + s2 * s2 - w * s1 * s2)) * 2 / max(1, len(x))


def fingerprint(x):
    """Log levels of 24 frequencies from 200 Hz to 3 kHz, centred: a piece's colour and key."""
    x = x[::2]  # every other sample is plenty below 3 kHz
    levels = []
    for k in range(24):
        hz = 200 * (15 ** (k / 23))
        w = 2 * math.cos(2 * math.pi * hz / (RATE / 2))
        s1 = s2 = 0.0
        for v in x:
            s1, s2 = v + w * s1 - s2, s1
        levels.append(math.log(1e-9 + s1 * s1 + s2 * s2 - w * s1 * s2))
    m = sum(levels) / len(levels)
    return [v - m for v in levels]


def similarity(a, b):
    dot = sum(p * q for p, q in zip(a, b))
    return dot / math.sqrt(sum(p * p for p in a) * sum(q * q for q in b))


def frames_above(x, threshold, every=441):
    """How many 10 ms stretches of x are louder than threshold (RMS)."""
    return sum(1 for i in range(0, len(x) - every, every) if rms(x[i:i + every]) > threshold)


def main():
    parking = sys.argv[1]
    if not shutil.which("xvfb-run") or not shutil.which("stdbuf"):
        print("xvfb-run or stdbuf missing: skipped")
        return 77
    keep = os.environ.get("SOUND_TEST_KEEP")  # a folder to keep the recordings in
    out = keep or tempfile.mkdtemp()
    results = {}
    try:
        if os.environ.get("SOUND_TEST_REUSE"):
            results = {n: reuse(n, os.environ["SOUND_TEST_REUSE"]) for n in SCRIPTS}
        threads = [] if results else [threading.Thread(target=lambda n=n: results.__setitem__(n, run(n, parking, out)))
                   for n in SCRIPTS]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        if not keep:
            shutil.rmtree(out, ignore_errors=True)

    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    for name, (samples, marks, code) in results.items():
        print("%s: marks at %s s" % (name, " ".join("%.1f" % (m / RATE) for m in marks)))
        check(len(marks) == SCRIPTS[name].count("print\n"),
              "%s: the script ran to its end (%d marks, exit %d)" % (name, len(marks), code))
        peak = max((abs(v) for v in samples), default=0)
        check(0 < peak < 32767, "%s: no sample clipped (peak %d)" % (name, peak))
    if failures:
        return 1
    p, pm, _ = results["practice"]
    b, bm, _ = results["basement"]
    r, rm, _ = results["road"]

    # Music in every scene, above a floor, in the band where the pieces live.
    second = RATE
    scenes = {
        "menu": mono(p, pm[0], pm[1]),
        "yard": mono(p, pm[2] + second // 2, pm[3]),
        "carpark": mono(b, bm[0] + second, bm[1]),
        "street": mono(r, rm[0], rm[0] + 2 * second),
    }
    for name, x in scenes.items():
        level = db(rms(band(x, 250, 2500)))
        check(level > -42, "%s: music at %.1f dBFS (250-2500 Hz)" % (name, level))
    prints = {n: fingerprint(x[:2 * RATE]) for n, x in scenes.items()}
    names = list(prints)
    for i in range(len(names)):
        for j in range(i + 1, len(names)):
            s = similarity(prints[names[i]], prints[names[j]])
            check(s < 0.9, "%s and %s differ (similarity %.2f)" % (names[i], names[j], s))

    # The car's effects in Practice 1, each against the same scene with the car standing.
    idle = mono(p, pm[2] + second // 2, pm[3])
    pull = mono(p, pm[3] + second // 2, pm[4])
    braking = mono(p, pm[4], pm[5])
    backing = mono(p, pm[5] + second // 4, pm[6])
    drop = mono(p, pm[6], pm[7])
    parking_ = mono(p, pm[7], pm[8])
    after = mono(p, pm[8], pm[9])  # the meter's last few frames, the completion
    low_idle, low_pull = rms(band(idle, 30, 300)), rms(band(pull, 30, 300))
    check(low_pull > 1.4 * low_idle, "engine under load: %.1f dB over idle" % (db(low_pull) - db(low_idle)))
    squeal, base = tone(braking, 1315), tone(idle, 1315)
    check(squeal > 4 * base, "tyres braking hard: %.1f dB at 1315 Hz" % (db(squeal) - db(base)))
    beep, base = tone(backing, 1040), tone(idle, 1040)
    check(beep > 6 * base, "reverse beeper: %.1f dB at 1040 Hz" % (db(beep) - db(base)))
    thump, calm = max(map(abs, band(drop, 50, 200))), max(map(abs, band(idle, 50, 200)))
    check(thump > 1.6 * calm, "a knock on the springs: %.1f dB over the standing car" % (db(thump) - db(calm)))
    ticks_base = frames_above(band(idle[:4 * second], 1300, 2800), 0.02)
    ticks = frames_above(band(parking_, 1300, 2800), 0.02)
    check(ticks >= ticks_base + 8, "meter ticks: %d loud 10 ms stretches (%d standing)" % (ticks, ticks_base))
    jingle = tone(after, 1568) + tone(after, 1318.5)
    base = tone(idle, 1568) + tone(idle, 1318.5)
    check(jingle > 5 * base, "completion jingle: %.1f dB at G6 and E6" % (db(jingle) - db(base)))

    # Road 46: the crash, then the sting when the fail panel shows.
    street = scenes["street"]
    x = mono(r, rm[0] + 2 * second, rm[1])
    level = rms(street)
    loud = [rms(x[i:i + 441]) for i in range(0, len(x) - 441, 441)]
    hit = next((i * 441 for i, v in enumerate(loud) if v > 3 * level), None)
    check(hit is not None, "the crash is heard: %.1f dB over the street at most" % (db(max(loud)) - db(level)))
    if hit is not None:
        # The sting comes with the fail panel, a second and a half of game time later.
        after = band(x[hit + second:], 220, 450)
        calm = rms(band(street, 220, 450))
        loudest = max(rms(after[i:i + RATE // 4]) for i in range(0, max(1, len(after) - RATE // 4), RATE // 20))
        check(loudest > 2.5 * calm, "failure sting: %.1f dB over the street's music" % (db(loudest) - db(calm)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
