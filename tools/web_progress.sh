# Sourced by the web build's scripts: a build's output goes to $LOG, and Ninja's "[done/total]"
# lines become one line of progress on standard error, rewritten in place on a terminal, else
# a line at every tenth of the way (as tools/build.sh shows the desktop build).

# LABEL: reads a build's output on standard input.
web_progress() {
  local label=$1 last=-1 checks=0 line done total pct
  while IFS= read -r line; do
    printf '%s\n' "$line" >> "$LOG"
    if [[ $line == "-- "* ]]; then  # CMake's checks while configuring, each a compile
      checks=$((checks + 1))
      [ -t 2 ] && printf '\r\033[K%s: configuring (%d checks)' "$label" "$checks" >&2
      continue
    fi
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    pct=$((done * 100 / total))
    if [ -t 2 ]; then
      printf '\r\033[K%s: %d%% (%d/%d)' "$label" "$pct" "$done" "$total" >&2
    elif [ $((pct / 10)) -gt "$last" ]; then
      last=$((pct / 10))
      printf '%s: %d%% (%d/%d)\n' "$label" "$pct" "$done" "$total" >&2
    fi
  done
  [ -t 2 ] && printf '\r\033[K' >&2
  return 0
}

# LABEL COMMAND...: runs COMMAND with its output shown as progress; fails as COMMAND does.
web_run() {
  local label=$1
  shift
  "$@" 2>&1 | web_progress "$label"
  return "${PIPESTATUS[0]}"
}

# WHAT: on a failure, the log's last lines and where the whole log is.
web_failed() {
  {
    [ -t 2 ] && printf '\r\033[K'
    echo "$1 failed; the last lines of its log:"
    tail -n 30 "$LOG" | sed 's/^/  /'
    echo "the whole log: $LOG"
  } >&2
}
