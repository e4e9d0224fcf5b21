// Deleting and restoring a message (DEL) and changing its title (REN): the
// delete rights decide, one's own messages with the delete-own right and
// anybody's with the delete-others right as well.
#include "host/boards/board_reader_internal.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"

namespace velt::reader {

namespace {

constexpr int kTitleLimit = 50;

// The target record of DEL or REN, or false with error 6 shown.
bool targetRecord(const Visit& visit, uint16_t& target, MessageRecord& record) {
  target = targetOf(visit);
  if (target != 0 && readRecord(visit, target, record)) return true;
  showError(kErrBadNumber);
  return false;
}

bool mayChange(const Visit& visit, const MessageRecord& record) {
  return visit.has(kModeDeleteOthers) || ownMessage(record);
}

// The message DEL and REN work on: the mode must allow changes at all, the
// caller names a record, and it must be one the caller may change (else
// `refusal` is shown).
bool changeableTarget(Visit& visit, int refusal, uint16_t& target, MessageRecord& record) {
  if (!visit.has(kModeDeleteOwn)) {
    showError(kErrCannotDelete);
    return false;
  }
  if (!targetRecord(visit, target, record)) return false;
  if (!mayChange(visit, record)) {
    showError(refusal);
    return false;
  }
  return true;
}

}  // namespace

void deleteMessage(Visit& visit) {
  uint16_t target;
  MessageRecord record;
  if (!changeableTarget(visit, kErrCannotDelete, target, record)) return;
  // A purged text (on a board) or a sender's deletion (in a mailbox) is
  // beyond this command.
  if (record.flags & kMessagePurged) {
    showError(kErrCannotRestore);
    return;
  }
  bool restoring = (record.flags & kMessageDeleted) != 0;
  colourPrompt(restoring ? "復帰させますか？(Yes/[No]):" : "削除しますか？(Yes/[No]):", kAttrCyan);
  if (askYesNo() != 0) {
    if (ownChannel().endFlags == 0) showError(kErrAbandoned);
    return;
  }
  ReaderContext& c = visit.context;
  closeStore(c);
  MessageRecord changed;
  int result = toggleDeleted(c.index(), static_cast<uint16_t>(target - 1), &changed);
  if (result == 0 && visit.mailbox()) mirrorToSentList(changed, static_cast<uint16_t>(target));
  reopenStore(c);
  if (result != 0) {
    showError(restoring ? kErrCannotRestore : kErrCannotDelete);
    return;
  }
  colourLine((changed.flags & kMessageDeleted) ? "削除しました." : "復帰しました.", kAttrYellow);
}

void renameTitle(Visit& visit) {
  uint16_t target;
  MessageRecord record;
  if (!changeableTarget(visit, kErrCannotRename, target, record)) return;
  if (record.flags & (kMessageDeleted | kMessagePurged)) {
    showError(kErrDeleted);
    return;
  }
  pagedString("旧Title:");
  pagedLine(fixedString(record.title).c_str());
  colourLine("タイトルを入力してください.", kAttrGreen);
  colourPrompt("Title:", kAttrCyan);
  inputField(kTitleLimit);
  char title[kTitleLimit + 1] = {};
  getLine(title, kTitleLimit);
  if (ownChannel().endFlags != 0) return;
  if (title[0] == 0) {
    showError(kErrAbandoned);
    return;
  }
  ReaderContext& c = visit.context;
  closeStore(c);
  int result = renameMessage(c.index(), static_cast<uint16_t>(target - 1), title);
  reopenStore(c);
  if (result != 0) showError(kErrCannotRename);
}

}  // namespace velt::reader
