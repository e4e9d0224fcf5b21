// Edge coverage for afl-fuzz from GCC's own instrumentation. GCC with
// -fsanitize-coverage=trace-pc calls __sanitizer_cov_trace_pc at the start
// of every basic block; this records the edge from the previous block to
// this one in AFL++'s coverage map the way its own instrumentation does
// (a hash of the block's address, XORed with the previous one shifted).
// AFL++'s runtime (afl-compiler-rt.o) sets up the shared map, the fork
// server and the persistent loop that its driver (libAFLDriver.a) runs.
// This stands in for AFL++'s GCC plugin, which refuses to load whenever the
// installed GCC is a different build from the one the plugin was made for.
#include <cstdint>

extern "C" unsigned char* __afl_area_ptr;

namespace {
constexpr uintptr_t kMapMask = 0xFFFF;  // the 64 KiB map of AFL_MAP_SIZE=65536
thread_local uintptr_t previousBlock = 0;
}  // namespace

extern "C" __attribute__((no_sanitize_coverage, no_sanitize_address)) void __sanitizer_cov_trace_pc() {
  uintptr_t pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  uintptr_t block = (pc ^ (pc >> 16)) & kMapMask;
  __afl_area_ptr[block ^ previousBlock]++;
  previousBlock = block >> 1;
}
