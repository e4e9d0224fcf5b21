#!/usr/bin/env bash
# Measures an idle host: CPU used over a window (as a percentage of one core)
# and peak resident memory. Runs it twice: console only, and with three
# listening telnet lines; then with three connected but silent callers.
#
#   tools/bench/idle_host.sh [build dir] [seconds]
set -euo pipefail
build=${1:-build}
secs=${2:-10}
here=$(cd "$(dirname "$0")/../.." && pwd)
hostbin="$here/$build/host"
mkdemo="$here/$build/tools/mkdemo"
tick=$(getconf CLK_TCK)

cpu_of() {  # nanoseconds on a CPU, summed over the process's threads
  cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d", s}'
}

measure() {  # label pid
  local before after
  before=$(cpu_of "$2")
  sleep "$secs"
  after=$(cpu_of "$2")
  local hwm
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$2/status")
  awk -v l="$1" -v b="$before" -v a="$after" -v t="$tick" -v s="$secs" -v h="$hwm" \
    'BEGIN { printf "%-40s cpu %6.3f %%  peak rss %6.2f MiB\n", l, (a - b) / 1e9 / s * 100, h / 1024 }'
}

run_case() {  # label maxLines callers
  local dir
  dir=$(mktemp -d)
  if [ "$2" -gt 0 ]; then
    "$mkdemo" "$dir" >/dev/null
    local base=$((20000 + RANDOM % 20000))
    printf '1 telnet 127.0.0.1:%d\n2 telnet 127.0.0.1:%d\n3 telnet 127.0.0.1:%d\n' \
      "$base" $((base + 1)) $((base + 2)) >"$dir/LINES.CFG"
  else
    mkdir -p "$dir/data"
    # A minimal VELT.CFG: data path "data/", no lines.
    python3 - "$dir/VELT.CFG" <<'PY'
import sys
img = bytearray(512)
img[200:205] = b"data/"
img[460] = 7
open(sys.argv[1], "wb").write(bytes(img))
PY
  fi
  (cd "$dir" && exec "$hostbin" </dev/null >"$dir/host.log" 2>&1) &
  local pid=$!
  sleep 1
  local conns=()
  if [ "$3" -gt 0 ]; then
    for i in 0 1 2; do
      exec {fd}<>"/dev/tcp/127.0.0.1/$((base + i))"
      conns+=("$fd")
    done
    sleep 1
  fi
  measure "$1" "$pid"
  for fd in "${conns[@]}"; do exec {fd}>&-; done
  kill -TERM "$pid"
  wait "$pid" || true
  rm -rf "$dir"
}

run_case "console only" 0 0
if [ -x "$mkdemo" ]; then
  run_case "three listening lines" 3 0
  run_case "three connected silent callers" 3 3
fi
