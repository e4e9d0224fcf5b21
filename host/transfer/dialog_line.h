// What the upload and download dialogs share: the dialog's frame on the
// channel (held notices, the "/U" or "/D" label), the line the engines run
// on, the protocol question and the file times.
#pragma once

#include <cstdint>

#include "host/transfer/channel_line.h"
#include "platform/usart_port.h"
#include "shared/message_record.h"

namespace velt::dialogs {

// For the length of a dialog: the hold-notices bit is set and the channel's
// activity label shows its first four characters followed by "/U" or "/D".
// Both come back as they were when the scope ends.
class DialogScope {
 public:
  explicit DialogScope(char direction);
  ~DialogScope();
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;

 private:
  // The label must live as long as the channel shows it: until the
  // destructor has put the old one back.
  char label_[8] = {};
  const char* oldLabel_ = nullptr;
  bool heldBefore_ = false;
};

// The own channel's line with binary mode around the transfer. The engines
// first show their text lines (still translated for the caller's terminal);
// binary mode starts with the first protocol byte, once the text has left
// the transmit ring, and ends when the line is destroyed, once the last
// protocol byte has left it. In between every byte 0x00-0xFF passes both
// ways unchanged, whatever the line's backend (telnet, character sets).
class DialogLine : public ChannelLine {
 public:
  DialogLine();
  ~DialogLine() override;
  DialogLine(const DialogLine&) = delete;
  DialogLine& operator=(const DialogLine&) = delete;

  int pollByte() override;
  size_t pollBytes(uint8_t* bytes, size_t max) override;
  void sendRaw(const uint8_t* bytes, size_t count) override;

 private:
  void enterBinary();
  void leaveBinary();

  int port_ = -1;
  bool binary_ = false;
};

// The protocol for a transfer on a serial line: the member's default when
// it is 1 to 3, otherwise the caller's answer to the protocol menu (asked
// again until it is 0 to 3). 0 (abandon) also when the line is lost.
int chooseProtocol();

// Seconds since 1 January 1970: now, and of a local date and time.
uint32_t currentFileTime();
uint32_t localFileTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                       uint8_t second);

// True once the call must end.
bool callEnded();

// The file's title, name and size, one paged line each: what both dialogs
// show before they ask whether to go on.
void showFileLines(const MessageRecord& record);

}  // namespace velt::dialogs
