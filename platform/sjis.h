// Streaming translation between the system's Shift-JIS (CP932 with the PC-98
// line-drawing row) and UTF-8, for terminals that speak UTF-8: the
// operator's console and callers' telnet sessions. Both translators keep
// their state between calls, so a character may be split across writes.
//
// Output keeps the PC-98 screen's columns: on the PC-98 every byte is one
// column (a two-byte character is two columns wide, a half-width katakana
// one), and the translated text takes the same number of columns on the
// terminal. A two-byte character whose Unicode form a terminal shows one
// column wide (box drawing, Greek, circled digits, most symbols) is followed
// by a second column: the line's continuation for a box character (so that
// borders still join), a space otherwise. A box character therefore stands
// in the first of its two columns: "┏━" at a top-left corner, "┓ " at a
// top-right one, "┃ " for a side, "┯━" where a column line leaves a border;
// every vertical line of a table falls in the first column of its cell on
// the left side, the right side and in between alike, so they all join. A byte that cannot be shown becomes
// one '?', so the text after it stays in its column. The map walk's graphic
// cells (0xEB 0x9F-0xA9, no Shift-JIS characters) become one wide character
// each (the table is in sjis.cpp).
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace velt::platform {

// How the target terminal shows East Asian "ambiguous" characters (box
// drawing, Greek, "○", ...): Narrow (one column, the usual setting, padded
// to two) or Wide (two columns, as a terminal set up for CJK text does).
enum class AmbiguousWidth { Narrow, Wide };

// True for characters that every terminal shows two columns wide (kanji,
// kana, full-width forms).
bool isWideCharacter(char32_t cp);

// An iconv conversion descriptor owned by one translator.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from);
  ~IconvHandle();
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  IconvHandle(IconvHandle&& other) noexcept;
  IconvHandle& operator=(IconvHandle&& other) noexcept;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts one whole character; returns the output length or -1.
  int convert(const char* in, size_t inLength, char* out, size_t outSize);

 private:
  iconv_t cd_;
};

// Shift-JIS text to UTF-8. Escape sequences are the caller's business (the
// PC-98 output translator handles them); here every byte is text or control.
class SjisToUtf8 {
 public:
  explicit SjisToUtf8(AmbiguousWidth width = AmbiguousWidth::Narrow);

  void feed(uint8_t byte, std::string& out);
  void feed(const uint8_t* bytes, size_t count, std::string& out);
  // Ends the text: a lead byte still waiting for its trail byte becomes '?'.
  void finish(std::string& out);
  bool pending() const { return lead_ != 0; }

 private:
  void pair(uint8_t lead, uint8_t trail, std::string& out);
  AmbiguousWidth width_;
  IconvHandle toUtf8_;
  uint8_t lead_ = 0;
};

// UTF-8 to Shift-JIS, for keys and caller input. Malformed sequences
// (overlong, surrogates, stray continuation bytes, cut short) and characters
// that have no Shift-JIS form are dropped.
class Utf8ToSjis {
 public:
  Utf8ToSjis();

  void feed(uint8_t byte, std::string& out);
  void feed(const uint8_t* bytes, size_t count, std::string& out);
  // Drops a sequence cut short.
  void reset() { need_ = 0; }
  bool pending() const { return need_ != 0; }

 private:
  void emit(char32_t cp, std::string& out);
  IconvHandle toSjis_;
  char32_t cp_ = 0;
  char32_t min_ = 0;
  int need_ = 0;
};

// Whole-string helpers (tests, one-shot conversions).
std::string sjisToUtf8(const std::string& sjis, AmbiguousWidth width = AmbiguousWidth::Narrow);
std::string utf8ToSjis(const std::string& utf8);

// Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC) and trail byte tests.
inline bool isSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool isSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace velt::platform
