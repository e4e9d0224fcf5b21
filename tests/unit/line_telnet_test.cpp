// The telnet codec on its own, and telnet lines with a raw loopback client
// that speaks telnet bytes.
#include "platform/line_telnet.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdio>
#include <random>

#include "line_test_support.h"

namespace velt::platform {
namespace {

using linetest::bytes;
using linetest::Client;
using linetest::contains;
using linetest::LineRig;

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34, COMPRESS2 = 86;

const std::string kOpening = bytes({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY});
const std::string kClientAgrees = bytes({IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY});

struct Codec {
  TelnetCodec codec;
  std::string wire;
  std::string feed(const std::string& in) {
    std::string data;
    wire.clear();
    codec.receive(reinterpret_cast<const uint8_t*>(in.data()), in.size(), data, wire);
    return data;
  }
  std::string send(const std::string& out) {
    std::string w;
    for (char c : out) codec.send(static_cast<uint8_t>(c), w);
    return w;
  }
};

TEST(TelnetCodec, OpensWithEchoSgaAndBinaryBothWays) {
  Codec t;
  std::string opening;
  t.codec.start(opening);
  EXPECT_EQ(opening, kOpening);
  EXPECT_EQ(t.feed(kClientAgrees), "");
  EXPECT_EQ(t.wire, "");  // nothing more to say: every offer was taken
  EXPECT_TRUE(t.codec.binaryToClient());
  EXPECT_TRUE(t.codec.binaryFromClient());
  EXPECT_FALSE(t.codec.failed());
}

TEST(TelnetCodec, RefusesWhatItDoesNotServe) {
  struct Case {
    std::string offer;
    std::string reply;
  };
  const Case cases[] = {
      {bytes({IAC, WILL, LINEMODE}), bytes({IAC, DONT, LINEMODE})},
      {bytes({IAC, WILL, NAWS}), bytes({IAC, DONT, NAWS})},
      {bytes({IAC, WILL, TTYPE}), bytes({IAC, DONT, TTYPE})},
      {bytes({IAC, DO, TTYPE}), bytes({IAC, WONT, TTYPE})},
      {bytes({IAC, DO, LINEMODE}), bytes({IAC, WONT, LINEMODE})},
      {bytes({IAC, WILL, ECHO_}), bytes({IAC, DONT, ECHO_})},  // the host echoes, not the client
  };
  for (const Case& k : cases) {
    Codec t;
    std::string opening;
    t.codec.start(opening);
    EXPECT_EQ(t.feed(k.offer + "a"), "a");
    EXPECT_EQ(t.wire, k.reply);
  }
}

TEST(TelnetCodec, DataFromTheClient) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {bytes({'a', IAC, IAC, 'b'}), bytes({'a', 0xFF, 'b'})},
      {bytes({'x', 0x0D, 0x00, 'y'}), "x\ry"},
      {bytes({'x', 0x0D, 0x0A, 'y'}), "x\ry"},
      {bytes({0x0D, 0x0D, 0x0A}), "\r\r"},
      {bytes({'a', 0x0A, 'b'}), "a\nb"},  // a bare LF is the client's business
      {bytes({IAC, 246, 'z'}), "z"},       // IAC AYT: no data
      {bytes({IAC, SB, TTYPE, 0, 'v', 't', IAC, SE, 'k'}), "k"},
      // Longer than libtelnet buffers: still no data, and what follows is.
      {bytes({IAC, SB, TTYPE, 0}) + std::string(20000, 'v') + bytes({IAC, IAC, 'w', IAC, SE, 'k'}), "k"},
  };
  for (const Case& k : cases) {
    Codec t;
    EXPECT_EQ(t.feed(k.in), k.out);
  }
  // CR at the end of one read, LF at the start of the next.
  Codec t;
  EXPECT_EQ(t.feed("ab\r"), "ab\r");
  EXPECT_EQ(t.feed("\ncd"), "cd");
}

