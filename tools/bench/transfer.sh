#!/usr/bin/env bash
# Transfer rates through the host: YMODEM upload and download against
# lrzsz's sb and rb, with sb talking to rb alone as the yardstick, and
# YMODEM-g both ways. Prints figures; it is not a test.
#
#   tools/bench/transfer.sh [build dir] [MiB] [rounds]
set -euo pipefail
build=${1:-build}
mib=${2:-4}
rounds=${3:-3}
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in sb rb; do
  command -v "$tool" >/dev/null || { echo "transfer.sh: lrzsz ($tool) is not installed" >&2; exit 1; }
done
cmake --build "$here/$build" --target host mkdemo bench_transfer >/dev/null
exec "$here/$build/tools/bench_transfer" "$mib" "$rounds"
