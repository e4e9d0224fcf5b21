// How stored dates are shown and used in file names. Every stamp keeps the
// year as year - 1900 (2026 is 126); screens and names show only its last two
// digits, so 2026 reads "26" and 1999 "99" while the stored bytes stay as
// they are.
#pragma once

#include <cstdint>
#include <string>

namespace velt {

// The two digits shown for a stored year byte (year - 1900).
inline int shownYear(uint8_t storedYear) { return storedYear % 100; }

// "yy/mm/dd" for a date's year - 1900, month and day bytes.
std::string slashDate(const uint8_t date[3]);

// "yy年m月d日" for the same three bytes.
std::string kanjiDate(const uint8_t date[3]);

// "yymmdd" followed by extension (".TXT", ".LOG"): the file name of a day.
std::string dayFileName(const uint8_t date[3], const char* extension);

// The one-character weekday name for 0 = Sunday; "?" for a damaged byte.
const char* weekdayName(uint8_t weekday);

}  // namespace velt
