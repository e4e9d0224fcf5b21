#!/usr/bin/env bash
# Builds the fuzz targets with GCC's block coverage for AFL++ and the
# sanitizers, and runs each target under afl-fuzz from its seed corpus in
# tests/fuzz/corpus/<name>. Prints executions, crashes and hangs per target;
# exits non-zero when any target found a crash or a hang (they are kept
# under the output directory, in <name>/default/crashes and .../hangs).
#
#   tools/fuzz.sh [--seconds N | --execs N] [--jobs N] [--out DIR] [TARGET...]
#
#   --seconds N  run each target for N seconds (default 10)
#   --execs N    run each target for N executions instead
#   --jobs N     how many targets fuzz at once (default VELT_JOBS or 4; the
#                build runs VELT_JOBS jobs, default all cores)
#   --out DIR    afl-fuzz output (default build-fuzz/findings; cleared first)
#   TARGET       target names (default: all), e.g. telnet member_list
#
# The long run: tools/fuzz.sh --execs 1000000 --jobs 4
# A finding is replayed with build/tests/fuzz/fuzz_<name> FILE (or the
# sanitizer build's program); put it into tests/fuzz/corpus/<name> once the
# fault is mended, so the suite replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
execs=
jobs=${VELT_JOBS:-4}
out=
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; execs=; shift 2 ;;
    --execs) execs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

dir=${VELT_FUZZ_BUILD_DIR:-build-fuzz}
out=${out:-$dir/findings}
if ! command -v afl-fuzz >/dev/null; then
  echo "fuzz.sh: afl-fuzz is needed (Debian package afl++, see tools/install-deps.sh)" >&2
  exit 1
fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_SANITIZE=ON -DVELT_FUZZ=ON -DVELT_TESTS=OFF >/dev/null
cmake --build "$dir" -j"${VELT_JOBS:-$(nproc)}" --target fuzz_targets >/dev/null

if [ ${#targets[@]} -eq 0 ]; then
  for c in tests/fuzz/corpus/*/; do targets+=("$(basename "$c")"); done
fi

# afl-fuzz on a shared or containerised machine: no CPU binding, no check of
# the core dump handler or the CPU governor, plain log output.
export AFL_NO_UI=1 AFL_NO_AFFINITY=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
export AFL_NO_WARN_INSTABILITY=1 AFL_MAP_SIZE=65536
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
# The targets write their files in a scratch directory under TMPDIR; in
# memory, the saves' flushes to the disk cost nothing.
if [ -z "${TMPDIR:-}" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then TMPDIR=/dev/shm; else TMPDIR=/tmp; fi
fi
export TMPDIR

rm -rf "$out"
mkdir -p "$out"
limit=(-V "$seconds")
[ -n "$execs" ] && limit=(-E "$execs")

run_one() {
  local name=$1
  afl-fuzz -i "tests/fuzz/corpus/$name" -o "$out/$name" -m none -t 5000 "${limit[@]}" \
    -- "$dir/tests/fuzz/fuzz_$name" >"$out/$name.log" 2>&1 || echo "afl-fuzz failed for $name (see $out/$name.log)" >&2
}

running=0
for name in "${targets[@]}"; do
  [ -x "$dir/tests/fuzz/fuzz_$name" ] || { echo "fuzz.sh: no target $name" >&2; exit 1; }
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

stat_of() { sed -n "s/^$2 *: *//p" "$1" 2>/dev/null | head -1; }
status=0
printf '%-22s %12s %8s %8s %8s\n' target executions paths crashes hangs
for name in "${targets[@]}"; do
  stats="$out/$name/default/fuzzer_stats"
  if [ ! -f "$stats" ]; then
    printf '%-22s %12s\n' "$name" "no stats (see $out/$name.log)"
    status=1
    continue
  fi
  crashes=$(stat_of "$stats" saved_crashes)
  hangs=$(stat_of "$stats" saved_hangs)
  printf '%-22s %12s %8s %8s %8s\n' "$name" "$(stat_of "$stats" execs_done)" \
    "$(stat_of "$stats" corpus_count)" "${crashes:-?}" "${hangs:-?}"
  if [ "${crashes:-1}" != 0 ] || [ "${hangs:-1}" != 0 ]; then status=1; fi
done
exit $status
