// The mail header, the text display and the refusal lines.
#include "host/boards/mail_view.h"

#include <cstdio>

#include "host/boards/message_store.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"

namespace velt {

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

const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};

const char* weekdayName(uint8_t day) { return day < 7 ? kWeekdays[day] : "?"; }

}  // namespace

void mailError(MailError code) {
  auto index = static_cast<size_t>(code);
  if (index >= sizeof kErrorTexts / sizeof kErrorTexts[0]) return;
  newLine();
  colourLine(kErrorTexts[index], kAttrRed);
}

void showMailHeader(const MessageRecord& r, uint32_t number, uint32_t count) {
  char line[160];
  std::snprintf(line, sizeof line, "[%u/%u] %d年%d月%d日(%s)", number, count, r.stamp[0], r.stamp[1],
                r.stamp[2], weekdayName(r.stamp[3]));
  pagedString(line);
  std::snprintf(line, sizeof line, " %d時%d分%d秒", r.stamp[4], r.stamp[5], r.stamp[6]);
  pagedLine(line);
  std::snprintf(line, sizeof line, "from %s[%s] (%lubyte)", fixedString(r.writerId).c_str(),
                fixedString(r.writerName).c_str(), static_cast<unsigned long>(r.textLength));
  pagedLine(line);
  pagedString("Title:");
  if (r.replyTo != 0) {
    std::snprintf(line, sizeof line, "Res>#%u ", r.replyTo);
    pagedString(line);
  }
  pagedLine(fixedString(r.title).c_str());
  if (r.flags & kMessageHasFile) {
    std::snprintf(line, sizeof line, "File:%s Size:%lubyte 転送:%u", fixedString(r.fileName).c_str(),
                  static_cast<unsigned long>(r.fileLength), r.downloads);
    pagedLine(line);
  }
}

int showMailText(const std::string& dataPath, const MessageRecord& record) {
  int result = 0;
  int data = dos::open(dataPath, dos::OpenMode::ReadOnly);
  if (data >= 0) {
    // A damaged record may name bytes the file does not have: show only
    // the part that is there.
    StoreExtent text = textExtent(record, dos::length(data));
    if (text.length > 0 && dos::seek(data, text.offset, dos::SeekFrom::Start) >= 0)
      result = showFileRange(data, text.length);
    dos::close(data);
  }
  colourLine("---< メッセージ終了 >---", kAttrYellow);
  return result;
}

long leadingNumber(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < 100000000) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

}  // namespace velt
