#!/usr/bin/env bash
# Builds the project and runs the whole test suite: once as a normal build,
# once with AddressSanitizer and UndefinedBehaviorSanitizer.
# VELT_JOBS sets the parallel build and test jobs (default: all cores).
# VELT_BUILD_DIR names the build directory (default "build"; the sanitizer
# build goes to "<dir>-asan").
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VELT_JOBS:-$(nproc)}
dir=${VELT_BUILD_DIR:-build}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$jobs"
(cd "$dir" && ctest --output-on-failure -j"$jobs")
cmake -S . -B "$dir-asan" -DCMAKE_BUILD_TYPE=Debug -DVELT_SANITIZE=ON >/dev/null
cmake --build "$dir-asan" -j"$jobs"
(cd "$dir-asan" && ctest --output-on-failure -j"$jobs")
