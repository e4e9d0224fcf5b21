// Writing and delivering mail: the destination question, composing, the
// delivery into the receiver's inbox and the own sent list, the arrival
// notice, and mail from the system.
#include <cstdio>
#include <cstring>

#include "host/boards/attachment_dialogs.h"
#include "host/boards/board_reader.h"
#include "host/boards/mail.h"
#include "host/boards/mail_view.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/menus/member_lookup.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/message_editor.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"

namespace velt {

const char* const kMailArrivedNotice = "[System] ただいまメールが届きました.\r\n";

namespace {

uint16_t ownMemberNo() {
  const ChannelContext& ch = ownChannel();
  return ch.member ? ch.member->memberNo : 0;
}

bool lineUp() { return ownChannel().endFlags == 0; }

void clearAttachment(MessageRecord& record) {
  record.flags = static_cast<uint16_t>(record.flags & ~kMessageHasFile);
  std::memset(record.fileName, 0, sizeof record.fileName);
  record.fileLength = 0;
  record.fileTime = 0;
  record.downloads = 0;
}

// The binary-file question. 1 with a file registered in record, 0 without
// one, -1 when the caller abandoned the mail or the line was lost.
int askAttachment(MessageRecord& record) {
  while (lineUp()) {
    colourPrompt("バイナリファイルを登録しますか？(Yes/[No]):", kAttrCyan);
    if (askYesNo() != 0) break;
    if (uploadDialog(record) == 0) {
      record.flags = kMessageHasFile;
      return 1;
    }
    colourPrompt("メール送信を中止しますか？(Yes/[No]):", kAttrCyan);
    if (askYesNo() == 0) return -1;
  }
  clearAttachment(record);
  return lineUp() ? 0 : -1;
}

}  // namespace

bool askDestination(MemberRecord& receiver) {
  pagedLine("宛て先のＩＤを入力してください.");
  char id[kMemberIdBuffer];
  MemberRecord* found = askMemberId(id);
  if (found == nullptr) {
    colourLine("ＩＤが不正です.", kAttrRed);
    return false;
  }
  receiver = *found;
  char line[80];
  std::snprintf(line, sizeof line, "宛て先は %s さんです.", fixedString(receiver.logName).c_str());
  pagedLine(line);
  return true;
}

// The inbox and sent-list records under mailLock; the inbox record's index,
// or a negative value when the mail was not stored.
int32_t storeMail(const MemberRecord& receiver, MessageRecord mail) {
  const uint16_t own = ownMemberNo();
  const std::string base = mailBase(receiver.memberNo);
  const std::string indexPath = indexPathOf(base);
  OwnerGuard guard(mailLock);
  int sent = openOrCreate(sentList(own));
  if (sent < 0) return kAppendFailed;
  // The sent-list record goes at the aligned end; nobody else writes this
  // list while mailLock is held, so its number is known before the append.
  int64_t length = dos::length(sent);
  uint64_t k = (length > 0 ? static_cast<uint64_t>(length) : 0) / MessageRecord::kSize + 1;
  if (k > kMaxStoreMessages) {
    dos::close(sent);
    return kAppendFull;
  }
  mail.linkRecord = static_cast<uint16_t>(k);
  mail.linkMember = own;
  int32_t inboxIndex = storeMessage(indexPath, dataPathOf(base), mail);
  if (inboxIndex < 0) {
    dos::close(sent);
    return inboxIndex;
  }
  mail.linkRecord = static_cast<uint16_t>(inboxIndex + 1);
  mail.linkMember = receiver.memberNo;
  std::memcpy(mail.writerId, receiver.id, sizeof mail.writerId);
  std::memcpy(mail.writerName, receiver.logName, sizeof mail.writerName);
  int32_t sentIndex = appendIndexRecord(sent, mail);
  dos::close(sent);
  if (sentIndex != static_cast<int32_t>(k - 1)) {
    // The inbox copy must not name a sent-list record that is not its
    // partner: the next mail sent would take that number.
    updateMessage(indexPath, static_cast<uint16_t>(inboxIndex),
                  [](MessageRecord& r) { r.linkRecord = 0; });
  }
  return inboxIndex;
}

// The receiver copied when the mail was begun is still the member of that
// ID, with the same number.
bool stillAMember(const MemberRecord& receiver) {
  const MemberRecord* now = findMember(fixedString(receiver.id, sizeof receiver.id).c_str());
  return now != nullptr && now->memberNo == receiver.memberNo;
}

int deliver(const MemberRecord& receiver, const MessageRecord& record) {
  if (!stillAMember(receiver)) {
    mailError(MailError::NoSuchId);
    return kDeliverNoReceiver;
  }
  // The words go out with mailLock free (see showStoring).
  showStoring();
  int32_t stored = storeMail(receiver, record);
  showStored(stored);
  return stored < 0 ? -1 : 0;
}

void notifyMail(uint16_t member) {
  for (int c = 0; c < channelCount && c < kMaxChannels; ++c) {
    const ChannelContext& ch = channels[static_cast<size_t>(c)];
    if (ch.member == nullptr || !(ch.statusFlags & kStatusLoggedIn)) continue;
    if (ch.member->memberNo == member) queueNotice(c, kMailArrivedNotice);
  }
}

int compose(const MemberRecord& receiver, MessageRecord& record) {
  if (askTitle(record.title) != 0) return -1;
  if (editMessage() != 0) return -1;
  record.flags = 0;
  if (askAttachment(record) < 0) return -1;
  if (int delivered = deliver(receiver, record); delivered != 0) {
    if (delivered != kDeliverNoReceiver) mailError(MailError::CannotWrite);
    return -1;
  }
  return 0;
}

int sendMail() {
  MessageRecord record{};
  newLine();
  MemberRecord receiver{};
  if (!askDestination(receiver)) return 0;
  if (compose(receiver, record) != 0) return 0;
  notifyMail(receiver.memberNo);
  while (lineUp()) {
    colourPrompt("他のメンバにも送りますか？(Yes/No):", kAttrCyan);
    int answer = askYesNo();
    if (answer == 1) break;
    if (answer != 0) continue;
    MemberRecord other{};
    if (!askDestination(other)) continue;
    colourPrompt("よろしいですか？(Yes/[No])", kAttrCyan);
    if (askYesNo() != 0) continue;
    int delivered = deliver(other, record);
    if (delivered == 0)
      notifyMail(other.memberNo);
    else if (delivered != kDeliverNoReceiver)
      mailError(MailError::CannotWrite);
  }
  return 0;
}

int sendMailTo(const char* id) {
  MessageRecord record{};
  MemberRecord* found = findMember(id);
  if (found == nullptr) {
    mailError(MailError::NoSuchId);
    return 0;
  }
  MemberRecord receiver = *found;
  if (compose(receiver, record) == 0) notifyMail(receiver.memberNo);
  return 0;
}

int sendSystemMail(const char* id, const char* title) {
  MemberRecord* found = findMember(id);
  if (found == nullptr) return -1;
  const uint16_t receiver = found->memberNo;
  MessageRecord record{};
  setFixedString(record.title, title ? title : "");
  setFixedString(record.writerId, "System");
  setFixedString(record.writerName, "システム");
  const std::string base = mailBase(receiver);
  int32_t index;
  showStoring();
  {
    OwnerGuard guard(mailLock);
    index = storeMessage(indexPathOf(base), dataPathOf(base), record, AppendWriter::AsGiven);
  }
  showStored(index);
  if (index < 0) return -1;
  notifyMail(receiver);
  return 0;
}

}  // namespace velt
