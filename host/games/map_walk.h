// The map walk (menu kind 71): the caller walks a marker over a fixed 32 x 32
// tile map and sees a 7 x 7 window around it, in monochrome or colour, drawn
// with full-width text characters or the terminal's extended graphic
// characters. Nothing is stored and no other caller sees it.
#pragma once

#include <cstdint>
#include <string>

#include "shared/menu_entry.h"

namespace velt {

constexpr int kMapSize = 32;     // columns and rows
constexpr int kMapWindow = 7;    // cells shown per axis
constexpr int kMapTiles = 10;    // tile numbers 0-9

// Mode bits of a visit.
constexpr uint8_t kMapColour = 0x01;
constexpr uint8_t kMapGraphic = 0x02;

// One visit: where the marker stands and how the window is drawn.
struct MapWalkState {
  uint8_t column = 3;
  uint8_t row = 3;
  uint8_t mode = 0;
};

// The tile number of a cell; a cell outside the map counts as sea (0).
int mapTile(int column, int row);
// Tiles 2 and above can be walked on.
bool tileWalkable(int tile);
// The ESC colour number of a tile (0-9).
int tileColour(int tile);
// The first map cell the window shows on one axis for a marker at v.
int windowOrigin(int v);

// The bytes that draw the window for the state, from the cursor home.
std::string drawMapWindow(const MapWalkState& state);
// The bytes sent on entry: clear screen, cursor off, help line, frame.
std::string mapWalkScreen();

// What one key did.
enum class MapKey { Done, Blocked, Leave };
// Applies one key to the state: a move that would end on a cell that cannot
// be walked on is Blocked and leaves the marker; "9" is Leave.
MapKey mapWalkKey(MapWalkState& state, int key);

// Menu kind 71 on the own channel: runs until the caller presses "9" or the
// call ends. Returns 0.
int mapWalk(const MenuEntry& entry);

// Registers menu kind 71.
void installMapWalk();

}  // namespace velt
