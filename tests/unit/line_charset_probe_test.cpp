// The character set probe of auto lines: which answer means which set,
// answers cut into pieces, keys typed around the answer, and no answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line_charset_probe.h"

namespace velt::platform {
namespace {

struct ProbeCase {
  const char* label;
  std::vector<std::string> pieces;  // what the caller sends, piece by piece
  LineCharset fallback;
  LineCharset expected;
  std::string typed;                // the bytes that are not the answer, in order
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.label; }

class CharsetProbeCases : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(CharsetProbeCases, AnswerDecidesAndTypedKeysAreKept) {
  const ProbeCase& c = GetParam();
  CharsetProbe probe;
  probe.start(1000);
  std::string typed;
  bool answered = false;
  for (const std::string& piece : c.pieces) {
    EXPECT_FALSE(answered) << "nothing is fed after the answer";
    answered = probe.feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), typed);
  }
  EXPECT_EQ(probe.finish(c.fallback, typed), c.expected);
  EXPECT_EQ(typed, c.typed);
  EXPECT_FALSE(probe.waiting());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CharsetProbeCases,
    ::testing::Values(
        ProbeCase{"Utf8Column2", {"\x1b[1;2R"}, LineCharset::Sjis, LineCharset::Utf8, ""},
        ProbeCase{"SjisColumn3", {"\x1b[24;3R"}, LineCharset::Utf8, LineCharset::Sjis, ""},
        ProbeCase{"OtherColumnIsFallback", {"\x1b[1;5R"}, LineCharset::Sjis, LineCharset::Sjis, ""},
        ProbeCase{"OtherColumnIsFallbackUtf8", {"\x1b[1;9R"}, LineCharset::Utf8, LineCharset::Utf8, ""},
        ProbeCase{"InPieces", {"\x1b", "[", "12", ";", "3", "R"}, LineCharset::Utf8, LineCharset::Sjis, ""},
        ProbeCase{"TypedAroundIt", {"ab\x1b[1;2Rcd"}, LineCharset::Sjis, LineCharset::Utf8, "abcd"},
        ProbeCase{"FunctionKeyFirst", {"\x1b[A", "\x1b[3;3R"}, LineCharset::Utf8, LineCharset::Sjis, "\x1b[A"},
        ProbeCase{"NoAnswer", {"hello\r"}, LineCharset::Sjis, LineCharset::Sjis, "hello\r"},
        ProbeCase{"CutOffAnswerStaysHeld", {"\x1b[1;"}, LineCharset::Utf8, LineCharset::Utf8, ""},
        ProbeCase{"TooLongNumber", {"\x1b[123456;2R"}, LineCharset::Sjis, LineCharset::Sjis, "\x1b[123456;2R"},
        ProbeCase{"Silence", {}, LineCharset::Utf8, LineCharset::Utf8, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CharsetProbe, WaitsAboutOneSecond) {
  CharsetProbe probe;
  EXPECT_FALSE(probe.expired(0));  // not started
  probe.start(5000);
  EXPECT_TRUE(probe.waiting());
  EXPECT_FALSE(probe.expired(5000 + kCharsetProbeWaitMs - 1));
  EXPECT_TRUE(probe.expired(5000 + kCharsetProbeWaitMs));
  std::string typed;
  EXPECT_EQ(probe.finish(LineCharset::Sjis, typed), LineCharset::Sjis);
  EXPECT_FALSE(probe.expired(1000000));
}

// After a wait without an answer, one answer that comes late is dropped;
// everything else the caller sends passes, in order, and an answer after
// that first one is typing like any other bytes.
TEST(CharsetProbe, LateAnswerIsDroppedOnce) {
  struct Case {
    std::vector<std::string> pieces;
    std::string passed;
  };
  const Case cases[] = {
      {{"\x1b[1;3R", "TARO\r"}, "TARO\r"},
      {{"ab\x1b[", "24;2", "Rcd"}, "abcd"},
      {{"\x1b[A", "\x1b[1;2R", "\x1b[1;2R"}, "\x1b[A\x1b[1;2R"},
      {{"x\x1b[1;3Ry\x1b[1;3R"}, "xy\x1b[1;3R"},
  };
  for (const Case& c : cases) {
    CharsetProbe probe;
    probe.start(1000);
    std::string typed;
    EXPECT_TRUE(probe.expired(1000 + kCharsetProbeWaitMs));
    EXPECT_EQ(probe.finish(LineCharset::Sjis, typed), LineCharset::Sjis);
    EXPECT_TRUE(probe.watchingLate());
    for (const std::string& piece : c.pieces)
      probe.feedLate(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), typed);
    EXPECT_EQ(typed, c.passed) << c.passed;
    EXPECT_FALSE(probe.watchingLate());
    EXPECT_EQ(probe.column(), 0) << "a late answer decides nothing";
  }
}

// An answer the deadline cut in two is no typing: neither its first part
// nor its rest, nor the first part alone when the rest never comes. What
// breaks it off is typing.
TEST(CharsetProbe, AnswerCutAtTheDeadlineIsNoTyping) {
  struct Case {
    std::vector<std::string> late;  // after the deadline
    bool endsLate;                  // then the late watch runs out
    std::string passed;
  };
  const Case cases[] = {
      {{"3R", "TARO\r"}, false, "TARO\r"},
      {{"3", "R", "x"}, false, "x"},
      {{"TARO\r"}, false, "TARO\r"},
      {{"\x1b[A"}, false, "\x1b[A"},
      {{}, true, ""},
      {{"3"}, true, ""},
  };
  for (const Case& c : cases) {
    CharsetProbe probe;
    probe.start(0);
    std::string typed;
    probe.feed(reinterpret_cast<const uint8_t*>("\x1b[1;"), 4, typed);
    EXPECT_EQ(probe.finish(LineCharset::Sjis, typed), LineCharset::Sjis);
    EXPECT_EQ(typed, "");
    for (const std::string& piece : c.late)
      probe.feedLate(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), typed);
    if (c.endsLate) probe.endLate(typed);
    EXPECT_EQ(typed, c.passed) << c.passed;
    EXPECT_EQ(probe.column(), 0);
  }
}

