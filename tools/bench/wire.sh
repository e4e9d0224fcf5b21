#!/usr/bin/env bash
# Lines as fast as the wire: every figure beside its reference, measured in
# one run (build/tools/bench_wire: key echo, text to telnet callers, XMODEM,
# YMODEM and YMODEM-g against lrzsz, the same through a 20 ms-each-way
# proxy, three downloads at once), then the idle host's CPU and memory.
# Prints figures; it is not a test. Other load on the machine only slows
# the host and its references down, so the load average is printed with them.
#
#   tools/bench/wire.sh [build dir] [MiB] [rounds] [parts]
set -euo pipefail
build=${1:-build}
mib=${2:-4}
rounds=${3:-3}
parts=${4:-tfsc}
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in sb rb sx rx; do
  command -v "$tool" >/dev/null || { echo "wire.sh: lrzsz ($tool) is not installed" >&2; exit 1; }
done
cmake --build "$here/$build" --target host mkdemo bench_wire >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$here/$build/tools/bench_wire" "$mib" "$rounds" "$parts"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "idle host (goal: cpu <= 0.5 %, peak rss < 8 MiB):"
"$here/tools/bench/idle_host.sh" "$build" 10
