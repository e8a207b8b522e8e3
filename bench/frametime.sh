#!/usr/bin/env bash
# The frame-time benchmark in one run, at 1280x720 under one Xvfb display, on Road 43 and
# Basement 22 (software GL, Mesa llvmpipe):
#  1. the floor: the game alternates each frame with the same frame drawn in the plainest way
#     (every lit draw in the plainest shader, no textures, shadows or sky); the game's frame as
#     a multiple of it, p50 and p99, at 2 and 4 rasteriser threads;
#  2. the game beside its Godot 3 peer (bench/peer), matched to the game's cost choices and in
#     its stock settings, alternating, at 2 threads: p50/p99 and their ratios, heap allocations a
#     frame, the game's exec to first swap, and a screenshot pair of game and peer;
#  3. the adaptive 3D scale (paced, as a player plays): p50/p99 frame, mean and lowest scale,
#     triangles and draws a frame, at 2 and 4 threads;
#  4. peak resident memory windowed (in play) and headless;
#  5. headless ticks a second of the whole process on Road 43 with traffic, beside the same
#     figure in-process (headless_bench: the whole game's tick, and the gameplay frame alone);
#  6. CPU time per second of wall time on each menu screen at rest.
# usage: bench/frametime.sh [ROUNDS]      CORES=0-1 pins every program to those cores (taskset).
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-1}
FRAMES=700        # the last 600 of each run are measured
FLOOR_FRAMES=1300 # alternating: 650 of each kind
# Every frame drawn, even of a view standing still (Basement 22 has no traffic).
export PARKING_RENDER_SCALE=1 PARKING_UNPACED=1 PARKING_REST=0
PIN=()
[ -n "${CORES:-}" ] && PIN=(taskset -c "$CORES")
# The peer and the shim's compiler are the benchmark's own needs, not the game's.
for p in godot3 gcc xvfb; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="${need:-} $p"
done
if [ -n "${need:-}" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need
fi
OUT=build/frametime
rm -rf "$OUT"; mkdir -p "$OUT/bin"
gcc -O2 -shared -fPIC -o "$OUT/swapshim.so" bench/peer/swapshim.c -ldl
# Copies of the programs, so a build meanwhile changes nothing under the benchmark.
cp build/parking build/bench/peer_export build/bench/side_by_side build/bench/headless_bench "$OUT/bin/"
BIN=$OUT/bin
# The peer's two projects: stock, and with the matched settings as its override.
for kind in stock matched; do
  mkdir -p "$OUT/peer-$kind"
  cp bench/peer/main.gd bench/peer/main.tscn bench/peer/project.godot "$OUT/peer-$kind/"
done
cp bench/peer/matched.cfg "$OUT/peer-matched/override.cfg"

route() {  # a level reached from the first menu as a player would, then settled
  printf 'wait 5.2\ntap play\nframes 1\ntap %s\nframes 2\ntap %s\nwait 5.2\nback 1\nframes 30\n' "$1" "$2"
}
SHOT_FRAME=120  # the peer's recorded frame k is the game's tick k + 1 after the route
declare -A LEVELS=([road43]="roadParking level43" [basement22]="basementParking level22")
NAMES="road43 basement22"
for name in $NAMES; do
  route ${LEVELS[$name]} > "$OUT/$name.route"
  { cat "$OUT/$name.route"; printf 'frames %d\nquit\n' "$FRAMES"; } > "$OUT/$name.script"
  { cat "$OUT/$name.route"; printf 'frames %d\nquit\n' "$FLOOR_FRAMES"; } > "$OUT/$name.floor.script"
  { cat "$OUT/$name.route"; printf 'frames %d\nscreenshot %s\nquit\n' $((SHOT_FRAME + 1)) "$PWD/$OUT/$name.game.png"; } > "$OUT/$name.shot.script"
  # The peer's scene is written afresh from the game's level data each run.
  mkdir -p "$OUT/peer-$name"
  "$BIN/peer_export" "$OUT/$name.route" "$OUT/peer-$name" 20 > /dev/null 2>&1
done

# One display for everything, so every program presents through the same server.
DISP=:$((90 + RANDOM % 100))
Xvfb "$DISP" -screen 0 1280x720x24 -nolisten tcp > /dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB' EXIT
sleep 1
export DISPLAY=$DISP

# Runs a program with its peak resident memory (kB) written to OUTFILE.rss.
measured() {  # measured OUTFILE COMMAND...
  local out=$1; shift
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
open(sys.argv[1], "w").write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))' "$out.rss" "$@"
}
# The game with frame times (and its peak resident memory) at each swap into OUTFILE.
game() {  # game OUTFILE SCRIPT
  SHIM_OUT=$1 SHIM_T0_NS=$(date +%s%N) LD_PRELOAD="$PWD/$OUT/swapshim.so" \
    "${PIN[@]}" "$BIN/parking" --data-dir "$(mktemp -d)" --script "$2" > /dev/null 2>&1 || true
}
peer() {  # peer KIND LEVEL DRIVER OUTFILE [ENV=VALUE...]
  local kind=$1 name=$2 drv=$3 out=$4; shift 4
  env PEER_LEVEL="$PWD/$OUT/peer-$name" PEER_MEASURE_S=600 PEER_FRAMES=$FRAMES "$@" \
    SHIM_OUT="$out" SHIM_T0_NS=$(date +%s%N) LD_PRELOAD="$PWD/$OUT/swapshim.so" \
    "${PIN[@]}" godot3 --path "$OUT/peer-$kind" --video-driver "$drv" > /dev/null 2>&1 || true
}