TEST(TelnetCodec, RawModeKeepsCrLfFromABinaryClient) {
  Codec t;
  std::string opening;
  t.codec.start(opening);
  t.feed(kClientAgrees);
  t.codec.setRaw(true);
  EXPECT_EQ(t.feed(bytes({0x0D, 0x0A, 0x0D, 0x00, IAC, IAC})), bytes({0x0D, 0x0A, 0x0D, 0x00, 0xFF}));
  // A client in network-virtual-terminal mode sends a bare CR as CR NUL:
  // that is the wire format and is undone even in raw mode.
  Codec nvt;
  nvt.codec.setRaw(true);
  EXPECT_EQ(nvt.feed(bytes({0x0D, 0x00, 0x0D, 0x0A})), bytes({0x0D, 0x0D, 0x0A}));
}

TEST(TelnetCodec, DataToTheClient) {
  Codec t;
  // Before the client agrees to binary: network virtual terminal rules.
  EXPECT_EQ(t.send(bytes({'a', 0xFF, 'b'})), bytes({'a', 0xFF, 0xFF, 'b'}));
  EXPECT_EQ(t.send("x\ry\r\n"), bytes({'x', 0x0D, 0x00, 'y', 0x0D, 0x0A}));
  std::string opening;
  t.codec.start(opening);
  t.feed(kClientAgrees);
  EXPECT_EQ(t.send("x\ry"), "x\ry");
  EXPECT_EQ(t.send(bytes({0xFF, 0xFF})), bytes({0xFF, 0xFF, 0xFF, 0xFF}));
}

// A block handed to the codec at once gives the wire exactly what the same
// bytes one by one give, wherever the blocks are cut (a CR at the end of one
// block and its LF at the start of the next included), with and without
// binary mode.
TEST(TelnetCodec, BlockToTheClientMatchesByteByByte) {
  std::mt19937 random(14);
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "network virtual terminal");
    Codec one, block;
    if (binary) {
      std::string opening;
      for (Codec* c : {&one, &block}) {
        c->codec.start(opening);
        c->feed(kClientAgrees);
      }
    }
    const uint8_t alphabet[] = {'a', 0x0D, 0x0A, 0xFF, 0x00, 0x82};
    std::string all;
    std::string wire;
    for (int round = 0; round < 200; ++round) {
      std::string piece(random() % 9, '\0');
      for (char& c : piece) c = static_cast<char>(alphabet[random() % sizeof alphabet]);
      all += piece;
      block.codec.send(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), wire);
    }
    EXPECT_EQ(wire, one.send(all));
  }
}

TEST(TelnetCodec, CompressionNobodyOfferedFailsTheConnection) {
  Codec t;
  t.feed(bytes({IAC, SB, COMPRESS2, IAC, SE}) + std::string(100, 'x'));
  EXPECT_TRUE(t.codec.failed());
}

TEST(TelnetCodecFuzz, RandomBytesNeverCrashOrGrow) {
  std::mt19937 rng(777);
  const uint8_t special[] = {IAC, IAC, IAC, DO, DONT, WILL, WONT, SB, SE, 0, 1, 3, 24, 31, 34, 0x0D, 0x0A, 0};
  for (int round = 0; round < 300; ++round) {
    Codec t;
    std::string opening;
    t.codec.start(opening);
    size_t total = 0;
    for (int chunk = 0; chunk < 40 && !t.codec.failed(); ++chunk) {
      std::string in(rng() % 200, '\0');
      for (char& c : in) c = static_cast<char>(rng() % 3 == 0 ? special[rng() % sizeof special] : rng());
      std::string data = t.feed(in);
      EXPECT_LE(data.size(), in.size());
      EXPECT_LE(t.wire.size(), 3 * in.size() + 64);
      total += data.size();
      std::string out(rng() % 50, '\0');
      for (char& c : out) c = static_cast<char>(rng());
      EXPECT_LE(t.send(out).size(), 3 * out.size());
    }
    (void)total;
  }
}

// ---- over loopback ----

struct TelnetLine : ::testing::Test {
  LineRig rig;
  void SetUp() override {
    ASSERT_TRUE(rig.open(LineKind::Telnet, 0x0001, LineCharset::Sjis)) << rig.error;
    rig.openPort();
  }
  std::string hostUntil(const std::string& text) {
    std::string got;
    rig.hostReadUntil(got, [&](const std::string& g) { return contains(g, text); });
    return got;
  }
  // Connects and finishes the negotiation as a full client would.
  void handshake(Client& c) {
    ASSERT_TRUE(rig.clientUntil(c, [&] { return c.input.size() >= kOpening.size(); }));
    EXPECT_EQ(c.take(), kOpening);
    c.send(kClientAgrees);
    rig.pump(5);
  }
};

