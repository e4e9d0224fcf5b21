// Turns the bytes a terminal sends for keys into the key codes the PC-98
// console delivers, so that the host and the utility see the same keys on
// any terminal:
//
//   terminal sends                       key code
//   ESC [A, ESC OA (cursor up)           0x0B
//   ESC [B, ESC OB (cursor down)         0x0A
//   ESC [C, ESC OC (cursor right)        0x0C
//   ESC [D, ESC OD (cursor left)         0x08
//   (the same with modifiers, e.g. ESC [1;5A)
//   0x7F (Backspace), 0x08 (Ctrl-H)      0x08
//   ESC [3~ (Delete)                     0x08
//   0x0D, 0x0A, CR LF, CR NUL, ESC OM    0x0D (one Enter each)
//   ESC Op ... ESC Oy, ESC Ol/m/n/j/k/o  "0"-"9", ",", "-", ".", "*", "+",
//   (the keypad in application mode)     "/" as typed on the keypad
//   ESC and nothing more for a moment    0x1B
//   ESC followed by another key          0x1B, then that key
//   UTF-8 text (when the terminal        its Shift-JIS bytes, one key each
//   speaks UTF-8)
//   every other key sequence (function   nothing: swallowed whole, so no
//   keys, Home, End, Insert, Page Up/    stray "[15~" reaches the program
//   Down, Shift-Tab, terminal reports,
//   paste brackets, the Linux console's
//   F1-F5 "ESC [[A".."ESC [[E", mouse
//   reports "ESC [M" and three bytes)
//   any other byte (Ctrl-C, TAB, text)   itself
//
// The host's screens need only Enter, ESC, BS and the four cursor keys
// besides text keys; cursor left and right double as page up and down in
// the utility's long lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sjis.h"

namespace velt::platform {

class Pc98KeyDecoder {
 public:
  // utf8Input: the terminal types UTF-8 (otherwise bytes of 0x80 and above
  // pass unchanged, as from a Shift-JIS terminal).
  explicit Pc98KeyDecoder(bool utf8Input = true);

  // Decodes the bytes of one read and appends the key codes. A sequence cut
  // by the end of the read waits for the next read (or flushPending); so
  // does an ESC at the end of a read, since a terminal on a slow link or a
  // serial line sends a cursor key's bytes in more than one piece.
  void feed(const uint8_t* bytes, size_t count, std::string& keys);
  // True while part of a key sequence or of a UTF-8 character waits.
  bool pending() const;
  // Gives up on the waiting part, once nothing more came for a moment: an
  // ESC alone was the ESC key; a longer sequence whose end never came is
  // dropped (a person cannot type "ESC [" within one read, so it is the
  // front of a key sequence whose rest was lost).
  void flushPending(std::string& keys);

 private:
  // CsiLinux: "ESC [[" and its one final byte; Mouse: the three bytes of
  // an "ESC [M" mouse report, counted in skip_.
  enum class State { Ground, Escape, Csi, CsiLinux, Mouse, Ss3 };
  void ground(uint8_t byte, std::string& keys);
  void csi(uint8_t byte, std::string& keys);
  void csiFinal(uint8_t final, std::string& keys);
  void ss3(uint8_t byte, std::string& keys);
  void ss3Final(uint8_t final, std::string& keys);

  bool utf8Input_;
  Utf8ToSjis utf8_;
  State state_ = State::Ground;
  std::string params_;
  int skip_ = 0;
  bool afterCr_ = false;
};

// Whole-string helper: the key codes for raw terminal bytes read at once.
std::string pc98Keys(const std::string& raw, bool utf8Input = true);

}  // namespace velt::platform