for r in $(seq "$ROUNDS"); do
  for name in $NAMES; do
    for t in 2 4; do
      LP_NUM_THREADS=$t PARKING_FLOOR=alternate PARKING_FRAME_LOG="$PWD/$OUT/$name.floor.$t.$r.log" \
        game "$OUT/$name.floor.$t.$r" "$OUT/$name.floor.script"
      (unset PARKING_RENDER_SCALE PARKING_UNPACED
       LP_NUM_THREADS=$t PARKING_FRAME_LOG="$PWD/$OUT/$name.adaptive.$t.$r.log" game "$OUT/$name.adaptive.$t.$r" "$OUT/$name.script")
    done
    export LP_NUM_THREADS=2
    game "$OUT/$name.game.$r" "$OUT/$name.script"
    for kind in matched stock; do
      for drv in GLES3 GLES2; do peer "$kind" "$name" "$drv" "$OUT/$name.$kind-$drv.$r"; done
    done
    unset LP_NUM_THREADS
  done
done
# The screenshot pair: the same tick of the same level, matched peer (GLES3) on the right.
for name in $NAMES; do
  LP_NUM_THREADS=2 "${PIN[@]}" "$BIN/parking" --data-dir "$(mktemp -d)" --script "$OUT/$name.shot.script" > /dev/null 2>&1 || true
  peer matched "$name" GLES3 /dev/null PEER_SHOT="$PWD/$OUT/$name.peer.png" PEER_SHOT_FRAME=$SHOT_FRAME
  "$BIN/side_by_side" "$OUT/$name.game.png" "$OUT/$name.peer.png" "$OUT/$name.pair.png" || true
done

# Headless, the whole process: the route alone, and the route with 3600 ticks more. The route
# (start-up and loading) takes longer than the ticks and swings with the machine, so the rate
# comes from the median of each kind's times.
HEADLESS_RUNS=9
{ cat "$OUT/road43.route"; echo quit; } > "$OUT/headless.route.script"
{ cat "$OUT/road43.route"; printf 'frames 3600\nquit\n'; } > "$OUT/headless.script"
for k in $(seq 1 $HEADLESS_RUNS); do
  for s in route ticks; do
    f="$OUT/headless.script"; [ $s = route ] && f="$OUT/headless.route.script"
    t0=$(date +%s%N)
    measured "$OUT/headless.$s.$k" "${PIN[@]}" "$BIN/parking" --headless --data-dir "$(mktemp -d)" --script "$f"
    echo $(( $(date +%s%N) - t0 )) > "$OUT/headless.$s.$k.ns"
  done
done
"${PIN[@]}" "$BIN/headless_bench" --benchmark_filter='gameplayFrame/43|wholeGameTick/43' --benchmark_format=json \
  --benchmark_min_time=2 > "$OUT/headless_bench.json" 2> /dev/null || true

