#!/usr/bin/env bash
# Soak: three scripted callers post, send and read mail and log out on a demo
# board against one running host for MINUTES (default 30). Prints the host's
# memory and descriptors every 10 s and the totals at the end; exits non-zero
# when a post or mail was lost, an index is inconsistent, a caller's prompt
# did not come, or memory or descriptors grew.
#
#   tools/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VELT_BUILD_DIR:-build}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_TESTS=ON >/dev/null
cmake --build "$dir" -j"${VELT_JOBS:-$(nproc)}" --target soak host mkdemo >/dev/null
exec "$dir/tests/stress/soak" "${1:-30}"
