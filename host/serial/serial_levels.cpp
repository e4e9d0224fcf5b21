// Interrupt levels: which level a port uses, and hooking a level's handler
// entry and unmasking it in the interrupt controllers' mask images.
#include <array>

#include "host/serial/serial_state.h"

namespace velt {
namespace {

struct LevelMasks {
  uint8_t master;  // bit in the master controller's mask
  uint8_t slave;   // bit in the slave controller's mask, 0 when on the master
};

// Levels 3-6 sit on the slave controller, cascaded through master bit 0x80.
constexpr std::array<LevelMasks, kLevels> kLevelMasks{{
    {0x08, 0x00},  // 0: IRQ 3
    {0x20, 0x00},  // 1: IRQ 5
    {0x40, 0x00},  // 2: IRQ 6
    {0x80, 0x02},  // 3: IRQ 9
    {0x80, 0x04},  // 4: IRQ 10
    {0x80, 0x10},  // 5: IRQ 12
    {0x80, 0x20},  // 6: IRQ 13
    {0x10, 0x00},  // 7: IRQ 4, built-in port
}};

// The board wires the even port's setting to the levels in another order.
constexpr std::array<int, 7> kEvenPortLevel{0, 4, 5, 6, 1, 2, 3};

bool extensionPortUsesLevel(int level) {
  const SerialDriver& d = serialDriver();
  for (int p = 1; p < kSerialPorts; ++p) {
    if (d.ports[p].level == level) return true;
  }
  return false;
}

}  // namespace

int extensionLevel(int port, uint8_t setting, uint8_t selectMask) {
  int v = setting & selectMask & 0x07;
  // Setting 7 has no level on either port of the board: refuse the port
  // rather than guess one (odd ports would otherwise land on the built-in
  // port's level).
  if (v == 7) return kNoLevel;
  return (port % 2 == 1) ? v : kEvenPortLevel[v];
}

int levelOfPort(int port) {
  if (port == 0) return kBuiltInLevel;
  UsartPort* device = portDevice(port);
  if (device == nullptr) return kNoLevel;
  return extensionLevel(port, device->signals(), serialDriver().levelSelectMask);
}

void hookLevel(int port, int level) {
  SerialDriver& d = serialDriver();
  portsChanged();
  // Only the first extension port on a level installs its handler entry; the
  // built-in level has just port 0.
  if (!extensionPortUsesLevel(level)) d.handlerInstalled[level] = true;
  d.ports[port].level = level;
  const LevelMasks& m = kLevelMasks[level];
  d.masterMask = static_cast<uint8_t>(d.masterMask & ~m.master);
  if (m.slave != 0) d.slaveMask = static_cast<uint8_t>(d.slaveMask & ~m.slave);
}

int unhookLevel(int port) {
  SerialDriver& d = serialDriver();
  int level = d.ports[port].level;
  d.ports[port].level = kNoLevel;
  portsChanged();
  if (level == kNoLevel) return kNoLevel;
  // The level is masked again only when its last port leaves: masking it
  // while a second port on the same level stays open would silence that port.
  if (extensionPortUsesLevel(level)) return level;
  d.handlerInstalled[level] = false;
  const LevelMasks& m = kLevelMasks[level];
  if (m.slave != 0) {
    d.slaveMask = static_cast<uint8_t>(d.slaveMask | m.slave);
  } else {
    d.masterMask = static_cast<uint8_t>(d.masterMask | m.master);
  }
  return level;
}

bool levelDeliverable(int level) {
  const SerialDriver& d = serialDriver();
  if (level < 0 || level >= kLevels || !d.handlerInstalled[level]) return false;
  const LevelMasks& m = kLevelMasks[level];
  if (d.masterMask & m.master) return false;
  return m.slave == 0 || (d.slaveMask & m.slave) == 0;
}

}  // namespace velt
