// The utility's view of the console: bytes out through the console device,
// keys in one at a time without echo. Everything the editors draw and read
// goes through one Screen, so a test can run any screen on a BufferConsole
// with the keys queued in advance and look at the bytes written.
//
// The screens are drawn for 80 x 25 and drawn once. A Screen that can ask
// the terminal's size keeps an image of what it wrote: on a terminal
// smaller than 80 x 24 it shows only a note asking for a larger one (keys
// typed meanwhile are not acted on, since nobody can see what they do), and
// once the size is right again, or after any change of size, it draws the
// whole screen again as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "hostcfg/screen_image.h"

namespace velt::hostcfg {

// Escape sequences of the PC-98 console the screens use.
inline constexpr const char* kClearScreen = "\x1b[2J";
inline constexpr const char* kEraseLine = "\x1b[K";
inline constexpr const char* kInsertLine = "\x1b[L";
inline constexpr const char* kDeleteLine = "\x1b[M";
inline constexpr const char* kHighlight = "\x1b[33;7m";
inline constexpr const char* kTitleColour = "\x1b[32;7m";
inline constexpr const char* kRed = "\x1b[31m";
inline constexpr const char* kPlain = "\x1b[m";
inline constexpr const char* kHideCursor = "\x1b[>5h";
inline constexpr const char* kShowCursor = "\x1b[>5l";

// Key codes as the PC-98 console delivers them.
constexpr int kKeyEnter = 0x0D;
constexpr int kKeyEsc = 0x1B;
constexpr int kKeyBackspace = 0x08;  // also cursor left
constexpr int kKeyLeft = 0x08;
constexpr int kKeyRight = 0x0C;
constexpr int kKeyUp = 0x0B;
constexpr int kKeyDown = 0x0A;
constexpr int kKeyBell = 0x07;

class Screen {
 public:
  // waitForKey waits a while for a key (a fraction of a second at most,
  // returning at once when one comes) and returns false when no key will
  // ever come (the input has ended). Without one, an empty key queue counts
  // as the end of the input, which is what tests want.
  using WaitForKey = std::function<bool()>;
  // Gives the terminal's columns and rows; false when there is no terminal
  // to ask (then no size is enforced).
  using SizeProbe = std::function<bool(int& columns, int& rows)>;
  explicit Screen(WaitForKey waitForKey = {}, SizeProbe sizeProbe = {});

  // The smallest terminal the screens fit on (row 25 is never used).
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 24;

  void putChar(uint8_t byte);
  void putText(std::string_view text);
  void gotoXY(int column, int row);
  void printAt(int column, int row, std::string_view text);
  void bell() { putChar(kKeyBell); }
  void showCursor() { putText(kShowCursor); }
  void hideCursor() { putText(kHideCursor); }

  // The next key. Once the input has ended every read gives ESC, so each
  // screen backs out to its caller and the utility can end; inputEnded()
  // then tells the main menu not to wait for an answer that cannot come.
  int readKey();
  bool inputEnded() const { return ended_; }

  const ScreenImage& image() const { return image_; }

 private:
  void fitTerminal();
  void showTooSmall();

  WaitForKey waitForKey_;
  SizeProbe sizeProbe_;
  ScreenImage image_;
  int columns_ = 0;  // the terminal's size when last asked (0: not yet)
  int rows_ = 0;
  bool tooSmall_ = false;
  bool ended_ = false;
};

}  // namespace velt::hostcfg
