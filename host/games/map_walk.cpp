// The map walk's loop on the caller's line: keys move the marker or switch
// the drawing mode, and the window is drawn again after every key.
#include <string>

#include "host/core/channel.h"
#include "host/games/map_walk.h"
#include "host/menus/menu_dispatch.h"
#include "host/terminal/channel_io.h"

namespace velt {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr char kCursorOn[] = "\r\n\x1b[>5l";

void send(const std::string& bytes) {
  putBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

MapKey moveBy(MapWalkState& state, int dx, int dy) {
  int x = state.column + dx;
  int y = state.row + dy;
  if (!tileWalkable(mapTile(x, y))) return MapKey::Blocked;
  state.column = static_cast<uint8_t>(x);
  state.row = static_cast<uint8_t>(y);
  return MapKey::Done;
}

}  // namespace

MapKey mapWalkKey(MapWalkState& state, int key) {
  switch (key) {
    case '8': return moveBy(state, 0, -1);
    case '2': return moveBy(state, 0, 1);
    case '4': return moveBy(state, -1, 0);
    case '6': return moveBy(state, 1, 0);
    case '1': state.mode |= kMapColour; break;
    case '3': state.mode &= static_cast<uint8_t>(~kMapColour); break;
    case ',': state.mode |= kMapGraphic; break;
    case '.': state.mode &= static_cast<uint8_t>(~kMapGraphic); break;
    case '9': return MapKey::Leave;
    default: break;
  }
  return MapKey::Done;
}

int mapWalk(const MenuEntry&) {
  MapWalkState state;
  send(mapWalkScreen());
  send(drawMapWindow(state));
  while (awaitKey()) {
    int key = readKey();
    if (key < 0) continue;
    MapKey result = mapWalkKey(state, key);
    if (result == MapKey::Leave) break;
    if (result == MapKey::Blocked) putByte(kBell);
    send(drawMapWindow(state));
  }
  // Whether the caller left or the line was cut, the cursor comes back on.
  putString(kCursorOn);
  return 0;
}

void installMapWalk() { registerKind(kKindMapWalk, &mapWalk); }

}  // namespace velt
