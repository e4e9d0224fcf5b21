// The pieces every screen of the utility is built from: the title bar, the
// heading, numbered items with their values, and the one-key selector.
//
// Geometry of the 80 x 25 text screen (rows and columns from 1): title bar
// on row 1, heading on row 3, the selector line on row 5, item k on row
// 6 + k from column 7 with its value in brackets from column 40.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostcfg/screen.h"
#include "shared/notice.h"

namespace velt::hostcfg {

constexpr int kItemLabels = 18;  // "０"-"９", then "Ａ"-"Ｈ"
constexpr int kHeadingRow = 3;
constexpr int kSelectorRow = 5;
constexpr int kFirstItemRow = 6;
constexpr int kItemColumn = 7;
constexpr int kValueColumn = 40;
constexpr int kFieldColumn = 41;

// The version and the maker's notice shown in the title bar and when the
// utility ends.
inline constexpr const char* kVersion = velt::kUtilityVersion;
using velt::kMakerNotice;

inline int itemRow(int k) { return kFirstItemRow + k; }

// Item k's full-width label; an empty string outside 0-17.
std::string_view itemLabel(int k);

// Clears the screen and draws the title line in the title colour.
void drawTitleBar(Screen& screen);
// The title bar followed by a screen heading on row 3.
void drawScreen(Screen& screen, std::string_view heading);
void drawItem(Screen& screen, int k, std::string_view text);
void drawItemValue(Screen& screen, int k, std::string_view text, std::string_view value);

// The one-key selector over items 0 ... last, starting on item start: digits
// and the letters a-f pick items 0-15 (moving the highlight only), the cursor
// keys step, Enter returns the current item and ESC returns 0.
int selectItem(Screen& screen, int last, int start);

// textIfSet when any of the mask bits is set in word, else textIfClear.
std::string_view bitLabel(uint16_t word, uint16_t mask, std::string_view textIfClear, std::string_view textIfSet);
// Clears the mask bits when any of them is set, otherwise sets them all.
uint16_t toggleBits(uint16_t word, uint16_t mask);
// n as unsigned decimal text.
std::string numberText(unsigned n);
// A Shift-JIS lead byte as the console sees it: 0x81-0x9F or 0xE0-0xFF.
bool isLeadByte(uint8_t byte);

}  // namespace velt::hostcfg
