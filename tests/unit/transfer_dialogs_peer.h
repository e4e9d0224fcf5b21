// The caller's terminal program for the dialog tests, on the far side of the
// simulated port of channel 1: it reads what the host sent (text and
// protocol bytes alike) and types or sends bytes back, paced so that the
// receive ring never overflows. The protocol sides are written here from
// the block layout alone (own checksum and CRC), not from the engines.
//
// The peer runs in the test body (task 0) while the dialog runs in the task
// of channel 1; every wait yields, so the dialog goes on meanwhile.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"
#include "tests/unit/support/sim_port.h"

namespace velt::test {

constexpr uint8_t kPeerSoh = 0x01, kPeerStx = 0x02, kPeerEot = 0x04, kPeerAck = 0x06, kPeerNak = 0x15,
                  kPeerCan = 0x18;

inline uint16_t peerCrc(const std::string& data) {
  uint16_t crc = 0;
  for (char ch : data) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(ch) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

inline uint8_t peerSum(const std::string& data) {
  unsigned sum = 0;
  for (char ch : data) sum += static_cast<uint8_t>(ch);
  return static_cast<uint8_t>(sum);
}

// SOH or STX (by the data size), number, complement, data, check.
inline std::string peerBlock(uint8_t number, const std::string& data, bool crc) {
  std::string b;
  b += static_cast<char>(data.size() == 1024 ? kPeerStx : kPeerSoh);
  b += static_cast<char>(number);
  b += static_cast<char>(0xFF - number);
  b += data;
  if (crc) {
    uint16_t c = peerCrc(data);
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c & 0xFF);
  } else {
    b += static_cast<char>(peerSum(data));
  }
  return b;
}

// The 128 data bytes of a YMODEM header block.
inline std::string peerHeader(const std::string& name, const std::string& text) {
  std::string d = name;
  d += '\0';
  d += text;
  d.resize(128, '\0');
  return d;
}

class SimPeer {
 public:
  // The last line the host shows before the protocol starts.
  static constexpr const char* kStartText = "ctrl-X です.\r\n";

  explicit SimPeer(SimPort& sim) : sim_(sim), start_(sim.output().size()), cursor_(start_) {}

  // Everything the host sent since the peer was made (or reset).
  std::string seen() const {
    const auto& out = sim_.output();
    return std::string(out.begin() + static_cast<std::ptrdiff_t>(start_), out.end());
  }

  // Waits until the host's output past the cursor holds text; the cursor
  // then stands after it. False when maxTicks pass first.
  bool waitFor(const std::string& text, int maxTicks = 4000) {
    uint16_t start = tickCount();
    for (;;) {
      const auto& out = sim_.output();
      std::string rest(out.begin() + static_cast<std::ptrdiff_t>(cursor_), out.end());
      size_t at = rest.find(text);
      if (at != std::string::npos) {
        cursor_ += at + text.size();
        return true;
      }
      if (static_cast<uint16_t>(tickCount() - start) >= maxTicks) return false;
      yield();
    }
  }

  // The next byte the host sent, or -1 after timeout ticks.
  int next(int timeout = 700) {
    uint16_t start = tickCount();
    while (cursor_ >= sim_.output().size()) {
      if (static_cast<uint16_t>(tickCount() - start) >= timeout) return -1;
      yield();
    }
    return sim_.output()[cursor_++];
  }

  // The next byte that is one of the wanted ones, skipping others.
  int nextOf(const std::string& wanted, int timeout = 700) {
    for (;;) {
      int b = next(timeout);
      if (b < 0 || wanted.find(static_cast<char>(b)) != std::string::npos) return b;
    }
  }

  // Sends bytes as the caller's program would, never more than the
  // receive ring has room for.
  void send(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      int room = kRingSize - portRxCount(0) - static_cast<int>(sim_.pendingInput());
      if (room > 0) {
        size_t n = std::min(bytes.size() - i, static_cast<size_t>(room));
        sim_.queueInput(std::string_view(bytes).substr(i, n));
        i += n;
      }
      yield();
    }
  }
  void send(uint8_t byte) { send(std::string(1, static_cast<char>(byte))); }

  // ---- the protocol sides ----

  // XMODEM sender: waits for the NAK, sends 128-byte blocks (the last one
  // filled with 0x1A), then EOT. With cancelAfter > 0 it sends two CANs
  // instead of that block. True when every step was acknowledged.
  bool xmodemSend(const std::string& content, int cancelAfter = 0) {
    if (!waitFor(kStartText)) return false;
    if (nextOf(std::string(1, static_cast<char>(kPeerNak)), 2000) < 0) return false;
    binaryAtStart = sim_.binary();
    uint8_t number = 1;
    for (size_t at = 0; at < content.size(); at += 128, ++number) {
      if (cancelAfter > 0 && number == cancelAfter + 1) {
        send(std::string(2, static_cast<char>(kPeerCan)));
        return false;
      }
      std::string data = content.substr(at, 128);
      data.resize(128, 0x1A);
      send(peerBlock(number, data, false));
      if (next() != kPeerAck) return false;
    }
    send(kPeerEot);
    return next() == kPeerAck;
  }

