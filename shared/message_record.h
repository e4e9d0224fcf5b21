// MessageRecord: the 128-byte record of board indexes (.IDX), mail inboxes
// and sent lists (.MIL). Message n of a store is record n - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velt {

// Bits of MessageRecord::flags.
constexpr uint16_t kMessageDeleted = 0x0001;        // boards and inbox
constexpr uint16_t kMessagePurged = 0x0002;         // boards: text removed by a purge
constexpr uint16_t kMessageSenderDeleted = 0x0002;  // sent list: deleted by the sender
constexpr uint16_t kMessageHasFile = 0x0010;        // an attachment follows the text
constexpr uint16_t kMessageRead = 0x8000;           // mail: read by the receiver

struct MessageRecord {
  static constexpr size_t kSize = 128;

  char title[51] = {};        // 0: at most 50 bytes
  uint8_t written = 0;        // 51: 1 once appended
  uint8_t stamp[7] = {};      // 52: year-1900, month, day, weekday, h, m, s
  char writerId[10] = {};     // 59: sent list: the receiver's ID
  char writerName[20] = {};   // 69: sent list: the receiver's log name
  uint16_t flags = 0;         // 89
  uint32_t textOffset = 0;    // 91: offset of the text in the data file
  uint32_t textLength = 0;    // 95
  uint32_t fileLength = 0;    // 99: attachment length, right after the text
  char fileName[13] = {};     // 103: at most 12 characters
  uint32_t fileTime = 0;      // 116: seconds since 1970
  uint16_t replyTo = 0;       // 120: message answered, 0 = none
  uint16_t downloads = 0;     // 122
  uint16_t linkRecord = 0;    // 124: mail: partner record
  uint16_t linkMember = 0;    // 126: mail: partner member number

  void encode(std::span<uint8_t, kSize> out) const;
  static MessageRecord decode(std::span<const uint8_t, kSize> in);
};

}  // namespace velt