TEST_F(TelnetLine, NegotiatesOnceAndPassesFfBothWays) {
  Client c(rig.port());
  handshake(c);
  c.send(bytes({'a', IAC, IAC, 'b', 0x0D, 0x00, 'c', 0x0D, 0x0A}));
  EXPECT_EQ(hostUntil("c\r"), bytes({'a', 0xFF, 'b', 0x0D, 'c', 0x0D}));
  rig.hostWrite(bytes({0xFF, 'x', 0x0D, 'y'}));
  ASSERT_TRUE(rig.clientUntil(c, [&] { return c.input.size() >= 5; }));
  EXPECT_EQ(c.take(), bytes({0xFF, 0xFF, 'x', 0x0D, 'y'}));
  // Line mode is refused; the data around the request still arrives.
  c.send(bytes({'p', IAC, WILL, LINEMODE, 'q'}));
  EXPECT_EQ(hostUntil("q"), "pq");
  ASSERT_TRUE(rig.clientUntil(c, [&] { return c.input.size() >= 3; }));
  EXPECT_EQ(c.take(), bytes({IAC, DONT, LINEMODE}));
}

TEST_F(TelnetLine, EveryNewConnectionIsNegotiatedAfresh) {
  {
    Client c(rig.port());
    handshake(c);
  }
  ASSERT_TRUE(rig.hostFindsTheCallerGone());
  EXPECT_TRUE(rig.line->connectionClosed());
  rig.line->readyForCall();  // the host is done with the call
  Client c(rig.port());
  handshake(c);
  c.send("z");
  EXPECT_EQ(hostUntil("z"), "z");
}

TEST_F(TelnetLine, BinaryTransferOfFourMebibytes) {
  Client c(rig.port());
  handshake(c);
  rig.line->setBinary(true);
  std::string data(4u << 20, '\0');
  std::mt19937 rng(5);
  for (char& b : data) b = static_cast<char>(rng() % 4 == 0 ? 0xFF : rng());
  std::string got;
  got.reserve(data.size());
  bool afterFf = false;
  size_t badEscapes = 0;
  size_t sent = 0;
  timespec started{}, ended{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  for (int i = 0; i < 1000000 && got.size() < data.size(); ++i) {
    if (sent < data.size()) sent += rig.hostWrite(data.substr(sent, 65536));
    rig.reactor.poll(0);
    // Undo the doubling as the client goes.
    for (char b : c.take()) {
      if (afterFf) {
        afterFf = false;
        if (static_cast<uint8_t>(b) != 0xFF) ++badEscapes;
        continue;
      }
      got.push_back(b);
      afterFf = static_cast<uint8_t>(b) == 0xFF;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &ended);
  double seconds = static_cast<double>(ended.tv_sec - started.tv_sec) + (ended.tv_nsec - started.tv_nsec) / 1e9;
  std::printf("4 MiB through a telnet line in %.3f s (%.1f MiB/s)\n", seconds, 4 / seconds);
  EXPECT_EQ(badEscapes, 0u);
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
}

TEST_F(TelnetLine, RandomBytesFromTheClientNeitherCrashNorHang) {
  std::mt19937 rng(99);
  for (int round = 0; round < 20; ++round) {
    Client c(rig.port());
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
    for (int chunk = 0; chunk < 20; ++chunk) {
      std::string junk(rng() % 3000, '\0');
      for (char& b : junk) b = static_cast<char>(rng() % 4 == 0 ? 0xFF : rng());
      c.send(junk);
      rig.pump(2);
      rig.hostRead();
      rig.hostWrite("ok");
      c.take();
    }
    c.close();
    ASSERT_TRUE(rig.pumpUntil([&] { return !rig.carrier(); }));
    rig.line->readyForCall();  // the host is done; the next caller may come
  }
  // The line still serves a well-behaved caller.
  Client c(rig.port());
  handshake(c);
  c.send("fine");
  EXPECT_EQ(hostUntil("fine"), "fine");
}

}  // namespace
}  // namespace velt::platform
