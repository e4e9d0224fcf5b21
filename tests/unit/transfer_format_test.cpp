// Check values, block layout, the YMODEM header and file-name safety.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/transfer/crc16.h"
#include "host/transfer/file_name.h"
#include "host/transfer/transfer_block.h"
#include "host/transfer/ymodem_header.h"
#include "transfer_test_support.h"

namespace velt {
namespace {

using testing::Bytes;

// Checks the byte formats of a file transfer without a line or a peer: check values, then blocks
// that carry them, then the header block and the names read from it. Results are compared with
// fixed values and with what the test support builds (bitwiseCrc16, makeBlock, headerData); the
// fixed CRC values also pin down the helper itself. Tables of cases drive much of it, with the
// case's input printed on a failure. The tests share no state, so they can run in any order.
Bytes textBytes(const char* s) { return Bytes(s, s + std::strlen(s)); }

TEST(TransferCrc, TableStartsAsTheStandardOneAndMatchesBitwiseCrc) {
  const auto& table = crc16Table();
  EXPECT_EQ(table[0], 0x0000);
  EXPECT_EQ(table[1], 0x1021);
  EXPECT_EQ(table[2], 0x2042);
  EXPECT_EQ(table[3], 0x3063);
  EXPECT_EQ(table[255], 0x1EF0);
  for (unsigned i = 0; i < 256; ++i) {
    // Starting from 0, the CRC of the single byte i is table[i].
    uint8_t probe = static_cast<uint8_t>(i);
    EXPECT_EQ(table[i], testing::bitwiseCrc16(&probe, 1)) << i;
  }
}

TEST(TransferCrc, KnownValues) {
  struct Case {
    const char* text;
    uint16_t crc;
  };
  // The empty text pins the start value: with no bytes to take in, the CRC stays 0. Both routines
  // are held to the same constants, so they cannot agree on a wrong result here.
  const Case cases[] = {{"", 0x0000}, {"123456789", 0x31C3}, {"A", 0x58E5}};
  for (const Case& c : cases) {
    Bytes b = textBytes(c.text);
    EXPECT_EQ(crc16(b.data(), b.size()), c.crc) << c.text;
    EXPECT_EQ(testing::bitwiseCrc16(b.data(), b.size()), c.crc) << c.text;
  }
}

TEST(TransferCrc, TableCrcEqualsBitwiseCrcOnVariedData) {
  // Every length up to a few runs of eight bytes, and the block sizes.
  std::vector<size_t> lengths = {127u, 128u, 1024u, 1029u};
  for (size_t n = 1; n <= 33; ++n) lengths.push_back(n);
  for (size_t n : lengths) {
    // The length is also the seed, so the lengths do not all check a prefix of one and the same
    // pattern.
    Bytes data = testing::patternBytes(n, static_cast<uint8_t>(n));
    EXPECT_EQ(crc16(data.data(), data.size()), testing::bitwiseCrc16(data.data(), data.size())) << n;
  }
  // Continuing over two pieces gives the CRC of the whole, wherever the cut.
  Bytes data = testing::patternBytes(300);
  for (size_t cut : {1u, 7u, 100u, 203u}) {
    uint16_t part = crc16(data.data(), cut);
    // The third argument is the CRC so far. For the cut at 7, the CRC of bytes 0 to 6 is carried
    // into the remaining 293.
    EXPECT_EQ(crc16(data.data() + cut, 300 - cut, part), crc16(data.data(), 300)) << cut;
  }
}

TEST(TransferCrc, ChecksumIsTheSumModulo256) {
  Bytes data(128, 0xFF);
  // 128 * 255 is 32640, or 0x7F80, so the low byte 0x80 is expected.
  EXPECT_EQ(checksum8(data.data(), data.size()), static_cast<uint8_t>(128 * 0xFF));
  Bytes small = {1, 2, 3, 250};
  // 1 + 2 + 3 + 250 is exactly 256, which wraps to 0.
  EXPECT_EQ(checksum8(small.data(), small.size()), 0);
}

TEST(TransferBlock, LayoutsAndSizes) {
  struct Case {
    size_t data;
    int mode;
    size_t length;
  };
  // Three bytes precede the data and the check follows: 3 + 128 + 1 = 132 with a checksum, 3 + 128
  // + 2 = 133 and 3 + 1024 + 2 = 1029 with a CRC.
  const Case cases[] = {{128, kModeChecksum, 132}, {128, kModeCrc, 133}, {1024, kModeCrc, 1029}};
  for (const Case& c : cases) {
    Bytes data = testing::patternBytes(c.data, 9);
    uint8_t out[kBlockBufferSize] = {};
    size_t length = buildBlock(out, 0x7F, data.data(), c.data, c.mode);
    // Must stop the test on a mismatch, since the length is used below as the range to copy out of
    // the buffer.
    ASSERT_EQ(length, c.length);
    Bytes expected = testing::makeBlock(0x7F, data, c.mode == kModeCrc);
    EXPECT_EQ(Bytes(out, out + length), expected) << c.length;
    // The third byte is the complement of the block number: 0xFF - 0x7F = 0x80.
    EXPECT_EQ(out[2], 0x80);
  }
}

TEST(TransferBlock, ClassifyGoodRepeatedAndBad) {
  Bytes data = testing::patternBytes(128, 3);
  struct Case {
    uint8_t number;
    uint8_t expected;
    bool crc;
    bool corrupt;
    BlockVerdict verdict;
  };
  // Repeated means exactly one behind the expected number, counted modulo 256: 255 is the one
  // before 0. A block ahead (6 for 5) or two behind (3 for 5) is Bad. The check value outranks the
  // number, so a damaged block 4 is Bad and not Repeated.
  const Case cases[] = {
      {5, 5, true, false, BlockVerdict::Good},        {4, 5, true, false, BlockVerdict::Repeated},
      {6, 5, true, false, BlockVerdict::Bad},         {5, 5, true, true, BlockVerdict::Bad},
      {4, 5, true, true, BlockVerdict::Bad},          {0, 1, true, false, BlockVerdict::Repeated},
      {255, 0, true, false, BlockVerdict::Repeated},  {0, 0, false, false, BlockVerdict::Good},
      {1, 1, false, true, BlockVerdict::Bad},         {3, 5, false, false, BlockVerdict::Bad},
  };
  for (const Case& c : cases) {
    Bytes block = testing::makeBlock(c.number, data, c.crc);
    // Offset 50 lies in the data, which starts at 3. The check value was made before the flip and
    // no longer matches.
    if (c.corrupt) block[50] ^= 0x01;
    EXPECT_EQ(classifyBlock(block.data(), c.expected, c.crc ? kModeCrc : kModeChecksum), c.verdict)
        << int(c.number) << " vs " << int(c.expected);
  }
}

TEST(TransferBlock, ComplementByteIsNotChecked) {
  Bytes block = testing::makeBlock(1, testing::patternBytes(128), true);
  // For block 1 this byte would be 0xFE. The CRC is left as built, so the Good verdict also shows
  // that the CRC does not cover it.
  block[2] = 0x00;
  EXPECT_EQ(classifyBlock(block.data(), 1, kModeCrc), BlockVerdict::Good);
}

TEST(TransferBlock, ChecksumModeRefusesLongBlocks) {
  Bytes data = testing::patternBytes(1024);
  Bytes block = testing::makeBlock(1, data, false);
  EXPECT_EQ(classifyBlock(block.data(), 1, kModeChecksum), BlockVerdict::Bad);
}

TEST(TransferBlock, WrongCrcByteOrderIsBad) {
  Bytes data = testing::patternBytes(128);
  Bytes block = testing::makeBlock(1, data, true);
  std::swap(block[131], block[132]);
  // With two equal CRC bytes the swap would change nothing and the verdict below would prove
  // nothing.
  ASSERT_NE(block[131], block[132]);
  EXPECT_EQ(classifyBlock(block.data(), 1, kModeCrc), BlockVerdict::Bad);
}

// ---- header ----

TEST(TransferHeader, BuildsNameLengthAndOctalTime) {
  TransferFileInfo info;
  std::strcpy(info.fileName, "DATA.LZH");
  info.fileLength = 300;
  info.fileTime = 0x12345678;
  uint8_t data[128];
  // The fill makes any byte that buildHeaderData leaves unwritten show up in the comparison.
  std::memset(data, 0xEE, sizeof data);
  buildHeaderData(info, data);
  // The length is written in decimal, the time in octal: 0x12345678 is 2215053170 in base eight.
  Bytes expected = testing::headerData("DATA.LZH", "300 2215053170");
  EXPECT_EQ(Bytes(data, data + 128), expected);
}

TEST(TransferHeader, NameFieldWithoutTerminatorStopsAtTwelve) {
  TransferFileInfo info;
  std::memset(info.fileName, 'A', sizeof info.fileName);  // no terminator at all
  info.fileLength = 1;
  uint8_t data[128];
  buildHeaderData(info, data);
  // The time was never set, so the 0 in the text relies on the default of TransferFileInfo.
  EXPECT_EQ(Bytes(data, data + 128), testing::headerData("AAAAAAAAAAAA", "1 0"));
}

TEST(TransferHeader, EmptyHeaderIsAllZero) {
  uint8_t data[128];
  std::memset(data, 0xEE, sizeof data);
  buildEndOfBatchData(data);
  EXPECT_EQ(Bytes(data, data + 128), Bytes(128, 0));
  EXPECT_FALSE(headerHasName(data));
}

TEST(TransferHeader, ParsesFields) {
  struct Case {
    std::string name;
    std::string text;
    const char* fileName;
    uint32_t length;
    uint32_t time;
  };
  // Length and time are read independently: "abc 17" gives no length but still the time 017, which
  // is 15. A length too large for 32 bits stops at 0xFFFFFFFF instead of wrapping.
  const Case cases[] = {
      {"DATA.LZH", "300 2215053170", "DATA.LZH", 300, 0x12345678},
      {"a.txt", "1000 17 0 0 1 1000", "a.txt", 1000, 017},   // lrzsz adds mode and more
      {"NOTIME.BIN", "42", "NOTIME.BIN", 42, 0},            // no space: no time
      {"NOTHING", "", "NOTHING", kUnknownLength, 0},  // the length is optional
      {"WORDS", "abc 17", "WORDS", kUnknownLength, 017},
      {"EMPTY", "0 17", "EMPTY", 0, 017},
      {"NINE", "5 19", "NINE", 5, 1 * 8 + 9},               // 8 and 9 count as themselves
      {"SPACEY", "7  12", "SPACEY", 7, 0},                  // digits must follow the space
      {"HUGE", "99999999999 1", "HUGE", 0xFFFFFFFFu, 1},
      {"LONGFILENAME.TXT", "3 1", "LONGFILENAME", 3, 1},    // first 12 characters
      {"../../etc/passwd", "9 1", "passwd", 9, 1},
      {"C:\\DOS\\CMD.COM", "9 1", "CMD.COM", 9, 1},
  };
  for (const Case& c : cases) {
    TransferFileInfo info;
    ASSERT_TRUE(parseHeaderData(testing::headerData(c.name, c.text).data(), info)) << c.name;
    EXPECT_STREQ(info.fileName, c.fileName) << c.name;
    EXPECT_EQ(info.fileLength, c.length) << c.name;
    EXPECT_EQ(info.fileTime, c.time) << c.name;
  }
}

TEST(TransferHeader, EmptyNameEndsTheBatchAndTakesNothing) {
  TransferFileInfo info;
  // Marker values, to show that a refused header leaves the caller's info as it was.
  std::strcpy(info.fileName, "KEEP");
  info.fileLength = 77;
  Bytes data(128, 0);
  data[1] = '5';  // text behind an empty name is not looked at
  EXPECT_FALSE(parseHeaderData(data.data(), info));
  EXPECT_STREQ(info.fileName, "KEEP");
  EXPECT_EQ(info.fileLength, 77u);
}

TEST(TransferHeader, NameFillingTheWholeBlockReadsNothingBeyond) {
  // 128 name bytes with no zero: the parse must stay inside the block.
  Bytes data(128, 'x');
  TransferFileInfo info;
  // A name without a terminator is still accepted and cut to twelve characters. No room is left
  // for the text, hence the unknown length and the zero time.
  ASSERT_TRUE(parseHeaderData(data.data(), info));
  EXPECT_STREQ(info.fileName, "xxxxxxxxxxxx");
  EXPECT_EQ(info.fileLength, kUnknownLength);
  EXPECT_EQ(info.fileTime, 0u);
}

// ---- names ----

TEST(TransferNames, ValidNameRefusesUnsafeNames) {
  struct Case {
    const char* name;
    bool valid;
  };
  // The limit is twelve bytes in total: ABCDEFGH.TXT just fits, ABCDEFGHI.TXT has 13. It is not
  // eight before the dot, as VERYLONGFILE must also pass validName in the next test.
  const Case cases[] = {
      {"DATA.LZH", true},        {"a", true},         {"ABCDEFGH.TXT", true},  {"ABCDEFGHI.TXT", false},
      {"", false},               {"a/b", false},      {"a\\b", false},         {"C:X.TXT", false},
      {"..", false},             {".", false},        {"a..b", false},         {"..\\X", false},
      {"A\tB", false},           {"A\x7F", false},    {".profile", false},     {"漢字.TXT", true},
      // 表 is 0x95 0x5C in Shift-JIS: to the file services that is a '\\'.
      {"表.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(transfer::validName(c.name), c.valid) << c.name;
  EXPECT_FALSE(transfer::validName(nullptr));
}

TEST(TransferNames, SafeBaseNameReducesToAValidName) {
  struct Case {
    const char* raw;
    const char* safe;
  };
  // Only what follows the last separator counts, and a colon is one too. If nothing usable is
  // left, the result is NONAME, never an empty name. Control bytes are dropped singly, so the
  // printable "[2J" after the escape byte stays.
  const Case cases[] = {
      {"DATA.LZH", "DATA.LZH"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"A:EVIL.COM", "EVIL.COM"},
      {"dir/", "NONAME"},
      {"..", "NONAME"},
      {"", "NONAME"},
      {"a..b", "a.b"},
      {"...hidden", "hidden"},
      {"bad\x01\x1b[2Jname", "bad[2Jname"},
      {"VERYLONGFILENAME.TXT", "VERYLONGFILE"},
  };
  for (const Case& c : cases) {
    char out[13];
    // Without this fill, a missing terminator could go unnoticed if the buffer happened to hold
    // zeros.
    std::memset(out, 'Z', sizeof out);
    transfer::safeBaseName(c.raw, std::strlen(c.raw), out);
    EXPECT_STREQ(out, c.safe) << c.raw;
    EXPECT_TRUE(transfer::validName(out)) << c.raw;
  }
}

TEST(TransferNames, SafeBaseNameKeepsDoubleByteCharactersWhole) {
  // Eleven single bytes and then a two-byte character: the pair does not
  // fit into the twelfth byte and is left out as a whole.
  std::string raw = "ABCDEFGHIJK\x8A\xBF";
  char out[13];
  transfer::safeBaseName(raw.data(), raw.size(), out);
  EXPECT_STREQ(out, "ABCDEFGHIJK");
  // A trail byte 0x5C is a '\\' to the file services: it separates.
  std::string sep = "\x95\x5CX.BIN";
  transfer::safeBaseName(sep.data(), sep.size(), out);
  EXPECT_STREQ(out, "X.BIN");
  // Ten single bytes and the first pair fill the twelve bytes exactly, so only the second pair is
  // dropped.
  std::string kanji = "ABCDEFGHIJ\x8A\xBF\x8E\x9A";  // two double-byte characters
  transfer::safeBaseName(kanji.data(), kanji.size(), out);
  EXPECT_STREQ(out, "ABCDEFGHIJ\x8A\xBF");
  // The raw field's width bounds the read even without a terminator.
  char unterminated[4] = {'A', 'B', 'C', 'D'};
  // The width given is one less than the array, so a D in the result would show a read past the
  // field.
  transfer::safeBaseName(unterminated, 3, out);
  EXPECT_STREQ(out, "ABC");
}

}  // namespace
}  // namespace velt
