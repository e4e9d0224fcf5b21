// The dialogs' frame on the channel and the line in binary mode.
#include <cstdio>
#include <cstring>

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "host/transfer/dialog_line.h"
#include "shared/fixed_string.h"

namespace velt::dialogs {

namespace {

constexpr size_t kLabelKeep = 4;
// How long the switch into or out of binary mode waits for the transmit
// ring to empty. A caller who takes no output at all ends the call long
// before (the backends hang up after a minute), so this only bounds a
// stalled line; what is still queued then is sent in the new mode.
constexpr uint16_t kDrainTicks = 10 * platform::kTicksPerSecond;

// Waits until every byte queued for the port has gone to the device, so
// that a mode switch applies to exactly the bytes after it.
void drainTransmitRing(int port) {
  uint16_t start = tickCount();
  while (portTxRoom(port) < kRingSize && !callEnded() &&
         static_cast<uint16_t>(tickCount() - start) < kDrainTicks)
    yield();
}

}  // namespace

bool callEnded() { return ownChannel().endFlags != 0; }

void showFileLines(const MessageRecord& record) {
  char line[96];
  std::snprintf(line, sizeof line, "見出し    :%s", fixedString(record.title).c_str());
  pagedLine(line);
  std::snprintf(line, sizeof line, "ファイル名:%s", fixedString(record.fileName).c_str());
  pagedLine(line);
  std::snprintf(line, sizeof line, "サイズ    :%ld", static_cast<long>(record.fileLength));
  pagedLine(line);
}

DialogScope::DialogScope(char direction) {
  ChannelContext& ch = ownChannel();
  heldBefore_ = (ch.statusFlags & kStatusHoldNotices) != 0;
  ch.statusFlags |= kStatusHoldNotices;
  const char* old = ch.activity ? ch.activity : "";
  size_t n = strnlen(old, kLabelKeep);
  std::memcpy(label_, old, n);
  // Never keep half of a double-byte character.
  for (size_t i = 0; i < n; ++i) {
    if (!isLeadByte(static_cast<uint8_t>(label_[i]))) continue;
    if (i + 1 == n) {
      n = i;
      break;
    }
    ++i;
  }
  while (n < kLabelKeep) label_[n++] = ' ';
  label_[n++] = '/';
  label_[n++] = direction;
  label_[n] = '\0';
  oldLabel_ = setActivity(label_);
}

DialogScope::~DialogScope() {
  setActivity(oldLabel_);
  if (!heldBefore_) ownChannel().statusFlags &= static_cast<uint16_t>(~kStatusHoldNotices);
}

DialogLine::DialogLine() {
  int channel = currentTask();
  if (channel < 1) return;  // the console has no port
  port_ = channel - 1;
}

DialogLine::~DialogLine() { leaveBinary(); }

int DialogLine::pollByte() {
  enterBinary();
  return ChannelLine::pollByte();
}

size_t DialogLine::pollBytes(uint8_t* bytes, size_t max) {
  enterBinary();
  return ChannelLine::pollBytes(bytes, max);
}

void DialogLine::sendRaw(const uint8_t* bytes, size_t count) {
  enterBinary();
  ChannelLine::sendRaw(bytes, count);
}

// The device is looked up at every switch, never kept: a host that stops in
// the middle of a transfer closes its lines first and only then unwinds the
// line tasks, whose dialogs then find no device and leave it alone.
void DialogLine::enterBinary() {
  if (binary_ || port_ < 0 || portDevice(port_) == nullptr) return;
  binary_ = true;
  drainTransmitRing(port_);
  if (UsartPort* device = portDevice(port_)) device->setBinary(true);
}

void DialogLine::leaveBinary() {
  if (!binary_) return;
  binary_ = false;
  if (portDevice(port_) == nullptr) return;
  drainTransmitRing(port_);
  if (UsartPort* device = portDevice(port_)) device->setBinary(false);
}

}  // namespace velt::dialogs
