#!/usr/bin/env bash
# Builds what is needed, creates the demo board in ./demo if it is missing,
# and runs the host on it in this terminal. Call it with
#   telnet localhost 2323      (lines 2 and 3: ports 2324 and 2325)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v cmake >/dev/null || ! pkg-config --exists libtelnet 2>/dev/null; then
  bash tools/install-deps.sh
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target host hostcfg mkdemo >/dev/null
demo=${VELT_DEMO_DIR:-$top/demo}
if [ ! -f "$demo/VELT.CFG" ]; then
  mkdir -p "$demo"
  ./build/tools/mkdemo "$demo"
fi
cd "$demo"
exec "$top/build/host" VELT.CFG
