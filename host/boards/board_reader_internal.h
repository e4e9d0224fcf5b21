// What the board reader's files share: one visit of a store and the helpers
// its commands use. Not for use outside the reader.
#pragma once

#include <cstdint>
#include <string>

#include "host/boards/board_reader_context.h"
#include "shared/message_record.h"

namespace velt::reader {

// Error texts of a refused or failed command, by code.
enum ReaderError : int {
  kErrPartnerGone = 0,
  kErrCannotRead = 1,
  kErrCannotWrite = 2,
  kErrCannotDownload = 3,
  kErrCannotDelete = 4,
  kErrNoFile = 5,
  kErrBadNumber = 6,
  kErrDeleted = 7,
  kErrAbandoned = 8,
  kErrNoSuchId = 9,
  kErrNoReturnMail = 10,
  kErrCannotRestore = 11,
  kErrCannotUpload = 12,
  kErrCannotRename = 13,
};

// A new line and the error's text in red.
void showError(int code);

struct Visit {
  ReaderContext& context;
  std::string heading;
  uint16_t mode = 0;
  // The message the caller last named by number: in a mailbox it is shown
  // even when it was read before, until the caller moves away from it.
  uint16_t named = 0;

  bool mailbox() const { return (mode & kModeMailbox) != 0; }
  bool has(uint16_t bits) const { return (mode & bits) != 0; }
};

// ---- records ----
// Reads message n (1..count) whole; false for a number out of range or a
// record the index does not hold whole.
bool readRecord(const Visit& visit, uint32_t n, MessageRecord& out);
// The first message from n on (backwards: down) that is shown: not deleted
// or purged, and in a mailbox not deleted by the sender nor, unless it is
// the one the caller named by number, already read. Unreadable records are
// skipped. A number past count is returned unchanged.
uint16_t nextReadable(const Visit& visit, uint32_t n, bool backwards);
// The target of a command with [#]: the argument if it names a message,
// else the last message read; 0 when there is none.
uint16_t targetOf(const Visit& visit);
// True when the member on the own channel wrote the record.
bool ownMessage(const MessageRecord& record);

// ---- listing ----
// The header of the current message; record is nullptr when nothing is
// left to show.
void showHeader(const Visit& visit, const MessageRecord* record);
void showCommandList(const Visit& visit);
// T (step -1) and TB (+1).
void titleList(const Visit& visit, int step);
// F: asks for keys, then the T list with them.
void keywordSearch(const Visit& visit);

// Keys of a title search (at most five, already upper-cased).
struct SearchKeys {
  std::string keys[5];
  int count = 0;
};
// The title list from message first stepping step, only records matching
// one of the keys (all of them without keys).
void listTitles(const Visit& visit, uint32_t first, int step, const SearchKeys& keys);
// Upper-cases ASCII a-z only, every byte (double-byte trail bytes too).
std::string foldForSearch(const std::string& text);
// True when a key occurs in title + 0x01 + fileName (folded).
bool matchesKeys(const MessageRecord& record, const SearchKeys& keys);

// ---- commands ----
// Reads the next command into the context; the code, -1 to leave.
int readCommand(Visit& visit);
void runCommand(Visit& visit);

void readText(Visit& visit);
void download(Visit& visit);
void continuousReading(Visit& visit);
void returnMail(Visit& visit);
void writeMessage(Visit& visit);
void replyMessage(Visit& visit);
void uploadMessage(Visit& visit);
void deleteMessage(Visit& visit);
void renameTitle(Visit& visit);

// The decimal conversion used for numbers typed at the prompt: leading
// spaces, an optional sign, digits up to the first other byte; 0 when there
// are none. Clamped to +-100000 so that no sum overflows.
int32_t parseDecimal(const char* text);

}  // namespace velt::reader
