// What the utility's 80 x 25 screen shows, kept from the bytes the screens
// write, so that the whole screen can be drawn again after the terminal was
// too small or changed its size (the screens themselves draw only once).
//
// It understands exactly what the utility writes: Shift-JIS text (a double-
// byte character fills two columns), CR, LF, BS, the bell, and the escape
// sequences of screen.h (clear, cursor position, erase to the end of the
// line, insert and delete line, colours, cursor on and off).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velt::hostcfg {

class ScreenImage {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  ScreenImage();

  void feed(std::string_view bytes);
  // The bytes that clear the terminal and draw the screen as it stands,
  // cursor position, colour and cursor visibility included, on a terminal
  // of `rows` rows (a row it does not have is left out, not drawn over the
  // last one).
  std::string redraw(int rows = kRows) const;

  // The text of one row (1-25), trailing blanks removed; for tests.
  std::string rowText(int row) const;

 private:
  enum class Half : uint8_t { Single, Lead, Trail };
  struct Cell {
    uint8_t byte = ' ';
    uint8_t colour = 0;  // index into colours_; 0 is plain
    Half half = Half::Single;
  };
  using Row = std::array<Cell, kColumns>;

  void put(uint8_t byte);
  void putDouble(uint8_t lead, uint8_t trail);
  void place(int column, uint8_t byte, Half half);
  void lineFeed();
  void escape(char final);
  void clearAll();
  void eraseToEnd();
  uint8_t colourIndex(const std::string& params);

  std::vector<Row> rows_;
  std::vector<std::string> colours_;  // SGR parameters; [0] = "" (plain)
  int row_ = 0;     // 0-based
  int column_ = 0;  // 0-based
  uint8_t colour_ = 0;
  bool cursorShown_ = true;
  // Parser state: a lead byte waiting for its trail, an escape sequence.
  int lead_ = -1;
  int escState_ = 0;  // 0 none, 1 after ESC, 2 inside CSI
  std::string params_;
};

}  // namespace velt::hostcfg
