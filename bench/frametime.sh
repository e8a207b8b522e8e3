#!/usr/bin/env bash
# Frame times at each buffer swap of the game and of its Godot 3 peer, in one run, at the same
# resolution and rasteriser threads, alternating: p50/p99 of the last 600 frames of each, their
# ratio, heap allocations per frame (whole process, the driver's included) and the game's time
# from exec to its first swap. Run by hand after a build: bench/frametime.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-1}
FRAMES=700
# Unpaced: a frame is timed by its own work, not by the wait for a 60 Hz display.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2} PARKING_RENDER_SCALE=1 PARKING_UNPACED=1
# The peer and the shim's compiler are the benchmark's own needs, not the game's.
for p in godot3 gcc xvfb; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="${need:-} $p"
done
if [ -n "${need:-}" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need
fi
OUT=build/frametime
mkdir -p "$OUT"
gcc -O2 -shared -fPIC -o "$OUT/swapshim.so" bench/peer/swapshim.c -ldl

route() {  # a level reached from the first menu as a player would, then settled
  printf 'wait 5.2\ntap play\nframes 1\ntap %s\nframes 2\ntap %s\nwait 5.2\nback 1\nframes 30\n' "$1" "$2"
}
declare -A LEVELS=([road43]="roadParking level43" [basement22]="basementParking level22")
for name in "${!LEVELS[@]}"; do
  route ${LEVELS[$name]} > "$OUT/$name.route"
  { cat "$OUT/$name.route"; printf 'frames %d\nquit\n' "$FRAMES"; } > "$OUT/$name.script"
  # The peer's scene is written afresh from the game's level data each run.
  mkdir -p "$OUT/peer-$name"
  build/bench/peer_export "$OUT/$name.route" "$OUT/peer-$name" 20 > /dev/null 2>&1
done

# One display for everything, so both programs present through the same server.
DISP=:$((90 + RANDOM % 100))
Xvfb "$DISP" -screen 0 1280x720x24 -nolisten tcp > /dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB' EXIT
sleep 1
export DISPLAY=$DISP

shimmed() {  # shimmed OUTFILE COMMAND...
  local out=$1; shift
  SHIM_OUT=$out SHIM_T0_NS=$(date +%s%N) LD_PRELOAD="$PWD/$OUT/swapshim.so" "$@" > /dev/null 2>&1 || true
}
for r in $(seq "$ROUNDS"); do
  for name in "${!LEVELS[@]}"; do
    shimmed "$OUT/$name.game.$r" build/parking --data-dir "$(mktemp -d)" --script "$OUT/$name.script"
    for drv in GLES3 GLES2; do
      PEER_LEVEL="$PWD/$OUT/peer-$name" PEER_MEASURE_S=300 PEER_FRAMES=$FRAMES \
        shimmed "$OUT/$name.$drv.$r" godot3 --path bench/peer --video-driver "$drv"
    done
  done
done

LP_NUM_THREADS=$LP_NUM_THREADS python3 - "$OUT" "$ROUNDS" "${!LEVELS[@]}" <<'PY'
import sys, statistics
out, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def pct(v, p):
    v = sorted(v); k = (len(v) - 1) * p / 100; f = int(k); c = min(f + 1, len(v) - 1)
    return v[f] + (v[c] - v[f]) * (k - f)
def load(path):
    hdr, recs = {}, []
    for l in open(path):
        if l.startswith('#'):
            w = l[1:].split()
            for i in range(0, len(w) - 1, 2): hdr[w[i]] = w[i + 1]
        elif l.strip():
            recs.append(list(map(int, l.split())))
    sel = recs[:-1][-601:]  # the last swap can be the quitting frame
    iv = [(b[1] - a[1]) / 1e6 for a, b in zip(sel, sel[1:])]
    allocs = (sel[-1][2] - sel[0][2]) / max(len(sel) - 1, 1)
    return hdr, iv, allocs
for name in names:
    rows = {}
    for kind in ('game', 'GLES3', 'GLES2'):
        ivs, al, starts = [], [], []
        for r in range(1, rounds + 1):
            try:
                hdr, iv, a = load(f'{out}/{name}.{kind}.{r}')
            except (OSError, IndexError):
                continue
            ivs += iv; al.append(a)
            if 'exec_to_first_swap_ms' in hdr: starts.append(float(hdr['exec_to_first_swap_ms']))
        if ivs: rows[kind] = (pct(ivs, 50), pct(ivs, 99), statistics.mean(al), starts, len(ivs))
    print(f'{name} (1280x720, LP_NUM_THREADS={__import__("os").environ.get("LP_NUM_THREADS")}, {rounds} round(s) alternating):')
    for kind, (p50, p99, a, starts, n) in rows.items():
        extra = f', exec to first swap {min(starts):.0f} ms' if kind == 'game' and starts else ''
        print(f'  {kind:6} p50 {p50:6.1f} ms  p99 {p99:6.1f} ms  ({n} frames, {a:.0f} allocations a frame, all threads){extra}')
    if 'game' in rows:
        for kind in ('GLES3', 'GLES2'):
            if kind in rows:
                print(f'  game / peer {kind}: p50 {rows["game"][0] / rows[kind][0]:.2f}  p99 {rows["game"][1] / rows[kind][1]:.2f}')
PY