  // YMODEM (start 'C') or YMODEM-g ('G') batch sender of one file: header,
  // blocks of blockSize (1024 or 128; a short tail goes in 128-byte blocks
  // filled with 0x1A), EOT, then the empty header that ends the batch.
  bool ymodemSend(const std::string& name, const std::string& content, uint32_t time, size_t blockSize) {
    // Shift-JIS trail bytes include 'C' and 'G': skip the text first.
    if (!waitFor(kStartText)) return false;
    int start = nextOf("CG", 2000);
    if (start < 0) return false;
    binaryAtStart = sim_.binary();
    bool streaming = start == 'G';
    std::string text = std::to_string(content.size()) + " " + octal(time);
    send(peerBlock(0, peerHeader(name, text), true));
    if (next() != kPeerAck || next() != start) return false;
    uint8_t number = 1;
    for (size_t at = 0; at < content.size(); ++number) {
      size_t size = content.size() - at >= blockSize ? blockSize : 128;
      std::string data = content.substr(at, size);
      data.resize(size, 0x1A);
      send(peerBlock(number, data, true));
      if (!streaming && next() != kPeerAck) return false;
      at += size;
    }
    send(kPeerEot);
    if (nextOf(std::string(1, static_cast<char>(kPeerAck))) < 0) return false;
    if (nextOf(streaming ? "G" : "C") < 0) return false;
    send(peerBlock(0, std::string(128, '\0'), true));
    return next() == kPeerAck;
  }

  // XMODEM receiver: NAK, then blocks until EOT. The received data with the
  // fill of the last block.
  bool xmodemReceive(std::string& got) {
    if (!waitFor(kStartText)) return false;
    send(kPeerNak);
    binaryAtStart = sim_.binary();
    uint8_t expected = 1;
    for (;;) {
      int b = next();
      if (b == kPeerEot) {
        send(kPeerAck);
        return true;
      }
      if (b != kPeerSoh) return false;
      std::string block = readRest(b, 128 + 3);
      if (block.size() != 131 || static_cast<uint8_t>(block[0]) != expected) return false;
      std::string data = block.substr(2, 128);
      if (static_cast<uint8_t>(block[130]) != peerSum(data)) return false;
      got += data;
      ++expected;
      send(kPeerAck);
    }
  }

  // YMODEM or YMODEM-g receiver: the request, the header, the data blocks
  // (acknowledged one by one with 'C', never with 'G'), then the EOT. Name,
  // length and data (with fill) as received.
  bool ymodemReceive(uint8_t start, std::string& name, uint32_t& length, std::string& got,
                     bool cancelInData = false) {
    if (!waitFor(kStartText)) return false;
    send(start);
    binaryAtStart = sim_.binary();
    if (next() != kPeerSoh) return false;
    std::string header = readRest(kPeerSoh, 128 + 4);
    if (header.size() != 132 || header[0] != 0) return false;
    std::string data = header.substr(2, 128);
    name = data.c_str();
    length = static_cast<uint32_t>(std::stoul(data.substr(name.size() + 1)));
    send(kPeerAck);
    send(start);
    uint8_t expected = 1;
    for (;;) {
      int b = next();
      if (b == kPeerEot) {
        send(kPeerAck);
        return true;
      }
      if (b != kPeerSoh && b != kPeerStx) return false;
      size_t size = b == kPeerStx ? 1024 : 128;
      std::string block = readRest(b, size + 4);
      if (block.size() != size + 4 || static_cast<uint8_t>(block[0]) != expected) return false;
      std::string part = block.substr(2, size);
      uint16_t crc = peerCrc(part);
      if (static_cast<uint8_t>(block[size + 2]) != (crc >> 8) ||
          static_cast<uint8_t>(block[size + 3]) != (crc & 0xFF))
        return false;
      got += part;
      ++expected;
      if (cancelInData) {
        send(std::string(2, static_cast<char>(kPeerCan)));
        return false;
      }
      if (start == 'C') send(kPeerAck);
    }
  }

  // Whether the line was in binary mode when the first protocol byte moved.
  bool binaryAtStart = false;

 private:
  static std::string octal(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%o", v);
    return text;
  }

  std::string readRest(int, size_t count) {
    std::string rest;
    while (rest.size() < count) {
      int b = next();
      if (b < 0) break;
      rest += static_cast<char>(b);
    }
    return rest;
  }

  SimPort& sim_;
  size_t start_;
  size_t cursor_;
};

}  // namespace velt::test
