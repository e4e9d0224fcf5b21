/*
 * Formats the three stored date bytes for display and for file names, with the year cut to two
 * digits by shownYear. Bytes 126, 3, 5 give "26/03/05", "26年3月5日" and, with ".LOG", "260305.LOG".
 */
#include "shared/date_text.h"

#include <cstdio>

namespace velt {

std::string slashDate(const uint8_t date[3]) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", shownYear(date[0]), date[1], date[2]);
  return text;
}

std::string kanjiDate(const uint8_t date[3]) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d年%d月%d日", shownYear(date[0]), date[1], date[2]);
  return text;
}

std::string dayFileName(const uint8_t date[3], const char* extension) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%02d%s", shownYear(date[0]), date[1], date[2], extension);
  return text;
}

const char* weekdayName(uint8_t weekday) {
  static const char* const kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};
  return weekday < 7 ? kWeekdays[weekday] : "?";
}

}  // namespace velt
