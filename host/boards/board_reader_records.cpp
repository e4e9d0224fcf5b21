// The reader's access to the records of its store: by number only, so that
// a header or a page of titles costs the same on a board of 30 000
// messages as on one of 30.
#include "host/boards/board_reader_internal.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/sjis_text.h"

namespace velt::reader {

namespace {

const char* const kErrorTexts[] = {
    "相手ファイルが削除されています.",
    "読むことは出来ません.",
    "書き込むことは出来ません.",
    "ダウンロードは出来ません.",
    "このファイルの削除は出来ません.",
    "バイナリファイルが登録されていません.",
    "データ番号が指定されていないか,番号が正しくありません.",
    "このファイルは削除されています.",
    "中止しました.",
    "ＩＤが存在しません.",
    "リターンメールは出来ません.",
    "このファイルは復帰出来ません.",
    "アップロードは出来ません.",
    "リネームは出来ません.",
};

constexpr int kErrorCount = static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]);

bool shown(const Visit& visit, uint32_t n, const MessageRecord& record) {
  uint16_t hidden = kMessageDeleted | kMessagePurged;
  if (visit.mailbox() && n != visit.named) hidden |= kMessageRead;
  return (record.flags & hidden) == 0;
}

}  // namespace

void showError(int code) {
  if (code < 0 || code >= kErrorCount) return;
  newLine();
  colourLine(kErrorTexts[code], kAttrRed);
}

bool readRecord(const Visit& visit, uint32_t n, MessageRecord& out) {
  if (n < 1 || n > visit.context.count || visit.context.indexHandle < 0) return false;
  return readMessage(visit.context.indexHandle, static_cast<uint16_t>(n - 1), out);
}

uint16_t nextReadable(const Visit& visit, uint32_t n, bool backwards) {
  const uint32_t count = visit.context.count;
  if (n == 0) n = 1;
  MessageRecord record;
  while (n >= 1 && n <= count) {
    if (readRecord(visit, n, record) && shown(visit, n, record)) return static_cast<uint16_t>(n);
    n = backwards ? n - 1 : n + 1;
  }
  // Stepping back past message 1 finds nothing before it: the first shown
  // message from the start is the nearest one instead.
  if (n == 0) return nextReadable(visit, 1, false);
  return static_cast<uint16_t>(n > kMaxStoreMessages ? kMaxStoreMessages : n);
}

uint16_t targetOf(const Visit& visit) {
  const ReaderContext& c = visit.context;
  if (c.argument >= 1 && c.argument <= c.count) return c.argument;
  return c.lastRead;
}

bool ownMessage(const MessageRecord& record) {
  const MemberRecord* member = ownChannel().member;
  if (member == nullptr || member->id[0] == 0) return false;
  return equalsIgnoreAsciiCase(fixedString(member->id), fixedString(record.writerId));
}

int32_t parseDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 100000) value = 100000;
  }
  return negative ? -value : value;
}

}  // namespace velt::reader
