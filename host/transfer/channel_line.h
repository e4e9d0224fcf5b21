// The transfer line on the running task's own channel: bytes come from the
// channel's input (keyReady/readKey, which also watch the carrier), go out
// with putRaw (flow-controlled, never echoed on the console), and the line
// counts as lost once the channel's endFlags is nonzero.
#pragma once

#include "host/transfer/transfer_io.h"

namespace velt {

class ChannelLine : public TransferLine {
 public:
  int pollByte() override;
  size_t pollBytes(uint8_t* bytes, size_t max) override;
  void sendRaw(const uint8_t* bytes, size_t count) override;
  bool lineLost() override;
  void showLine(const char* text) override;
  bool receiverEmptiesInput() override;
};

}  // namespace velt
