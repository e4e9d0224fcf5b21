// What the fuzz targets share: the entry point every target defines, a
// reader that cuts one input into parts, a scratch directory that lives as
// long as the process, and a channel rig that runs host code as the task of
// channel 1 on the virtual clock, fed from a byte stream. The rig sets up
// the same host-wide state the unit-test fixtures do, afresh for each input,
// so that one input never changes how the next one runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/core/kernel.h"
#include "platform/console.h"
#include "platform/reactor.h"
#include "platform/tick_source.h"
#include "shared/member_records.h"
#include "tests/unit/support/board_dirs.h"
#include "tests/unit/support/sim_port.h"

// Every target defines this; the fuzzer's driver or the corpus replay calls
// it once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace velt::fuzz {

// Takes an input apart: a part is a 16-bit little-endian length followed by
// that many bytes (clipped to what is left); rest() is whatever follows.
class InputParts {
 public:
  InputParts(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  std::string part();
  uint8_t byte();
  // Two bytes, little-endian.
  uint16_t word();
  std::string rest();
  // True once every byte has been taken.
  bool empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A directory under TMPDIR (default /tmp) made at the first call and removed
// when the process ends; "<dir>/".
const std::string& scratchDir();
// Writes a file of the given bytes; the path is returned.
std::string writeScratch(const std::string& name, std::string_view bytes);
// Removes every file below the scratch directory, keeping the directories.
void clearScratch();

// Stops the process the way a fuzzer notices: a fault the sanitizers did
// not catch (a task that never ended) becomes a crash with its reason.
[[noreturn]] void fail(const char* why);

class ChannelRig : public test::ReaderSeat {
 public:
  // Board, mail and work directories under the scratch directory, the env
  // paths pointing at them, channel 1 on a simulated port with a member
  // logged in, and the buffer console.
  ChannelRig();
  ~ChannelRig();
  ChannelRig(const ChannelRig&) = delete;
  ChannelRig& operator=(const ChannelRig&) = delete;

  // Runs body as the task of channel 1 with input arriving on the line.
  // Once all input has been read, the carrier drops, so every body ends;
  // one that has not ended maxTicks virtual ticks later is a hang (fail()).
  void run(std::string_view input, std::function<void()> body, uint32_t maxTicks = 200000);
  // The same, with the caller typing the rest of in as it goes, in bursts:
  // a byte (the clock task's passes to wait first, 0-15) and a part (the
  // bytes typed then). The clock task runs beside the call as in the host
  // (the card game's steps with it); the line drops once in has run out.
  void runTyping(InputParts& in, std::function<void()> body, uint32_t maxTicks = 400000);

  std::string boardDir, mailDir, workDir;

 private:
  bool inputDrained();
  void runTasks(std::string_view input, std::function<void()> body, std::function<void()> clock, uint32_t maxTicks);

  // While set, the line stays up however long it is quiet: the caller is
  // still typing.
  bool holdLine_ = false;

  platform::VirtualTickSource ticks_;
  platform::Reactor reactor_;
  test::SimPort sim_;
  platform::BufferConsole console_;
};

}  // namespace velt::fuzz
