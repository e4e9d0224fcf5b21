// Turns the byte stream written for a PC-98 console (Shift-JIS text and the
// PC-98 console driver's escape sequences) into what a UTF-8 ANSI/VT100
// terminal shows the same way. Used by the operator's console and by line
// backends for callers whose terminals speak UTF-8.
//
// Escape sequences, which may be split across writes like the text:
//
//   written            sent                 why
//   ESC [>5h / ESC [>5l  ESC [?25l / ESC [?25h  cursor off / on
//   ESC [>1h / ESC [>1l  (dropped)            function-key line off / on
//   ESC [>n h/l other  (dropped)            other PC-98 screen modes
//   ESC [2J            ESC [2J ESC [H       the PC-98 homes the cursor too
//   ESC *              ESC [2J ESC [H       clear screen and home
//   ESC = r c          ESC [r;cH            position, row/column + 0x20
//   ESC ( x, ESC ) x   (dropped)            character-set selection (kanji /
//                                           graphic mode) has no meaning here;
//                                           likewise ESC + any of 0x20-0x2F + x
//   ESC [ ... m        ESC [ ... m          trailing empty parameters left
//                                           out ("7;m" is reverse, not
//                                           reverse-then-reset)
//   ESC [r;cH, ESC [K, ESC [L, ESC [M, ESC [nA/B/C/D, ESC [s/u, ESC [?...
//                      unchanged
//
// A sequence that breaks off (a control byte, a non-ASCII byte or a second
// ESC in its middle, or one far too long) is dropped and the byte that broke
// it is read as text; escape sequences take no columns, so nothing shifts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sjis.h"

namespace velt::platform {

class Pc98OutputTranslator {
 public:
  explicit Pc98OutputTranslator(AmbiguousWidth width = AmbiguousWidth::Narrow);

  void feed(uint8_t byte, std::string& out);
  void feed(const uint8_t* bytes, size_t count, std::string& out);
  // Ends the stream: a dangling lead byte becomes '?', a cut escape sequence
  // is dropped.
  void finish(std::string& out);
  // True while the PC-98 side has the cursor off.
  bool cursorHidden() const { return cursorHidden_; }

 private:
  enum class State { Text, Escape, Csi, CharsetSelect, PositionRow, PositionColumn };
  void csi(uint8_t final, std::string& out);
  void privateMode(bool set, std::string& out);
  void sgr(std::string& out);

  SjisToUtf8 text_;
  State state_ = State::Text;
  std::string params_;  // bytes between "ESC [" and the final byte
  uint8_t row_ = 0;
  bool cursorHidden_ = false;
};

// Whole-string helper.
std::string pc98ToUtf8(const std::string& bytes, AmbiguousWidth width = AmbiguousWidth::Narrow);

}  // namespace velt::platform
