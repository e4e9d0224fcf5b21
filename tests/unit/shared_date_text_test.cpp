/*
 * Checks date text built from three-byte dates: the slash form and the file name pad month and day
 * to two digits, while the kanji form leaves them unpadded.
 */
#include "shared/date_text.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

// Stored years are year - 1900; every shown form uses the last two digits.
TEST(SharedDateText, YearsShowTheirLastTwoDigits) {
  struct Case {
    uint8_t date[3];
    const char* slash;
    const char* kanji;
    const char* dayText;
  };
  const Case cases[] = {
      {{126, 12, 20}, "26/12/20", "26年12月20日", "261220.TXT"},
      {{99, 12, 31}, "99/12/31", "99年12月31日", "991231.TXT"},
      {{100, 1, 1}, "00/01/01", "00年1月1日", "000101.TXT"},
      {{96, 3, 5}, "96/03/05", "96年3月5日", "960305.TXT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slashDate(c.date), c.slash);
    EXPECT_EQ(kanjiDate(c.date), c.kanji);
    EXPECT_EQ(dayFileName(c.date, ".TXT"), c.dayText);
  }
}

TEST(SharedDateText, WeekdayNames) {
  EXPECT_STREQ(weekdayName(0), "日");
  EXPECT_STREQ(weekdayName(6), "土");
  // Indexes 0 to 6 name a day; 7, the first one past them, gives a question mark.
  EXPECT_STREQ(weekdayName(7), "?");
}

}  // namespace
}  // namespace velt
