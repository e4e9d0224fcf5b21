#!/usr/bin/env bash
# Builds the project and runs the whole test suite: once as a normal build,
# once with AddressSanitizer and UndefinedBehaviorSanitizer; then runs each
# fuzz target briefly (tools/fuzz.sh).
# VELT_JOBS sets the parallel build and test jobs (default: all cores).
# VELT_BUILD_DIR names the build directory (default "build"; the sanitizer
# build goes to "<dir>-asan", the fuzzing build to "<dir>-fuzz").
# A test whose peer program (lrzsz, the telnet client, ...) is missing fails;
# tools/install-deps.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VELT_JOBS:-$(nproc)}
dir=${VELT_BUILD_DIR:-build}
# Tests are switched on whatever an earlier configure of the same directory
# chose (tools/demo.sh builds without them), and CTest fails when it finds
# none, so a run can never pass without running the suite.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_TESTS=ON >/dev/null
cmake --build "$dir" -j"$jobs"
(cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs")
cmake -S . -B "$dir-asan" -DCMAKE_BUILD_TYPE=Debug -DVELT_SANITIZE=ON -DVELT_TESTS=ON >/dev/null
cmake --build "$dir-asan" -j"$jobs"
(cd "$dir-asan" && ctest --output-on-failure --no-tests=error -j"$jobs")
# Each fuzz target for a few seconds under afl-fuzz with the sanitizers, at
# most four at once (VELT_FUZZ_JOBS).
fuzz_jobs=${VELT_FUZZ_JOBS:-$((jobs < 4 ? jobs : 4))}
VELT_FUZZ_BUILD_DIR="$dir-fuzz" tools/fuzz.sh --seconds 5 --jobs "$fuzz_jobs"
