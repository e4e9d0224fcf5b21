// The map walk: the map and its tiles, the window's position and drawing in
// each mode, the keys, and whole visits on the line.
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/games/map_walk.h"
#include "host/menus/menu_dispatch.h"
#include "platform/pc98_output.h"
#include "tests/unit/support/terminal_fixture.h"

namespace velt {
namespace {

// The map's reachable part as the game defines it; rows 11-13 are rock.
const char* const kRows[14] = {
    "00000000000000000000000000000000", "00444444000044444400000000000000",
    "04844445665555555550000000000000", "04355555000444444450000000000001",
    "04444400000077744450000000000011", "00444000000007444454000000000441",
    "00044000000000444454440000044441", "00001000000000444454444494444441",
    "00000000000004444455555555555551", "00000000000044444454444444444411",
    "00000000004444444454444444441111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
};

int tileAt(int x, int y) { return kRows[y][x] - '0'; }

// The Shift-JIS bytes of each tile's glyph and of the marker.
const char* const kGlyphBytes[10] = {"\x8a\x43", "\x8a\xe2", "\x96\xe5", "\x8a\x58", "\x81\x45",
                                     "  ",       "\x81\x81", "\x90\x58", "\x8f\xe9", "\x91\xba"};
const std::string kMarkerBytes = "\x81\x9f";
const int kColourOf[10] = {36, 33, 33, 37, 32, 33, 33, 32, 37, 37};

// The monochrome window text, built cell by cell from the table above.
std::string plainWindow(int column, int row, int left, int top, bool graphic) {
  std::string out = "\x1b[1;1H\r\n";
  for (int y = top; y < top + 7; ++y) {
    for (int x = left; x < left + 7; ++x) {
      bool marker = x == column && y == row;
      if (graphic) {
        out += '\xeb';
        out += marker ? '\xa9' : static_cast<char>(0x9f + tileAt(x, y));
      } else {
        out += marker ? kMarkerBytes : std::string(kGlyphBytes[tileAt(x, y)]);
      }
    }
    out += "\r\n";
  }
  return out;
}

const std::string kScreen =
    "\x1b[2J\x1b[>5h\x1b[1;1H--------------  "
    "9:\x82\xc5\x8f\x49\x97\xb9 1:\xb6\xd7\xb0 3:\xd3\xc9 ,:\x8a\x67\x92\xa3GRAP .:\x95\x57\x8f\x80TEX"
    "\r\n\n\n\n\n\n\n\n--------------";
const std::string kCursorOn = "\r\n\x1b[>5l";

MapWalkState at(int column, int row, uint8_t mode = 0) {
  MapWalkState s;
  s.column = static_cast<uint8_t>(column);
  s.row = static_cast<uint8_t>(row);
  s.mode = mode;
  return s;
}

// ---- the map ----

TEST(MapWalkMap, CellsTilesAndWalkability) {
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(mapTile(x, y), tileAt(x, y)) << x << "," << y;
  for (int t = 0; t < 10; ++t) {
    EXPECT_EQ(tileWalkable(t), t >= 2) << t;
    EXPECT_EQ(tileColour(t), kColourOf[t]) << t;
  }
  // Outside the map is sea: never walkable, never read past the table.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 3}, {32, 3}, {3, -1}, {3, 32}, {1000, 1000}})
    EXPECT_EQ(mapTile(x, y), 0) << x << "," << y;
}

TEST(MapWalkMap, WindowOriginKeepsTheWindowInsideTheMap) {
  const std::pair<int, int> cases[] = {{0, 0}, {2, 0}, {3, 0}, {4, 1}, {10, 7}, {28, 25}, {29, 25}, {31, 25}};
  for (auto [v, origin] : cases) EXPECT_EQ(windowOrigin(v), origin) << v;
}

TEST(MapWalkMap, EveryReachableCellLiesAboveTheRockWall) {
  // A walk over every key from the start reaches only rows 0-10, and every
  // blocked move is one onto a cell that cannot be walked on.
  std::set<std::pair<int, int>> seen{{3, 3}};
  std::vector<std::pair<int, int>> todo{{3, 3}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    const std::pair<int, std::pair<int, int>> moves[] = {{'8', {0, -1}}, {'2', {0, 1}}, {'4', {-1, 0}}, {'6', {1, 0}}};
    for (const auto& [key, d] : moves) {
      MapWalkState s = at(x, y);
      MapKey r = mapWalkKey(s, key);
      int tx = x + d.first, ty = y + d.second;
      if (tileAt(tx, ty) >= 2) {
        ASSERT_EQ(r, MapKey::Done);
        ASSERT_EQ(std::make_pair(int{s.column}, int{s.row}), std::make_pair(tx, ty));
        if (seen.insert({tx, ty}).second) todo.push_back({tx, ty});
      } else {
        ASSERT_EQ(r, MapKey::Blocked);
        ASSERT_EQ(std::make_pair(int{s.column}, int{s.row}), std::make_pair(x, y));
      }
    }
  }
  for (auto [x, y] : seen) EXPECT_LE(y, 10);
  EXPECT_TRUE(seen.count({15, 10}));  // the southern shore can be reached
}

// ---- keys ----

TEST(MapWalkKeys, ModesAndOtherKeys) {
  struct Case {
    int key;
    uint8_t before, after;
  };
  const Case cases[] = {{'1', 0, kMapColour},   {'3', 3, kMapGraphic}, {',', 1, 3},
                        {'.', 3, kMapColour},   {'1', 1, 1},           {'x', 3, 3},
                        {'5', 0, 0},            {'\r', 2, 2}};
  for (const Case& c : cases) {
    MapWalkState s = at(3, 3, c.before);
    EXPECT_EQ(mapWalkKey(s, c.key), MapKey::Done) << c.key;
    EXPECT_EQ(s.mode, c.after) << c.key;
    EXPECT_EQ(s.column, 3);
    EXPECT_EQ(s.row, 3);
  }
  MapWalkState s;
  EXPECT_EQ(mapWalkKey(s, '9'), MapKey::Leave);
}

// ---- drawing ----

TEST(MapWalkDraw, MonochromeAndGraphicWindows) {
  struct Case {
    int column, row, left, top;
  };
  const Case cases[] = {{3, 3, 0, 0}, {1, 2, 0, 0}, {15, 10, 12, 7}, {30, 8, 25, 5}, {27, 10, 24, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.column << "," << c.row);
    EXPECT_EQ(drawMapWindow(at(c.column, c.row)), plainWindow(c.column, c.row, c.left, c.top, false));
    EXPECT_EQ(drawMapWindow(at(c.column, c.row, kMapGraphic)), plainWindow(c.column, c.row, c.left, c.top, true));
  }
}

// The graphic window on the console (and on a utf8 line, which uses the same
// translator): every cell one wide character, no "?" anywhere, each row 7
// glyphs of two columns.
TEST(MapWalkDraw, GraphicWindowIsReadableOnAUtf8Terminal) {
  platform::Pc98OutputTranslator console;
  std::string shown;
  std::string drawn = drawMapWindow(at(3, 3, kMapGraphic | kMapColour));
  console.feed(reinterpret_cast<const uint8_t*>(drawn.data()), drawn.size(), shown);
  console.finish(shown);
  EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
  // Row 3 of the start window: sea, field, town, walker, three roads; the
  // row before ends on a field (32), so the sea's colour is sent again.
  const char8_t* row3 = u8"\x1b[36m～\x1b[32m．\x1b[37m＃\x1b[m＠\x1b[33m　　　\r\n";
  EXPECT_NE(shown.find(reinterpret_cast<const char*>(row3)), std::string::npos) << shown;
  // Row 2: sea, field, castle, field, field, field, field.
  const char8_t* row2 = u8"\x1b[36m～\x1b[32m．\x1b[37m凸\x1b[32m．．．．\r\n";
  EXPECT_NE(shown.find(reinterpret_cast<const char*>(row2)), std::string::npos) << shown;
}

TEST(MapWalkDraw, MarkerAtRowTenShowsRowsSevenToThirteen) {
  std::string out = drawMapWindow(at(15, 10));
  // The last three window rows are the rock wall.
  std::string rock;
  for (int i = 0; i < 7; ++i) rock += kGlyphBytes[1];
  EXPECT_NE(out.find("\r\n" + rock + "\r\n" + rock + "\r\n" + rock + "\r\n"), std::string::npos);
  EXPECT_EQ(out, plainWindow(15, 10, 12, 7, false));
}

TEST(MapWalkDraw, ColourIsSentOnlyWhenItChanges) {
  std::string out = drawMapWindow(at(3, 3, kMapColour));
  // Row 3 of the start window: sea, dot, town, marker, three plains. The row
  // before ends on a dot (32), so the sea's colour is sent again.
  std::string row3 = std::string("\x1b[36m\x8a\x43\x1b[32m\x81\x45\x1b[37m\x8a\x58\x1b[m\x81\x9f\x1b[33m") +
                     "      \r\n";
  EXPECT_NE(out.find(row3), std::string::npos);
  EXPECT_EQ(out.substr(0, 9), "\x1b[1;1H\r\n\x1b"); // the first cell's colour comes first
  EXPECT_EQ(out.substr(out.size() - 3), "\x1b[m");
  // Counted independently: one colour sequence per change along the
  // drawing order, the marker counting as a change back to none.
  int changes = 0, last = -1;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      if (x == 3 && y == 3) {
        last = -1;
        continue;
      }
      if (kColourOf[tileAt(x, y)] != last) ++changes;
      last = kColourOf[tileAt(x, y)];
    }
  size_t sequences = 0;
  for (size_t p = out.find("\x1b[3"); p != std::string::npos; p = out.find("\x1b[3", p + 1)) ++sequences;
  EXPECT_EQ(sequences, static_cast<size_t>(changes));
  // Colour and graphic characters together.
  std::string both = drawMapWindow(at(3, 3, kMapColour | kMapGraphic));
  EXPECT_NE(both.find("\x1b[36m\xeb\x9f\x1b[32m\xeb\xa3\x1b[37m\xeb\xa2\x1b[m\xeb\xa9\x1b[33m\xeb\xa4\xeb\xa4\xeb\xa4\r\n"),
            std::string::npos);
}

// ---- whole visits ----

class MapWalk : public test::TerminalFixture {
 protected:
  std::string visit(std::string_view typed) {
    sim.clearLogs();
    sim.queueInput(typed);
    return runOnChannel1([] { mapWalk(MenuEntry{}); });
  }
};

TEST_F(MapWalk, UpFromTheStartThenLeave) {
  std::string out = visit("89");
  EXPECT_EQ(out, kScreen + plainWindow(3, 3, 0, 0, false) + plainWindow(3, 2, 0, 0, false) + kCursorOn);
}

TEST_F(MapWalk, WalkingIntoTheSeaRingsTheBell) {
  std::string out = visit("4449");
  EXPECT_EQ(out, kScreen + plainWindow(3, 3, 0, 0, false) + plainWindow(2, 3, 0, 0, false) +
                     plainWindow(1, 3, 0, 0, false) + "\x07" + plainWindow(1, 3, 0, 0, false) + kCursorOn);
}

TEST_F(MapWalk, EveryKeyRedrawsAndModesApply) {
  std::string out = visit(",x.9");
  EXPECT_EQ(out, kScreen + plainWindow(3, 3, 0, 0, false) + plainWindow(3, 3, 0, 0, true) +
                     plainWindow(3, 3, 0, 0, true) + plainWindow(3, 3, 0, 0, false) + kCursorOn);
  std::string coloured = visit("139");
  EXPECT_EQ(coloured, kScreen + plainWindow(3, 3, 0, 0, false) + drawMapWindow(at(3, 3, kMapColour)) +
                          plainWindow(3, 3, 0, 0, false) + kCursorOn);
}

TEST_F(MapWalk, ALostLineEndsTheVisit) {
  sim.clearLogs();
  startOnChannel1([] { mapWalk(MenuEntry{}); });
  passTicks(20);
  EXPECT_FALSE(finished);
  channels[1].endFlags = 0x0001;
  ASSERT_TRUE(finish());
  std::string out = output();
  EXPECT_EQ(out.substr(0, kScreen.size()), kScreen);
  EXPECT_EQ(out.substr(out.size() - kCursorOn.size()), kCursorOn);
  channels[1].endFlags = 0;
}

// A key wakes the walk at once: the window is redrawn within the tick the
// key was typed in, not at the next poll.
TEST_F(MapWalk, KeyWakesTheWalkAtOnce) {
  sim.clearLogs();
  startOnChannel1([] { mapWalk(MenuEntry{}); });
  EXPECT_EQ(ticksToAnswer("8"), 0);
  sim.queueInput("9");
  ASSERT_TRUE(finish());
  EXPECT_EQ(output(), kScreen + plainWindow(3, 3, 0, 0, false) + plainWindow(3, 2, 0, 0, false) + kCursorOn);
}

TEST_F(MapWalk, InstallRegistersKind71) {
  unregisterKind(kKindMapWalk);
  installMapWalk();
  EXPECT_EQ(kindHandler(kKindMapWalk), &mapWalk);
  unregisterKind(kKindMapWalk);
}

}  // namespace
}  // namespace velt
