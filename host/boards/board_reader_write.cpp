// Writing: a new message (W), a reply (R), a message with an attachment (U),
// and the title questions they ask. Every write closes the visit's
// read-only handles first and opens them again afterwards; the append
// itself (under boardLock) is the store's.
#include <cstdio>
#include <string>

#include "host/boards/attachment_dialogs.h"
#include "host/boards/board_reader.h"
#include "host/boards/board_reader_internal.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/message_editor.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

constexpr int kTitleLimit = 50;
const char* const kDefaultTitle = "ちょっと言わせて！";

// Asks for a title; an empty answer leaves title as it is and returns false.
bool typedTitle(char* title) {
  ChannelContext& ch = ownChannel();
  colourLine("タイトルを入力してください.", kAttrGreen);
  pagedLine("     >----*----+----*----+----*----+----*----+----*----+<");
  colourPrompt("Title:", kAttrCyan);
  char typed[kTitleLimit + 1] = {};
  getLine(typed, kTitleLimit);
  if (typed[0] == 0 || ch.endFlags != 0) return false;
  setFixedString(title, sizeof(MessageRecord::title), typed);
  return true;
}

// Notices are held while the title is typed, and the setting restored
// afterwards (the caller may hold them already).
template <typename Body>
int withNoticesHeld(Body body) {
  ChannelContext& ch = ownChannel();
  uint16_t held = ch.statusFlags & kStatusHoldNotices;
  ch.statusFlags |= kStatusHoldNotices;
  body();
  ch.statusFlags = static_cast<uint16_t>((ch.statusFlags & ~kStatusHoldNotices) | held);
  return ch.endFlags != 0 ? -1 : 0;
}

}  // namespace

int askTitle(char* title) {
  return withNoticesHeld([title] {
    if (typedTitle(title)) return;
    if (ownChannel().endFlags != 0) return;
    setFixedString(title, sizeof(MessageRecord::title), kDefaultTitle);
    colourLine("Title:ちょっと言わせて！", kAttrCyan);
  });
}

int askReplyTitle(char* title) {
  return withNoticesHeld([title] {
    if (typedTitle(title)) return;
    if (ownChannel().endFlags != 0) return;
    std::string echo = "Title:Re:" + fixedString(title, sizeof(MessageRecord::title));
    colourLine(echo.c_str(), kAttrCyan);
  });
}

namespace reader {

namespace {

// Appends the record with the text of work file 1 (and, with hasFile, the
// attachment in work file 2). A store that could not take it says so.
void store(const Visit& visit, MessageRecord& record) {
  if (appendMessage(visit.context.index(), visit.context.body(), record) < 0) showError(kErrCannotWrite);
}

// The text, then the store; "中止しました." when the editor was abandoned.
void editAndStore(const Visit& visit, MessageRecord& record) {
  if (editMessage() != 0) {
    if (ownChannel().endFlags == 0) showError(kErrAbandoned);
    return;
  }
  store(visit, record);
}

}  // namespace

void writeMessage(Visit& visit) {
  ReaderContext& c = visit.context;
  if (visit.mailbox()) {
    auto sendMail = mailboxHooks().sendMail;
    if (sendMail == nullptr) {
      showError(kErrCannotWrite);
      return;
    }
    closeStore(c);
    sendMail();
    reopenStore(c);
    return;
  }
  if (!visit.has(kModeWrite)) {
    showError(kErrCannotWrite);
    return;
  }
  closeStore(c);
  MessageRecord record;
  if (askTitle(record.title) == 0) editAndStore(visit, record);
  reopenStore(c);
}

void replyMessage(Visit& visit) {
  if (visit.mailbox()) {
    returnMail(visit);
    return;
  }
  if (!visit.has(kModeWrite)) {
    showError(kErrCannotWrite);
    return;
  }
  ReaderContext& c = visit.context;
  uint16_t target = targetOf(visit);
  MessageRecord answered;
  if (target == 0 || !readRecord(visit, target, answered)) {
    showError(kErrBadNumber);
    return;
  }
  if (answered.flags & kMessageDeleted) {
    showError(kErrDeleted);
    return;
  }
  closeStore(c);
  MessageRecord record;
  setFixedString(record.title, fixedString(answered.title));
  record.replyTo = target;
  if (askReplyTitle(record.title) == 0) editAndStore(visit, record);
  reopenStore(c);
}

void uploadMessage(Visit& visit) {
  if (!visit.has(kModeUpload)) {
    showError(kErrCannotUpload);
    return;
  }
  ReaderContext& c = visit.context;
  closeStore(c);
  MessageRecord record;
  if (askTitle(record.title) == 0) {
    pagedLine("ファイルの説明を書き込んでください.");
    bool saved = editMessage() == 0;
    if (saved && uploadDialog(record) == 0) {
      record.flags = kMessageHasFile;
      store(visit, record);
    } else if (ownChannel().endFlags == 0) {
      showError(kErrAbandoned);
    }
  }
  reopenStore(c);
}

}  // namespace reader

}  // namespace velt
