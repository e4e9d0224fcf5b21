// Helpers for the transfer engine tests: an in-memory line between two
// tasks on the virtual clock, and reference peers (the caller's terminal
// program) written independently of the engines, with their own CRC and
// block layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/core/kernel.h"
#include "host/transfer/transfer_io.h"
#include "platform/reactor.h"
#include "platform/tick_source.h"
#include "shared_test_support.h"

namespace velt::testing {

// ---- check values, computed the slow way ----

inline uint16_t bitwiseCrc16(const uint8_t* data, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

inline uint8_t plainSum(const uint8_t* data, size_t n) {
  unsigned sum = 0;
  for (size_t i = 0; i < n; ++i) sum += data[i];
  return static_cast<uint8_t>(sum & 0xFF);
}

// A block as a sender puts it on the line: first byte, number, complement,
// data, then the sum (crc = false) or the CRC high byte first.
inline Bytes makeBlock(uint8_t number, const Bytes& data, bool crc) {
  Bytes b;
  b.push_back(data.size() == 1024 ? 0x02 : 0x01);
  b.push_back(number);
  b.push_back(static_cast<uint8_t>(0xFF - number));
  b.insert(b.end(), data.begin(), data.end());
  if (crc) {
    uint16_t c = bitwiseCrc16(data.data(), data.size());
    b.push_back(static_cast<uint8_t>(c >> 8));
    b.push_back(static_cast<uint8_t>(c & 0xFF));
  } else {
    b.push_back(plainSum(data.data(), data.size()));
  }
  return b;
}

// The 128 data bytes of a YMODEM header: name, zero, text, zeros.
inline Bytes headerData(const std::string& name, const std::string& text) {
  Bytes d(128, 0);
  size_t i = 0;
  for (char c : name) d[i++] = static_cast<uint8_t>(c);
  ++i;
  for (char c : text) d[i++] = static_cast<uint8_t>(c);
  return d;
}

// `size` data bytes starting at offset `from` of the file content, padded
// with 0x1A up to `blockSize`.
inline Bytes slice(const Bytes& file, size_t from, size_t size, size_t blockSize) {
  Bytes d(file.begin() + static_cast<std::ptrdiff_t>(from), file.begin() + static_cast<std::ptrdiff_t>(from + size));
  d.resize(blockSize, 0x1A);
  return d;
}

// ---- the in-memory line ----

// The content filled up to size with the CP/M end-of-file byte, as whole
// blocks store it.
inline Bytes padded(const Bytes& content, size_t size) {
  Bytes p = content;
  p.resize(size, 0x1A);
  return p;
}

struct SentByte {
  uint16_t tick;
  uint8_t byte;
};

class MemoryLink;

// One end of the link. What it sends lands in the other end's input.
class MemoryEnd : public TransferLine {
 public:
  MemoryEnd(MemoryLink& link, int side) : link_(link), side_(side) {}

  int pollByte() override {
    if (input.empty()) return -1;
    int b = input.front();
    input.pop_front();
    return b;
  }
  void sendRaw(const uint8_t* bytes, size_t count) override;
  bool lineLost() override;
  void showLine(const char* text) override { shown.emplace_back(text); }
  bool receiverEmptiesInput() override { return emptiesInput; }

  // Every byte this end sent, with the tick it was sent at.
  std::vector<SentByte> sent;
  std::deque<uint8_t> input;
  std::vector<std::string> shown;
  // What receiverEmptiesInput says: the far end reads through a terminal.
  bool emptiesInput = false;
  // Sees each byte this end sends (its index among them and the byte);
  // returning false drops it, and it may change the byte.
  std::function<bool(size_t index, uint8_t& byte)> filter;

  Bytes sentBytes() const {
    Bytes b;
    for (const SentByte& s : sent) b.push_back(s.byte);
    return b;
  }
  // Ticks at which this end sent the given byte.
  std::vector<uint16_t> ticksOf(uint8_t byte) const {
    std::vector<uint16_t> t;
    for (const SentByte& s : sent)
      if (s.byte == byte) t.push_back(s.tick);
    return t;
  }
  size_t countOf(uint8_t byte) const { return ticksOf(byte).size(); }
  // Ticks at which this end sent the byte on its own, outside any block
  // (blocks are walked over by their length: 132 bytes for checksum
  // blocks, 133 or 1029 with CRC).
  std::vector<uint16_t> controlTicks(uint8_t byte, bool crc) const {
    std::vector<uint16_t> t;
    for (size_t i = 0; i < sent.size();) {
      uint8_t b = sent[i].byte;
      if (b == 0x01 || b == 0x02) {
        i += 3 + (b == 0x02 ? 1024 : 128) + (crc ? 2 : 1);
        continue;
      }
      if (b == byte) t.push_back(sent[i].tick);
      ++i;
    }
    return t;
  }

 private:
  MemoryLink& link_;
  int side_;
  size_t offered_ = 0;
};

class MemoryLink {
 public:
  MemoryEnd host{*this, 0};  // the engine's end
  MemoryEnd peer{*this, 1};  // the caller's terminal program
  bool lost = false;
  MemoryEnd& other(int side) { return side == 0 ? peer : host; }
};

inline void MemoryEnd::sendRaw(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    sent.push_back({tickCount(), b});
    if (filter && !filter(offered_++, b)) continue;
    link_.other(side_).input.push_back(b);
  }
}
inline bool MemoryEnd::lineLost() { return link_.lost; }

// ---- the peer's own waiting, separate from the engine's receiveByte ----

// The next byte for `end`, or -1 after `timeout` ticks or on a lost line.
inline int peerByte(MemoryEnd& end, uint16_t timeout) {
  uint16_t start = tickCount();
  for (;;) {
    if (end.lineLost()) return -1;
    int b = end.pollByte();
    if (b >= 0) return b;
    if (static_cast<uint16_t>(tickCount() - start) >= timeout) return -1;
    yield();
  }
}
inline void peerSend(MemoryEnd& end, const Bytes& bytes) { end.sendRaw(bytes.data(), bytes.size()); }
inline void peerSend(MemoryEnd& end, uint8_t byte) { end.sendRaw(&byte, 1); }

// Reads a whole block that starts with `first`; false when it stops short.
inline bool peerBlock(MemoryEnd& end, int first, bool crc, Bytes& block) {
  size_t data = first == 0x02 ? 1024 : 128;
  block.assign(1, static_cast<uint8_t>(first));
  size_t total = 3 + data + (crc ? 2 : 1);
  while (block.size() < total) {
    int b = peerByte(end, 600);
    if (b < 0) return false;
    block.push_back(static_cast<uint8_t>(b));
  }
  return true;
}

inline bool blockIntact(const Bytes& block, bool crc) {
  size_t data = block[0] == 0x02 ? 1024 : 128;
  if (block.size() != 3 + data + (crc ? 2 : 1)) return false;
  if (static_cast<uint8_t>(block[1] + block[2]) != 0xFF) return false;
  if (crc) {
    uint16_t c = bitwiseCrc16(block.data() + 3, data);
    return block[3 + data] == (c >> 8) && block[4 + data] == (c & 0xFF);
  }
  return block[3 + data] == plainSum(block.data() + 3, data);
}

// ---- the rig: engine and peer as two tasks on the virtual clock ----

struct TaskPair {
  bool engineDone = false;
  bool peerDone = false;
  uint16_t engineStart = 0;
  uint16_t engineEnd = 0;

