#include "platform/pc98_box.h"

#include <array>

namespace velt::platform {

namespace {

// The PC-98 line-drawing row, Shift-JIS 0x86A2-0x86ED. The codes marked *
// are the ones the host's status screen draws; their shapes follow from the
// drawing itself (which code sits at a corner, where a column line meets the
// heading line, and so on). The row is laid out in groups: lines first, then
// each corner in four weights (light, horizontal arm heavy, vertical arm
// heavy, both heavy), then the four tees in eight weights and the crosses in
// sixteen; the unmarked codes are placed by that grouping.
//
//   code    char  shape
//   86A2    ─     light horizontal
//   86A3 *  ━     heavy horizontal (table borders)
//   86A4    │     light vertical
//   86A5 *  ┃     heavy vertical (outer sides)
//   86A6    ┄     light dashed horizontal
//   86A7 *  ─     light horizontal (line below the heading)
//   86A8 *  │     light vertical (between columns)
//   86A9    ┆     light dashed vertical
//   86AA    ┅     heavy dashed horizontal
//   86AB    ┇     heavy dashed vertical
//   86AC    ┈     light dotted horizontal
//   86AD    ┊     light dotted vertical
//   86AE-B1       top-left corners     ┌ ┍ ┎ ┏*
//   86B2-B5       top-right corners    ┐ ┑ ┒ ┓*
//   86B6-B9       bottom-left corners  └ ┕ ┖ ┗*
//   86BA-BD       bottom-right corners ┘ ┙ ┚ ┛*
//   86BE-C5       left tees            ├ ┝ ┞ ┟ ┡ ┢ ┣ ┠*
//   86C6-CD       right tees           ┤ ┥ ┦ ┧ ┩ ┪ ┫ ┨*
//   86CE-D5       top tees             ┬ ┭ ┮ ┯* ┰ ┱ ┲ ┳
//   86D6-DD       bottom tees          ┴ ┵ ┶ ┷* ┸ ┹ ┺ ┻
//   86DE-ED       crosses              ┽ ┾ ┿ ┼* ╀ ╁ ╂ ╃ ╄ ╅ ╆ ╇ ╈ ╉ ╊ ╋
constexpr uint16_t kFirstBoxCode = 0x86A2;
constexpr std::array<char32_t, 76> kBoxRow = {
    U'─', U'━', U'│', U'┃', U'┄', U'─', U'│', U'┆', U'┅', U'┇', U'┈', U'┊',  // 86A2-86AD
    U'┌', U'┍', U'┎', U'┏',                                                  // 86AE-86B1
    U'┐', U'┑', U'┒', U'┓',                                                  // 86B2-86B5
    U'└', U'┕', U'┖', U'┗',                                                  // 86B6-86B9
    U'┘', U'┙', U'┚', U'┛',                                                  // 86BA-86BD
    U'├', U'┝', U'┞', U'┟', U'┡', U'┢', U'┣', U'┠',                          // 86BE-86C5
    U'┤', U'┥', U'┦', U'┧', U'┩', U'┪', U'┫', U'┨',                          // 86C6-86CD
    U'┬', U'┭', U'┮', U'┯', U'┰', U'┱', U'┲', U'┳',                          // 86CE-86D5
    U'┴', U'┵', U'┶', U'┷', U'┸', U'┹', U'┺', U'┻',                          // 86D6-86DD
    U'┽', U'┾', U'┿', U'┼', U'╀', U'╁', U'╂', U'╃',                          // 86DE-86E5
    U'╄', U'╅', U'╆', U'╇', U'╈', U'╉', U'╊', U'╋',                          // 86E6-86ED
};

// Right arm of U+2500-U+254B, in code order ('-' none, 'l' light, 'h'
// heavy, 's' a dashed horizontal that continues as itself).
constexpr char kRightArms[] =
    "lh--" "ss--" "ss--"   // 2500-250B: lines, dashed lines
    "lhlh" "----"          // 250C-2513: ┌┍┎┏ ┐┑┒┓
    "lhlh" "----"          // 2514-251B: └┕┖┗ ┘┙┚┛
    "lhlllhhh"             // 251C-2523: ├┝┞┟┠┡┢┣
    "--------"             // 2524-252B: right tees
    "llhhllhh"             // 252C-2533: ┬┭┮┯┰┱┲┳
    "llhhllhh"             // 2534-253B: ┴┵┶┷┸┹┺┻
    "llhhllllhlhhhlhh";   // 253C-254B: ┼┽┾┿╀╁╂╃╄╅╆╇╈╉╊╋

static_assert(sizeof kRightArms - 1 == 0x254C - 0x2500);

}  // namespace

std::optional<char32_t> pc98BoxCharacter(uint16_t code) {
  if (code < kFirstBoxCode || code >= kFirstBoxCode + kBoxRow.size()) return std::nullopt;
  return kBoxRow[code - kFirstBoxCode];
}

RightArm boxRightArm(char32_t cp) {
  if (cp == 0x254C || cp == 0x254D || cp == 0x2550) return RightArm::Same;  // ╌ ╍ ═
  if (cp < 0x2500 || cp > 0x254B) return RightArm::None;
  switch (kRightArms[cp - 0x2500]) {
    case 'l':
    case 'L':
      return RightArm::Light;
    case 'h':
      return RightArm::Heavy;
    case 's':
      return RightArm::Same;
    default:
      return RightArm::None;
  }
}

char32_t boxContinuation(char32_t cp) {
  switch (boxRightArm(cp)) {
    case RightArm::Light:
      return U'─';
    case RightArm::Heavy:
      return U'━';
    case RightArm::Same:
      return cp;
    case RightArm::None:
      break;
  }
  return U' ';
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace velt::platform
