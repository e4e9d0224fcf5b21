// The board reader's state for one channel, and the mode word that says what
// a caller may do in a store.
//
// Each channel owns a 100-byte area (ChannelContext::readerContext) that
// outlives a visit, so that a visit re-entered through a jump to its own
// menu entry goes on where it stopped. The reader works on a ReaderContext
// struct decoded from those bytes when a visit starts and encoded back when
// it ends; the layout of the bytes is fixed (little-endian words):
//
//   0 current   2 count   4 lastRead   6 textHandle   8 fileHandle
//   10 reserved (0)   12 indexHandle   14 dataHandle
//   16 indexPath (40 bytes)   56 bodyPath (40 bytes)
//   96 command (signed)   98 argument
//
// The transfer dialogs and the mail commands that run inside a visit get
// the live struct, with the store's read-only handles in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velt {

// Bits of the reader's mode word. Bits 0-5 are the rights bits of the
// access-rights table and of a board's opMask.
constexpr uint16_t kModeRead = 0x0001;            // Return/V, ARE, DOW
constexpr uint16_t kModeWrite = 0x0002;           // W, R on a board
constexpr uint16_t kModeUpload = 0x0004;          // U
constexpr uint16_t kModeDeleteOwn = 0x0008;       // DEL, REN on one's own messages
constexpr uint16_t kModeDeleteOthers = 0x0010;    // DEL, REN on anybody's
constexpr uint16_t kModeReturnMail = 0x0020;      // RM
constexpr uint16_t kModeOfferDownload = 0x0080;   // download right after a text with a file
constexpr uint16_t kModeMailbox = 0x0100;         // the store is a mailbox
constexpr uint16_t kModeSearch = 0x0200;          // unread search visit
constexpr uint16_t kModeAutomatic = 0x0400;       // no command is read: Return is assumed
constexpr uint16_t kModeSubSearch = 0x0800;       // unread search visit, sub-mode
constexpr uint16_t kModeContinuous = 0x2000;      // continuous reading (ARE)

// Command codes: the position of the command word in the reader's table.
enum ReaderCommand : int16_t {
  kCmdLeave = -1,  // leave the reader (jump, "戻る", break, lost line)
  kCmdNumber = 0,
  kCmdRead = 1,
  kCmdWrite = 2,
  kCmdReply = 3,
  kCmdTitles = 4,
  kCmdDelete = 5,
  kCmdHelp = 6,
  kCmdReturnMail = 7,
  kCmdUpload = 8,
  kCmdDownload = 9,
  kCmdNextBoard = 10,
  kCmdMarkRead = 11,
  kCmdTitlesForward = 12,
  kCmdNext = 13,
  kCmdPrevious = 14,
  kCmdContinuous = 15,
  kCmdFind = 16,
  kCmdRename = 17,
};

constexpr size_t kReaderPathWidth = 40;

struct ReaderContext {
  static constexpr size_t kSize = 100;

  uint16_t current = 0;   // message whose header is shown; past count when none is left
  uint16_t count = 0;     // messages in the store
  uint16_t lastRead = 0;  // message whose text was read last in this visit; 0 = none
  int textHandle = -1;    // work file 1 while a text is copied
  int fileHandle = -1;    // work file 2 while an attachment is prepared
  int indexHandle = -1;   // read-only handle of the index file
  int dataHandle = -1;    // read-only handle of the data file
  char indexPath[kReaderPathWidth] = {};
  char bodyPath[kReaderPathWidth] = {};
  int16_t command = 0;    // last command code; -1 = leave the reader
  uint16_t argument = 0;  // number typed with the last command; 0 = none

  // Handles are stored as 16-bit words; -1 is 0xFFFF.
  void encode(std::span<uint8_t, kSize> out) const;
  static ReaderContext decode(std::span<const uint8_t, kSize> in);

  // The paths as strings (never read past their fields).
  std::string index() const;
  std::string body() const;
};

// Closes the context's read-only handles (before a write to the store).
void closeStore(ReaderContext& context);
// Opens the index and data files read-only (a missing file gives -1) and
// counts the messages again.
void reopenStore(ReaderContext& context);

}  // namespace velt