  // Runs the engine in one task of kernel and the peer (if any) in another
  // until the engine has returned and, with untilPeerEnds, the peer too, or
  // `maxTicks` have passed; true when they returned.
  bool runPair(TaskKernel& kernel, platform::VirtualTickSource& ticks, std::function<void()> engine,
               std::function<void()> peer, uint64_t maxTicks, bool untilPeerEnds = true) {
    kernel.createTask([&, engine] {
      engineStart = tickCount();
      engine();
      engineEnd = tickCount();
      engineDone = true;
    });
    if (peer) {
      kernel.createTask([&, peer] {
        peer();
        peerDone = true;
      });
    } else {
      peerDone = true;
    }
    kernel.startKernel();
    uint64_t limit = ticks.elapsedTicks() + maxTicks;
    auto ended = [&] { return engineDone && (peerDone || !untilPeerEnds); };
    while (!ended() && ticks.elapsedTicks() < limit) pollWait(1);
    kernel.stopKernel();
    return ended();
  }
};

struct TransferRig : ::testing::Test, TaskPair {
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  MemoryLink link;
  TempDir dir;
  // Declared last, so that tasks still running are unwound while the link
  // and the directory exist.
  TaskKernel kernel{ticks, reactor};

  // Runs engine and peer until both have returned or `maxTicks` have
  // passed; true when both returned.
  bool run(std::function<void()> engine, std::function<void()> peer = nullptr, uint64_t maxTicks = 200000) {
    return runPair(kernel, ticks, std::move(engine), std::move(peer), maxTicks);
  }

  // Lets the engine run for `n` ticks and stops it there.
  void runFor(std::function<void()> engine, uint64_t n) { runPair(kernel, ticks, std::move(engine), nullptr, n); }

  std::string path(const std::string& name) { return dir.file(name); }
};

// A clock, a link and a kernel of its own, for each case of a test that
// runs several transfers in a loop.
struct LoopRig : TaskPair {
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  MemoryLink link;
  TaskKernel kernel{ticks, reactor};

  bool run(std::function<void()> engine, std::function<void()> peer = nullptr, bool untilPeerEnds = true,
           uint64_t maxTicks = 100000) {
    return runPair(kernel, ticks, std::move(engine), std::move(peer), maxTicks, untilPeerEnds);
  }
};

}  // namespace velt::testing
