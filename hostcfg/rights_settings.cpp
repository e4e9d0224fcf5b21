/*
 * Edits which operations a level may perform on each board. rightsSettings picks the level, and
 * rightsGrid unpacks that level's words into a grid of flags, changes only the grid while keys
 * come in, and packs it back on Enter. Because the stored row is untouched until then, ESC needs
 * no undo. Rows of the grid are bits and columns are boards, in the table as on the screen.
 */
#include "hostcfg/rights_settings.h"

#include <array>
#include <cstdio>
#include <string>

#include "hostcfg/screen_toolkit.h"
#include "shared/fixed_string.h"

namespace velt::hostcfg {

namespace {

constexpr int kGridRows = 6;  // rights bits 0-5
constexpr int kGridTopRow = 6;
constexpr int kGridColumn = 15;  // the opening bracket; board 1 is one further
constexpr int kBoardLineRow = 5;
constexpr uint16_t kStoredHighBits = 0xFF00;

const char* const kRowLabels[kGridRows] = {"Read", "Write", "Upload", "Del(本人)", "Del(他人)", "Ret Mail"};

using Grid = std::array<std::array<bool, kBoardCount>, kGridRows>;

// Bit r of a board's word becomes row r: a low byte of 0x05 sets rows 0 and 2 and leaves the other
// four false.
Grid gridOf(const RightsRow& row) {
  Grid grid{};
  for (int b = 0; b < kBoardCount; ++b)
    for (int r = 0; r < kGridRows; ++r) grid[r][b] = (row.boardRights[b] >> r) & 1;
  return grid;
}

void storeGrid(const Grid& grid, RightsRow& row) {
  for (int b = 0; b < kBoardCount; ++b) {
    // Each word is built anew, not merged with the old one, so bits 6 and 7 always end up 0. Rows
    // 0 and 1 set give 0xFF03.
    uint16_t word = kStoredHighBits;
    for (int r = 0; r < kGridRows; ++r)
      if (grid[r][b]) word = static_cast<uint16_t>(word | (1u << r));
    row.boardRights[b] = word;
  }
}

void drawGrid(Screen& screen, const Grid& grid) {
  drawScreen(screen, "　使用権限設定(1:可能/0:不可)");
  for (int r = 0; r < kGridRows; ++r) {
    screen.printAt(1, kGridTopRow + r, kRowLabels[r]);
    std::string cells = "[";
    for (int b = 0; b < kBoardCount; ++b) cells += grid[r][b] ? '1' : '0';
    cells += ']';
    screen.printAt(kGridColumn, kGridTopRow + r, cells);
  }
}

void drawBoardLine(Screen& screen, const ConfigData& data, int board) {
  // Erases to the end of the line first, so a shorter name leaves nothing of a longer one behind.
  screen.printAt(1, kBoardLineRow, "ボード名:\x1b[K");
  const BoardEntry& b = data.boards[static_cast<size_t>(board)];
  char text[80];
  if (b.exists())
    std::snprintf(text, sizeof text, "<%03d> %s", board + 1, fixedString(b.boardName).c_str());
  else
    std::snprintf(text, sizeof text, "<%03d>未定義", board + 1);
  screen.putText(text);
}

void placeCursor(Screen& screen, int row, int board) {
  screen.gotoXY(kGridColumn + 1 + board, kGridTopRow + row);
}

}  // namespace

void rightsGrid(Screen& screen, ConfigData& data, int level) {
  if (level < 0 || level >= kRightsLevels) return;
  RightsRow& stored = data.rights.rows[level];
  Grid grid = gridOf(stored);
  drawGrid(screen, grid);
  screen.showCursor();
  int row = 0;
  int board = 0;
  for (;;) {
    drawBoardLine(screen, data, board);
    // Has to follow drawBoardLine, which leaves the cursor behind the board name.
    placeCursor(screen, row, board);
    int key = screen.readKey();
    if (key == kKeyEnter) {
      storeGrid(grid, stored);
      break;
    }
    if (key == kKeyEsc) break;
    if (key == '0' || key == '1') {
      grid[row][board] = key == '1';
      // Only this cell is redrawn; it lands in the right place because the cursor already stands
      // on it.
      screen.putChar(static_cast<uint8_t>(key));
      // Typing moves one board on and wraps to board 0 in the same row, so a whole row can be
      // typed in one go.
      board = (board + 1) % kBoardCount;
    } else if (key == kKeyRight) {
      board = (board + 1) % kBoardCount;
    } else if (key == kKeyLeft) {
      // kBoardCount is added first because -1 % kBoardCount would be -1 in C++; from board 0 this
      // gives the last board.
      board = (board + kBoardCount - 1) % kBoardCount;
    } else if (key == kKeyDown) {
      if (row < kGridRows - 1) ++row;
    } else if (key == kKeyUp) {
      if (row > 0) --row;
    }
  }
  screen.hideCursor();
}

void rightsSettings(Screen& screen, ConfigData& data) {
  int item = 0;
  for (;;) {
    drawScreen(screen, "　レベルを入力");
    drawItem(screen, 0, "設定終了");
    for (int level = 0; level < kRightsLevels; ++level) {
      char text[16];
      std::snprintf(text, sizeof text, "レベル %d", level);
      drawItem(screen, level + 1, text);
    }
    item = selectItem(screen, kRightsLevels, item);
    if (item == 0) return;
    // Item 1 is level 0. The item is kept, so the list returns to the level just edited.
    rightsGrid(screen, data, item - 1);
  }
}

}  // namespace velt::hostcfg