# Menus at rest: each screen is settled for a second, then timed for four (paced, as played).
timed() { printf 'wait 1\nprint\nwait 4\nprint\n'; }
paused() { printf 'tap %s\nwait 5.2\nback 1\nframes 60\nkey p\n' "$1"; timed; }  # a level, paused
{
  echo "wait 5.2"; timed
  echo "tap settings"; timed
  printf 'tap close\ntap shop\n'; timed
  printf 'tap back\nwait 1\ntap play\n'; timed
  echo "tap basementParking"; timed
  paused level22
  printf 'tap pasuePanel/box/home\nwait 5.2\ntap play\nwait 1\ntap roadParking\nwait 1\n'
  paused level43
  echo quit
} > "$OUT/menus.script"
env -u PARKING_RENDER_SCALE -u PARKING_UNPACED -u PARKING_REST LP_NUM_THREADS=2 python3 - "$OUT/menus.script" "$BIN/parking" ${PIN[@]+"${PIN[@]}"} > "$OUT/menus.txt" <<'PY'
import os, subprocess, sys, tempfile, time
screens = ['main menu', 'settings panel', 'garage (turning car)', 'mode selection', 'Basement level list', 'Basement 22 paused',
           'Road 43 paused (traffic)']
cmd = sys.argv[3:] + [sys.argv[2], '--data-dir', tempfile.mkdtemp(), '--script', sys.argv[1]]
p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
tick = os.sysconf('SC_CLK_TCK')
def cpu():
    f = open(f'/proc/{p.pid}/stat').read().rsplit(')', 1)[1].split()
    return (int(f[11]) + int(f[12])) / tick
marks = []
for line in p.stdout:
    marks.append((time.monotonic(), cpu()))
p.wait()
for i, name in enumerate(screens):
    if 2 * i + 1 < len(marks):
        (w0, c0), (w1, c1) = marks[2 * i], marks[2 * i + 1]
        print(f'{name}\t{100 * (c1 - c0) / (w1 - w0):.1f}')
PY

python3 - "$OUT" "$ROUNDS" $NAMES <<'PY'
import glob, json, os, statistics, sys
out, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def pct(v, p):
    v = sorted(v); k = (len(v) - 1) * p / 100; f = int(k); c = min(f + 1, len(v) - 1)
    return v[f] + (v[c] - v[f]) * (k - f)
def shim(path, keep=600):
    hdr, recs = {}, []
    for l in open(path):
        if l.startswith('#'):
            w = l[1:].split()
            for i in range(0, len(w) - 1, 2): hdr[w[i]] = w[i + 1]
        elif l.strip():
            recs.append(list(map(int, l.split())))
    sel = recs[:-1][-(keep + 1):]  # the last swap can be the quitting frame
    iv = [(b[1] - a[1]) / 1e6 for a, b in zip(sel, sel[1:])]
    return hdr, iv, (sel[-1][2] - sel[0][2]) / max(len(sel) - 1, 1)
def framelog(path, keep):  # [(interval ms, floor, scale, draws, triangles)] of the last frames
    rows = [l.split() for l in open(path) if not l.startswith('#')]
    rows = rows[:-1][-(keep + 1):]
    return [((float(b[0]) - float(a[0])) * 1000, b[1] == '1', float(b[2]), int(b[3]), int(b[4])) for a, b in zip(rows, rows[1:])]
def rss(path):  # MB, from the runner or the swap shim
    try: return int(open(path + '.rss').read()) / 1024
    except (OSError, ValueError): pass
    try: return float(shim(path)[0]['peak_rss_kb']) / 1024
    except (OSError, IndexError, KeyError, ValueError): return None
def each(pattern):
    return [p for r in range(1, rounds + 1) for p in glob.glob(pattern.replace('{r}', str(r)))]

print(f'1280x720, {rounds} round(s); load average at the end {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores'
      + (f', pinned to cores {os.environ["CORES"]}' if os.environ.get('CORES') else ''))
