// The map of the map walk, its tiles and the drawing of the window.
#include <cstdio>
#include <string_view>

#include "host/games/map_walk.h"

namespace velt {

namespace {

// One ASCII digit per cell. Rows 11-13 are a wall of rock that keeps the
// marker above them, so rows 14-31 are never reached nor shown; they are
// rock as well.
constexpr std::string_view kMapRows[kMapSize] = {
    "00000000000000000000000000000000", "00444444000044444400000000000000",
    "04844445665555555550000000000000", "04355555000444444450000000000001",
    "04444400000077744450000000000011", "00444000000007444454000000000441",
    "00044000000000444454440000044441", "00001000000000444454444494444441",
    "00000000000004444455555555555551", "00000000000044444454444444444411",
    "00000000004444444454444444441111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
    "11111111111111111111111111111111", "11111111111111111111111111111111",
};

// Two bytes per tile, in tile order (tile 5 is two spaces).
constexpr char kGlyphs[] = "海岩門街・  ＝森城村";
static_assert(sizeof kGlyphs == 2 * kMapTiles + 1, "one full-width glyph per tile");

constexpr int kColours[kMapTiles] = {36, 33, 33, 37, 32, 33, 33, 32, 37, 37};

constexpr char kMarker[] = "◆";
constexpr uint8_t kGraphicLead = 0xEB;
constexpr uint8_t kGraphicMarker = 0xA9;
constexpr uint8_t kGraphicTileBase = 0x9F;

}  // namespace

int mapTile(int column, int row) {
  if (column < 0 || column >= kMapSize || row < 0 || row >= kMapSize) return 0;
  char cell = kMapRows[row][static_cast<size_t>(column)];
  return cell - '0';
}

bool tileWalkable(int tile) { return tile >= 2; }

int tileColour(int tile) { return tile >= 0 && tile < kMapTiles ? kColours[tile] : kColours[0]; }

int windowOrigin(int v) {
  if (v < 3) return 0;
  if (v < kMapSize - 3) return v - 3;
  return kMapSize - kMapWindow;
}

std::string drawMapWindow(const MapWalkState& state) {
  const bool colour = state.mode & kMapColour;
  const bool graphic = state.mode & kMapGraphic;
  const int left = windowOrigin(state.column);
  const int top = windowOrigin(state.row);
  std::string out = "\x1b[1;1H\r\n";  // the window starts on screen line 2
  int lastColour = -1;                 // none sent yet
  for (int y = top; y < top + kMapWindow; ++y) {
    for (int x = left; x < left + kMapWindow; ++x) {
      if (x == state.column && y == state.row) {
        if (colour) out += "\x1b[m";
        if (graphic) {
          out += static_cast<char>(kGraphicLead);
          out += static_cast<char>(kGraphicMarker);
        } else {
          out += kMarker;
        }
        lastColour = -1;  // the marker was drawn in the plain colour
        continue;
      }
      int tile = mapTile(x, y);
      if (colour && tileColour(tile) != lastColour) {
        lastColour = tileColour(tile);
        char sequence[12];
        std::snprintf(sequence, sizeof sequence, "\x1b[%dm", lastColour);
        out += sequence;
      }
      if (graphic) {
        out += static_cast<char>(kGraphicLead);
        out += static_cast<char>(kGraphicTileBase + tile);
      } else {
        out.append(kGlyphs + 2 * tile, 2);
      }
    }
    out += "\r\n";
  }
  if (colour) out += "\x1b[m";
  return out;
}

std::string mapWalkScreen() {
  return "\x1b[2J\x1b[>5h\x1b[1;1H--------------  9:で終了 1:ｶﾗｰ 3:ﾓﾉ ,:拡張GRAP .:標準TEX"
         "\r\n\n\n\n\n\n\n\n--------------";
}

}  // namespace velt
