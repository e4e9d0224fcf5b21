// The message store: boards and mailboxes share one format. A store is an
// index file of 128-byte MessageRecords (message n is record n - 1) and a data
// file holding each message's text followed by its attachment, back to back
// in append order. Each member also has a sent list (.MIL): one record per
// mail sent, pointing into the receiver's data file.
//
// Locks, always in this order and never nested on one word:
//   fileLock -> mailLock -> boardLock.
// boardLock guards every write to a board or inbox index or data file,
// mailLock every write to a sent list and every operation that spans a
// sender's and a receiver's files. Readers take no lock: they keep their own
// read-only handles and close them around every write (a write here opens
// its own handles, so the reader only has to reopen afterwards).
//
// Damaged stores: records are read whole or not at all, and the extents a
// record names are clipped to the data file (textExtent, fileExtent), so an
// index that points beyond its data is shown as far as it is sound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared/message_record.h"

namespace velt {

// A store holds at most this many messages: numbers are 16-bit.
constexpr uint32_t kMaxStoreMessages = 65535;
// A composed path must fit in 40 bytes with its terminating zero.
constexpr size_t kStorePathLimit = 40;

// Results of appendMessage besides the new record index.
constexpr int32_t kAppendFailed = -1;  // a file could not be opened or written
constexpr int32_t kAppendFull = -2;    // the store already holds 65535 messages

// ---- names ----
// Path of board b's files without extension (boardPath of its pathNumber +
// baseName); empty when b is out of 0..59, the board does not exist, or the
// name with its extension would not fit kStorePathLimit.
std::string boardBase(int board);
// mailPath + "MAIL%04d" for member number m.
std::string mailBase(uint16_t member);
// mailPath + "MAIL%04d" + ".MIL".
std::string sentList(uint16_t member);
// base + ".IDX" and base + ".BBS".
std::string indexPathOf(const std::string& base);
std::string dataPathOf(const std::string& base);
// base + ".BBK", the temporary new data file of a board purge.
std::string purgePathOf(const std::string& base);

// Opens path for reading and writing; creates it when it does not exist.
// A handle or -1.
int openOrCreate(const std::string& path);

// ---- reading (no locks) ----
// Number of whole records in the index; 0 when it does not exist. Never
// more than kMaxStoreMessages.
uint32_t messageCount(const std::string& indexPath);
uint32_t messageCount(int indexHandle);
// Reads record recordIndex (message number - 1) whole; false when the file
// ends before the record's last byte or the read failed (out untouched).
bool readMessage(int indexHandle, uint16_t recordIndex, MessageRecord& out);
bool readMessage(const std::string& indexPath, uint16_t recordIndex, MessageRecord& out);

// The part of the data file a record's text or attachment takes, clipped to
// a data file of dataLength bytes: an offset past the end gives length 0,
// a length running past the end is cut. The attachment lies directly after
// the text (textOffset + textLength); without hasFile its length is 0.
struct StoreExtent {
  uint32_t offset = 0;
  uint32_t length = 0;
};
StoreExtent textExtent(const MessageRecord& record, int64_t dataLength);
StoreExtent fileExtent(const MessageRecord& record, int64_t dataLength);

// ---- appending ----
// Who the writer fields name: the own channel's member (ID and log name),
// or what the caller put into the record (system mail).
enum class AppendWriter { Channel, AsGiven };

// Appends a message: the text from the own channel's work file 1 and, with
// hasFile, up to fileLength bytes of work file 2 after it; fileLength then
// holds what was actually appended. The caller fills title, flags (0 or
// hasFile), replyTo, the attachment fields and, for mail, linkRecord and
// linkMember; this fills written, stamp, the writer fields (AppendWriter::
// Channel), textOffset and textLength. Shows "書き込み中" ... " ok.".
// Takes boardLock (callers may hold mailLock, never boardLock).
// The record goes at k * 128 with k = index length / 128, so a partial
// trailing record left by an earlier failure is overwritten and records
// stay aligned. Returns k (message number - 1), kAppendFull when the store
// already has 65535 messages (nothing written), or kAppendFailed.
int32_t appendMessage(const std::string& indexPath, const std::string& bodyPath,
                      MessageRecord& record, AppendWriter writer = AppendWriter::Channel);
// appendMessage in three steps, for callers that hold a lock of their own
// around the store (mailLock): the words go to the caller before the lock
// is taken and after it is released, since showing them waits while the
// caller's line is full, and a caller whose terminal takes nothing would
// keep the lock from everybody else for as long. storeMessage shows only
// the progress marks (which never wait).
void showStoring();
int32_t storeMessage(const std::string& indexPath, const std::string& bodyPath,
                     MessageRecord& record, AppendWriter writer = AppendWriter::Channel);
void showStored(int32_t result);

// Writes record at the aligned end of an open index file (k * 128, k =
// length / 128). Returns k, kAppendFull or kAppendFailed. The caller holds
// the lock that guards the file (sent lists: mailLock).
int32_t appendIndexRecord(int indexHandle, const MessageRecord& record);

// ---- in-place record updates (boardLock) ----
// Reads record recordIndex whole, lets change modify it and writes it back
// at the same number. The record after the change is put into result when
// given. 0, or -1 when the file is missing, the record is not whole or the
// write failed (nothing written then).
int updateMessage(const std::string& indexPath, uint16_t recordIndex,
                  const std::function<void(MessageRecord&)>& change,
                  MessageRecord* result = nullptr);
// Flips deleted (bit 0): DEL on a board or in a mailbox.
int toggleDeleted(const std::string& indexPath, uint16_t recordIndex,
                  MessageRecord* result = nullptr);
// Stores a new title (at most 50 bytes, the rest of the field zero).
int renameMessage(const std::string& indexPath, uint16_t recordIndex, const char* title,
                  MessageRecord* result = nullptr);
// Sets and clears flag bits in one write (mail read step: read; delete on
// reading: set deleted, clear read).
int changeFlags(const std::string& indexPath, uint16_t recordIndex, uint16_t setBits,
                uint16_t clearBits, MessageRecord* result = nullptr);
// Adds one to downloads (stops at 65535).
int countDownload(const std::string& indexPath, uint16_t recordIndex,
                  MessageRecord* result = nullptr);

// ---- attachments ----
// Copies the record's attachment (fileLength bytes from textOffset +
// textLength, clipped to the data file) into the own channel's work file 2,
// with progress marks. Returns the bytes copied, or -1 when the record has
// no attachment, the data file cannot be opened or a copy failed.
int64_t copyAttachmentToWork(const std::string& dataPath, const MessageRecord& record);

// ---- mail links (mailLock) ----
// An inbox record and its sent-list partner name each other: linkMember and
// linkRecord (1-based) of one give the file and the record of the other. A
// member number may since have been given to a new member, whose files hold
// other mail at those numbers, so a change goes to the partner only when it
// links back to the record it came from: record n of member's file.
inline bool linksBack(const MessageRecord& partner, uint16_t member, uint16_t n) {
  return partner.linkMember == member && partner.linkRecord == n;
}

// Copies flags and downloads of record n of the own channel's inbox to its
// sent-list partner (the record linkRecord - 1 of linkMember's sent list).
// Nothing when linkRecord is 0. A partner that cannot be read whole, or does
// not link back, is left alone. 0 when done or nothing to do, -1 when the
// partner could not be updated.
int mirrorToSentList(const MessageRecord& inboxRecord, uint16_t n);

// The sender's side of deleting and restoring a sent mail: flips
// senderDeleted in sentRecord, shows "削除しました." or "復帰しました.", then
// writes the flags word into record n - 1 of the own member's sent list and
// into record linkRecord - 1 of receiverIndexPath when that links back. 0,
// or -1 when neither could be written.
int toggleSenderDeleted(MessageRecord& sentRecord, uint16_t n,
                        const std::string& receiverIndexPath);
// The same with the sender's sent list named, and its owner (tests, system
// tools).
int toggleSenderDeletedIn(const std::string& sentListPath, uint16_t owner, MessageRecord& sentRecord,
                          uint16_t n, const std::string& receiverIndexPath);

// Updates record linkRecord - 1 of a partner file: under the caller's lock,
// opens it read-write, and only when the whole record was read and links
// back to record n of member's file, changes and writes it back. 0, or -1
// when the partner was left alone.
int updatePartner(const std::string& path, uint16_t linkRecord, uint16_t member, uint16_t n,
                  const std::function<void(MessageRecord&)>& change);
// The same without the check, for a compaction journal's fixes: they were
// checked when the journal was built, and one that is carried out again
// after a crash finds the partner already changed.
int updatePartner(const std::string& path, uint16_t linkRecord,
                  const std::function<void(MessageRecord&)>& change);

// Whether record linkRecord - 1 of a partner file can be read and links back
// to record n of member's file.
bool partnerLinksBack(const std::string& path, uint16_t linkRecord, uint16_t member, uint16_t n);

}  // namespace velt