// An answer that came in time leaves nothing to watch for; a late one that
// never comes is given up, and bytes held for it pass on then.
TEST(CharsetProbe, LateWatchEndsInTime) {
  CharsetProbe answered;
  answered.start(0);
  std::string typed;
  answered.feed(reinterpret_cast<const uint8_t*>("\x1b[1;2R"), 6, typed);
  answered.finish(LineCharset::Sjis, typed);
  EXPECT_FALSE(answered.watchingLate());

  CharsetProbe silent;
  silent.start(0);
  silent.finish(LineCharset::Utf8, typed);
  silent.feedLate(reinterpret_cast<const uint8_t*>("\x1b[1"), 3, typed);
  EXPECT_EQ(typed, "");
  EXPECT_FALSE(silent.lateExpired(kCharsetProbeWaitMs + kCharsetProbeLateMs - 1));
  EXPECT_TRUE(silent.lateExpired(kCharsetProbeWaitMs + kCharsetProbeLateMs));
  silent.endLate(typed);
  EXPECT_EQ(typed, "\x1b[1");
  EXPECT_FALSE(silent.watchingLate());
}

// The probe's own bytes: é in UTF-8 is two half-width katakana in
// Shift-JIS, so the two decodings leave the cursor in different columns.
TEST(CharsetProbe, ProbeIsOneCharacterInUtf8AndTwoInShiftJis) {
  std::string_view r = CharsetProbe::kRequest;
  ASSERT_EQ(r.substr(0, 1), "\r");
  ASSERT_EQ(r.substr(r.size() - 4), "\x1b[6n");
  std::string_view probe = r.substr(1, r.size() - 5);
  ASSERT_EQ(probe.size(), 2u);
  for (char c : probe) {
    auto b = static_cast<uint8_t>(c);
    EXPECT_TRUE(b >= 0xA1 && b <= 0xDF) << "half-width katakana in Shift-JIS";
  }
  EXPECT_EQ(static_cast<uint8_t>(probe[0]) & 0xE0, 0xC0) << "a two-byte UTF-8 lead";
  EXPECT_EQ(static_cast<uint8_t>(probe[1]) & 0xC0, 0x80) << "a UTF-8 continuation";
}

}  // namespace
}  // namespace velt::platform