for name in names:
    print(f'\n{name}')
    print('  floor (same frame, plainest shader, alternating frames; unpaced, scale 1):')
    for t in (2, 4):
        full, floor = [], []
        for p in each(f'{out}/{name}.floor.{t}.{{r}}.log'):
            for iv, fl, *_ in framelog(p, 1200):
                (floor if fl else full).append(iv)
        if full and floor:
            print(f'    {t} threads: game p50 {pct(full, 50):5.1f} ms p99 {pct(full, 99):5.1f} ms, floor p50 {pct(floor, 50):5.1f} '
                  f'p99 {pct(floor, 99):5.1f}: game / floor p50 {pct(full, 50) / pct(floor, 50):.2f} p99 {pct(full, 99) / pct(floor, 99):.2f} '
                  f'({len(full)} + {len(floor)} frames)')
    rows = {}
    for kind in ('game', 'matched-GLES3', 'matched-GLES2', 'stock-GLES3', 'stock-GLES2'):
        ivs, al, starts = [], [], []
        for p in each(f'{out}/{name}.{kind}.{{r}}'):
            try: hdr, iv, a = shim(p)
            except (OSError, IndexError): continue
            ivs += iv; al.append(a)
            if 'exec_to_first_swap_ms' in hdr: starts.append(float(hdr['exec_to_first_swap_ms']))
        if ivs: rows[kind] = (pct(ivs, 50), pct(ivs, 99), statistics.mean(al), starts, len(ivs))
    print('  game and peer (2 threads, unpaced, scale 1; matched: the peer at the game\'s cost choices, stock: as it comes):')
    for kind, (p50, p99, a, starts, n) in rows.items():
        extra = f', exec to first swap {min(starts):.0f} ms' if kind == 'game' and starts else ''
        print(f'    {kind:13} p50 {p50:6.1f} ms  p99 {p99:6.1f} ms  ({n} frames, {a:.0f} allocations a frame, all threads){extra}')
    if 'game' in rows:
        for kind in rows:
            if kind != 'game':
                print(f'    game / {kind:13} p50 {rows["game"][0] / rows[kind][0]:.2f}  p99 {rows["game"][1] / rows[kind][1]:.2f}')
    if os.path.exists(f'{out}/{name}.pair.png'):
        print(f'    screenshot pair (game left, matched peer right): {out}/{name}.pair.png')
    print('  adaptive 3D scale (paced at 60 Hz, as played):')
    for t in (2, 4):
        fr = [f for p in each(f'{out}/{name}.adaptive.{t}.{{r}}.log') for f in framelog(p, 600)]
        if fr:
            iv = [f[0] for f in fr]
            print(f'    {t} threads: p50 {pct(iv, 50):5.1f} ms p99 {pct(iv, 99):5.1f} ms, scale mean {statistics.mean(f[2] for f in fr):.2f} '
                  f'lowest {min(f[2] for f in fr):.2f}, {statistics.mean(f[4] for f in fr):.0f} triangles in {statistics.mean(f[3] for f in fr):.0f} draws a frame')
    peak = [x for x in (rss(p) for p in each(f'{out}/{name}.game.{{r}}')) if x]
    if peak: print(f'  peak resident memory windowed, in play: {max(peak):.0f} MB')

print('\nheadless, Road 43 with traffic, the whole process (3600 ticks after the route, less the route alone):')
def ns(s, k):
    try: return int(open(f'{out}/headless.{s}.{k}.ns').read())
    except OSError: return None
runs = [(ns('route', k), ns('ticks', k)) for k in range(1, 10) if ns('ticks', k) and ns('route', k)]
if runs:
    route, ticks = statistics.median(r for r, _ in runs), statistics.median(t for _, t in runs)
    print(f'  {3600 / ((ticks - route) / 1e9):.0f} ticks a second, from the median times of {len(runs)} runs of each '
          f'(route {route / 1e6:.0f} ms, route and ticks {ticks / 1e6:.0f} ms)')
try:
    said = {'wholeGameTick/43': 'the whole game\'s tick, as the process runs it', 'gameplayFrame/43': 'the gameplay frame alone'}
    for b in json.load(open(f'{out}/headless_bench.json'))['benchmarks']:
        print(f'  in-process, {said.get(b["name"], b["name"])} (headless_bench {b["name"]}): {b["fps"]:.0f} a second')
except (OSError, ValueError, KeyError, IndexError):
    pass
peak = [x for x in (rss(f'{out}/headless.ticks.{k}') for k in range(1, 10)) if x]
if peak: print(f'  peak resident memory headless: {max(peak):.0f} MB')

print('\nmenus at rest (CPU time per second of wall time, all threads, % of one core):')
for l in open(f'{out}/menus.txt'):
    screen, p = l.rstrip('\n').split('\t')
    print(f'  {screen:24} {p:>5} %')
PY
