#include "shared/fixed_string.h"

#include <gtest/gtest.h>

#include "shared/sjis_text.h"

namespace velt {
namespace {

TEST(SharedFixedString, ReadStopsAtTheTerminatorOrTheWidth) {
  char withNul[10] = {'A', 'B', 'C', 0, 'X', 'Y', 0, 0, 0, 0};
  EXPECT_EQ(fixedString(withNul), "ABC");
  // A full field with no terminator: exactly its width, nothing beyond.
  struct {
    char field[4];
    char after[4];
  } s = {{'W', 'X', 'Y', 'Z'}, {'!', '!', '!', 0}};
  EXPECT_EQ(fixedString(s.field), "WXYZ");
  char empty[5] = {};
  EXPECT_EQ(fixedString(empty), "");
}

TEST(SharedFixedString, WriteTruncatesAndPadsWithNuls) {
  char field[8];
  std::fill(std::begin(field), std::end(field), 'q');
  setFixedString(field, "HI");
  EXPECT_EQ(std::string(field, 8), std::string("HI\0\0\0\0\0\0", 8));
  setFixedString(field, "ABCDEFGHIJK");
  EXPECT_EQ(std::string(field, 8), std::string("ABCDEFG\0", 8));
}

TEST(SharedFixedString, WriteNeverSplitsADoubleByteCharacter) {
  // "A" then two double-byte characters (0x83 0x41, 0x83 0x42): a 5-byte
  // field holds 4 bytes of text, which would cut the second one in half.
  char field[5];
  setFixedString(field, "A\x83\x41\x83\x42");
  EXPECT_EQ(std::string(field, 5), std::string("A\x83\x41\0\0", 5));
}

TEST(SharedSjisText, CaseFoldingIsAsciiOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"sysop", "SYSOP", true},
      {"Guest01", "gUEST01", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"", "", true},
      // The trail byte 0x41 ('A') of a double-byte character is not a letter.
      {"\x83\x41", "\x83\x61", false},
      {"\x83\x41x", "\x83\x41X", true},
      {"\xE9", "\xC9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(equalsIgnoreAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace velt
