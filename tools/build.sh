#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info), showing the build's progress on
# one line; the full log goes to build.log.
# usage: tools/build.sh [--target NAME]... [CMake options]   (no target: everything;
#        PARKING_JOBS=N builds with N jobs, else one a core)
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
while [ $# -gt 0 ] && [ "$1" = "--target" ]; do
  targets+=(--target "$2")
  shift 2
done
tools/deps.sh
: > build.log
if [ -t 1 ]; then tty=1; else tty=0; fi

# Ninja's "[done/total] what" lines become one line rewritten in place (a terminal) or a line
# every tenth of the way (a log).
progress() {
  local last=-1 width
  width=$(tput cols 2>/dev/null || echo 80)
  while IFS= read -r line; do
    printf '%s\n' "$line" >> build.log
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]]; then
      local done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]} what=${BASH_REMATCH[3]}
      local pct=$((done * 100 / total))
      if [ "$tty" = 1 ]; then
        what=${what##* }
        local text="building: ${pct}% (${done}/${total}) ${what##*/}"
        printf '\r\033[K%s' "${text:0:$((width - 1))}"
      elif [ $((pct / 10)) -gt "$last" ]; then
        last=$((pct / 10))
        printf 'building: %d%% (%d/%d)\n' "$pct" "$done" "$total"
      fi
    fi
  done
  [ "$tty" = 1 ] && printf '\r\033[K'
  return 0
}

echo "configuring (log in build.log)"
if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >> build.log 2>&1; then
  tail -40 build.log
  exit 1
fi
set +e
cmake --build build -j "${PARKING_JOBS:-$(nproc)}" "${targets[@]}" 2>&1 | progress
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "build failed; the errors (all of it in build.log):"
  grep -E -A6 'error|FAILED' build.log | head -80
  exit 1
fi
echo "built"
