// The callers' character set: UTF-8 lines translate both ways, Shift-JIS
// lines and binary mode pass bytes untouched.
#include "platform/line_charset.h"

#include <gtest/gtest.h>

#include "line_test_support.h"

namespace velt::platform {
namespace {

using linetest::bytes;
using linetest::Client;
using linetest::contains;
using linetest::LineRig;

// 漢字 in Shift-JIS and in UTF-8, byte by byte.
const std::string kKanjiSjis = bytes({0x8A, 0xBF, 0x8E, 0x9A});
const std::string kKanjiUtf8 = bytes({0xE6, 0xBC, 0xA2, 0xE5, 0xAD, 0x97});

// Host to caller. Bytes go in singly, and a half character left at the end of one call stays held
// in cs for the next, so the order of calls on one cs matters.
std::string out(CallerCharset& cs, const std::string& in) {
  std::string o;
  for (char c : in) cs.output(static_cast<uint8_t>(c), o);
  return o;
}
// The other direction, caller to host, fed singly in the same way.
std::string in(CallerCharset& cs, const std::string& text) {
  std::string o;
  for (char c : text) cs.input(static_cast<uint8_t>(c), o);
  return o;
}

TEST(CallerCharset, Utf8LineTranslatesBothWays) {
  CallerCharset cs(LineCharset::Utf8);
  EXPECT_EQ(out(cs, "A" + kKanjiSjis + "\r\n"), "A" + kKanjiUtf8 + "\r\n");
  EXPECT_EQ(in(cs, "b" + kKanjiUtf8 + "\r"), "b" + kKanjiSjis + "\r");
  // A character split between two writes still comes out whole.
  EXPECT_EQ(out(cs, kKanjiSjis.substr(0, 1)), "");
  // BF completes the held 8A to the first kanji, then 8E 9A gives the second, so all six UTF-8
  // bytes come out of this call.
  EXPECT_EQ(out(cs, kKanjiSjis.substr(1)), kKanjiUtf8.substr(0, 3) + kKanjiUtf8.substr(3));
}

TEST(CallerCharset, InvalidUtf8IsDropped) {
  CallerCharset cs(LineCharset::Utf8);
  // 80 is a continuation without a lead, FF occurs nowhere in UTF-8, and C0 AF is an overlong form
  // of '/', which must not come through as a slash.
  EXPECT_EQ(in(cs, bytes({'a', 0x80, 'b', 0xFF, 'c', 0xC0, 0xAF, 'd'})), "abcd");
  // The 'e' breaks off a three-byte character: the two held bytes go, but the 'e' itself is kept.
  EXPECT_EQ(in(cs, bytes({0xE6, 0xBC, 'e'})), "e");  // cut short
}

TEST(CallerCharset, SjisLinePassesBytes) {
  CallerCharset cs(LineCharset::Sjis);
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(out(cs, all), all);
  EXPECT_EQ(in(cs, all), all);
}

TEST(CallerCharset, BinaryModePassesEverythingThenTextResumes) {
  CallerCharset cs(LineCharset::Utf8);
  std::string flushed;
  cs.setBinary(true, flushed);
  // No half character was held, so the switch adds nothing to the output.
  EXPECT_EQ(flushed, "");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(out(cs, all), all);
  EXPECT_EQ(in(cs, all), all);
  cs.setBinary(false, flushed);
  EXPECT_EQ(out(cs, kKanjiSjis), kKanjiUtf8);
  EXPECT_EQ(in(cs, kKanjiUtf8), kKanjiSjis);
}

TEST(CallerCharset, HalfCharacterBeforeBinaryIsEndedFirst) {
  CallerCharset cs(LineCharset::Utf8);
  EXPECT_EQ(out(cs, kKanjiSjis.substr(0, 1)), "");
  std::string flushed;
  cs.setBinary(true, flushed);
  // The held lead byte can no longer be completed, so a '?' stands for it ahead of the binary
  // data.
  EXPECT_EQ(flushed, "?");
  EXPECT_EQ(out(cs, bytes({0x8A})), bytes({0x8A}));
}

// Over a telnet line: a UTF-8 caller and the Shift-JIS host.
TEST(Utf8TelnetLine, TranslatesTextAndNotFiles) {
  LineRig rig;
  ASSERT_TRUE(rig.open(LineKind::Telnet, 0x0001, LineCharset::Utf8)) << rig.error;
  rig.openPort();
  Client c(rig.port());
  ASSERT_TRUE(rig.clientUntil(c, [&] { return c.input.size() >= 12; }));
  c.take();
  c.send(bytes({255, 253, 0, 255, 251, 0}));  // DO BINARY, WILL BINARY
  // Lets the line take in the answers before the host writes.
  rig.pump(5);

  rig.hostWrite(kKanjiSjis + "\r\n");
  ASSERT_TRUE(rig.clientUntil(c, [&] { return contains(c.input, "\r\n"); }));
  EXPECT_EQ(c.take(), kKanjiUtf8 + "\r\n");
  c.send(kKanjiUtf8 + bytes({0x80}) + "\r\n");
  std::string got;
  rig.hostReadUntil(got, [](const std::string& g) { return contains(g, "\r"); });
  // The stray 80 is dropped and CR LF reaches the host as CR alone.
  EXPECT_EQ(got, kKanjiSjis + "\r");

  // Telnet's BINARY option, agreed above, left the translation on; this call is what stops it.
  rig.line->setBinary(true);
  std::string file = bytes({0x8A, 0xBF, 0x0D, 0x0A, 0xFF, 0x00, 0x80});
  rig.hostWrite(file);
  // FF is telnet's escape byte and travels doubled, so the 7 file bytes arrive as 8.
  ASSERT_TRUE(rig.clientUntil(c, [&] { return c.input.size() >= file.size() + 1; }));
  EXPECT_EQ(c.take(), bytes({0x8A, 0xBF, 0x0D, 0x0A, 0xFF, 0xFF, 0x00, 0x80}));
  c.send(bytes({0xE6, 0x0D, 0x0A, 0xFF, 0xFF, 0x80}));
  got.clear();
  rig.hostReadUntil(got, [](const std::string& g) { return g.size() >= 5; });
  // FF FF shrinks to one FF, 6 bytes to 5, and the LF after CR now stays.
  EXPECT_EQ(got, bytes({0xE6, 0x0D, 0x0A, 0xFF, 0x80}));
  rig.line->setBinary(false);
  rig.hostWrite(kKanjiSjis);
  ASSERT_TRUE(rig.clientUntil(c, [&] { return c.input.size() >= kKanjiUtf8.size(); }));
  EXPECT_EQ(c.take(), kKanjiUtf8);
}

}  // namespace
}  // namespace velt::platform
