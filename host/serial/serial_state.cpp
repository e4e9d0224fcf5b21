/*
 * Port lookups and register writes on the single driver instance; the lookups answer nullptr for a
 * port out of range.
 */
#include "host/serial/serial_state.h"

namespace velt {

SerialPort* portBlock(int port) {
  if (!validPort(port)) return nullptr;
  SerialDriver& d = serialDriver();
  if (!d.ports[port].allocated) return nullptr;
  return &d.blocks[port];
}

void writeEnableBits(int port, uint8_t bits) {
  PortSlot& slot = serialDriver().ports[port];
  slot.ieRegister = static_cast<uint8_t>((slot.ieRegister & ~kIeMask) | (bits & kIeMask));
}

void writeUsartCommand(int port, uint8_t command) {
  UsartPort* device = serialDriver().ports[port].device;
  if (device != nullptr) device->writeCommand(command);
}

void installPortDevice(int port, UsartPort* device) {
  if (!validPort(port)) return;
  serialDriver().ports[port].device = device;
  // The kept collection lists only ports with a device, so it must be rebuilt.
  portsChanged();
}

UsartPort* portDevice(int port) {
  if (!validPort(port)) return nullptr;
  return serialDriver().ports[port].device;
}

// Devices are not owned, so they are only forgotten, not destroyed.
void resetSerialDriver() { serialDriver() = SerialDriver{}; }

}  // namespace velt
