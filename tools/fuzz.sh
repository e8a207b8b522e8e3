#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time, seeded from the tree: the game's scenes and
# prefabs (scene_loader), the end-to-end scripts (script), kept recordings (recording), the
# level files (level) and kept settings files (preferences), plus every kept regression input.
# A crash, leak or hang fails the run, and its input is copied into fuzz/regressions/<target>/,
# to be committed as a regression case that the normal suite replays.
#   tools/fuzz.sh [SECONDS] [TARGET...]
#   (60 s each by default; targets: scene_loader script recording level preferences)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene_loader script recording level preferences)
dir=build-sanitize-clang
tools/deps.sh --tests --ci
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DPARKING_SANITIZE=ON -DPARKING_FUZZ=ON > "$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
fi
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" >> "$dir.log" 2>&1 || { tail -80 "$dir.log"; exit 1; }
. tools/sanitizer-env.sh
status=0
for t in "${targets[@]}"; do
  corpus=$dir/fuzz-corpus/$t
  artifacts=$dir/fuzz-artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  case $t in
    scene_loader) cp assets/scenes/*.json assets/prefabs/*.json "$corpus"/ ;;
    script) cp tests/e2e/*.script "$corpus"/ ;;
    recording) cp fuzz/seeds/recording/* "$corpus"/ ;;
    level) for f in assets/levels/*/*.json; do cp "$f" "$corpus/$(basename "$(dirname "$f")")-$(basename "$f")"; done ;;
    preferences) cp fuzz/seeds/preferences/* "$corpus"/ ;;
    *) echo "unknown fuzz target \"$t\"" >&2; exit 2 ;;
  esac
  cp fuzz/regressions/"$t"/* "$corpus"/ 2>/dev/null || true
  echo "fuzzing $t for $seconds s"
  if ! "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" > "$dir/fuzz-$t.log" 2>&1; then
    status=1
    tail -60 "$dir/fuzz-$t.log"
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$dir/fuzz-$t.log" | tail -2 || true
  for f in "$artifacts"/*; do
    [ -f "$f" ] || continue
    mkdir -p "fuzz/regressions/$t"
    cp "$f" "fuzz/regressions/$t/"
    echo "FAIL $t: kept the input as fuzz/regressions/$t/$(basename "$f")"
    status=1
  done
done
exit $status
