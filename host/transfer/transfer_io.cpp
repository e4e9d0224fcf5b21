/*
 * Waits on the line by the kernel's 16-bit tick count and sends the short control sequences. Both
 * waits test for a lost line on every turn.
 */
#include "host/transfer/transfer_io.h"

#include "host/core/kernel.h"

namespace velt {

int receiveByte(TransferLine& line, uint16_t timeoutTicks) {
  uint16_t start = tickCount();
  for (;;) {
    if (line.lineLost()) return -1;
    int b = line.pollByte();
    // Polling comes before the clock, so a timeout of 0 still takes a waiting byte.
    if (b >= 0) return b;
    // 16-bit tick arithmetic: the difference is right across a wrap.
    if (static_cast<uint16_t>(tickCount() - start) >= timeoutTicks) return -1;
    awaitAnswer();
  }
}

void sendControl(TransferLine& line, uint8_t byte) { line.sendRaw(&byte, 1); }

void sendCancel(TransferLine& line) {
  const uint8_t cancel[2] = {kCan, kCan};
  line.sendRaw(cancel, sizeof cancel);
}

void showTransferStart(TransferLine& line) {
  line.showLine("ファイル転送を開始してください.");
  line.showLine("転送中止は ctrl-X です.");
}

void waitTicks(TransferLine& line, uint16_t ticks) {
  // From 65500 to 64 the cast difference is 100.
  uint16_t start = tickCount();
  while (!line.lineLost() && static_cast<uint16_t>(tickCount() - start) < ticks) yield();
}

}  // namespace velt
