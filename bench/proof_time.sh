#!/usr/bin/env bash
# Wall time of the level proof (every level with every car) on two cores, as the test suite's
# budget counts it. Usage: bench/proof_time.sh [CORES] (default 0,1), after a build.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
start=$(date +%s.%N)
taskset -c "$cores" python3 tools/prove_levels.py --out build/proof/levels.tsv
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v c="$cores" 'BEGIN { printf "proof on cores %s: %.1f s\n", c, e - s }'
