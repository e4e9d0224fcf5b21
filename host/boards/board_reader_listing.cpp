// What the reader lists: the header of a message, the command list and the
// title lists (T, TB and the pages of a keyword search).
#include <cstdio>
#include <string>

#include "host/boards/board_reader.h"
#include "host/boards/board_reader_internal.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "shared/date_text.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

void showMessageHeader(const MessageRecord& record, uint32_t n, uint32_t count) {
  char line[160];
  // The stamp holds the weekday in byte 3 and hour, minute and second in bytes 4 to 6.
  const uint8_t* s = record.stamp;
  std::snprintf(line, sizeof line, "[%u/%u] %s(%s)", n, count, kanjiDate(s).c_str(), weekdayName(s[3]));
  pagedString(line);
  std::snprintf(line, sizeof line, " %d時%d分%d秒", s[4], s[5], s[6]);
  pagedLine(line);
  std::snprintf(line, sizeof line, "from %s[%s] (%ubyte)", fixedString(record.writerId).c_str(),
                fixedString(record.writerName).c_str(), record.textLength);
  pagedLine(line);
  pagedString("Title:");
  // A replyTo of 0 means the message answers no other, so no reference is printed.
  if (record.replyTo != 0) {
    std::snprintf(line, sizeof line, "Res>#%d ", record.replyTo);
    pagedString(line);
  }
  pagedLine(fixedString(record.title).c_str());
  if (record.flags & kMessageHasFile) {
    std::snprintf(line, sizeof line, "File:%s Size:%ubyte 転送:%d", fixedString(record.fileName).c_str(),
                  record.fileLength, record.downloads);
    pagedLine(line);
  }
}

namespace reader {

void showHeader(const Visit& visit, const MessageRecord* record) {
  const ReaderContext& c = visit.context;
  // The visit loop passes no record when current is past count or the record could not be read;
  // both cases show the same line.
  if (record == nullptr || c.count < c.current) {
    colourLine("未読ファイルはありません.", kAttrRed);
    return;
  }
  showMessageHeader(*record, c.current, c.count);
}

void showCommandList(const Visit& visit) {
  const char* const common[] = {
      "コマンド一覧",
      "-------- --------------------------",
      "番号     その番号の見出しを表示",
      "=番号    最後からの番号指定",
      "+        一つ後の見出しを表示",
      "-        一つ前の見出しを表示",
      "T [#]    タイトルの一覧",
      "P #      # 番の手前まで読んだことにする",
      "F        キーワードで検索する",
      "REN [#]  タイトルを変更する",
  };
  for (const char* line : common) pagedLine(line);
  // From here the list follows the mode bits, so callers see the commands their rights or kind of
  // visit allow. This is display only: a command such as DEL checks its own right when it runs.
  if (visit.has(kModeRead)) {
    pagedLine("ﾘﾀｰﾝ     見出しの書き込みを読む");
    pagedLine("ARE      現在の見出しからまとめて読む");
    pagedLine("DOW [#]  ファイルをダウンロードする");
    pagedLine("         (バイナリファイルが登録されている場合)");
  }
  if (visit.has(kModeWrite)) {
    pagedLine("W        ボードに書き込む");
    pagedLine("R [#]    書き込みに対しての感想などを書き込む");
  }
  // W and R appear here with mail wording under the mailbox bit, independently of the write bit
  // tested above.
  if (visit.has(kModeMailbox)) {
    pagedLine("W        メールを送る");
    pagedLine("R [#]    書き込みに対するメールを送る");
  }
  if (visit.has(kModeDeleteOwn)) pagedLine("DEL [#]  書き込みを削除する");
  if (visit.has(kModeUpload)) pagedLine("U        ファイルをアップロードする");
  if (visit.has(kModeReturnMail)) pagedLine("RM [#]   書き込みに対するメールを送る");
  if (visit.has(kModeSearch | kModeSubSearch)) pagedLine("N        次ボードの検索をする");
  const char* const closing[] = {
      ". (0)    前メニューに戻る",
      "/ (,)    メインメニューに戻る",
      "-------- --------------------------",
      "※注 []内は省略可.省略した場合は、最後に読んだメッセージ",
      "     何も読んでない場合はエラー",
      "     # は書き込みの番号",
  };
  for (const char* line : closing) pagedLine(line);
}

namespace {

// Lines per page of a title list: the member's stop lines less the two of
// the prompt, 15 without a stop; at least one, so a page always moves on.
int pageSize() {
  const MemberRecord* member = ownChannel().member;
  int stop = member ? member->stopLines : 0;
  // Examples: 24 stop lines give pages of 22, 4 give 2, and 1 to 3 give 1. No member record is
  // treated like a stop of 0.
  if (stop == 0) return 15;
  return stop > 3 ? stop - 2 : 1;
}

// Prints one title line (two with an attachment); the lines printed.
int printTitle(const MessageRecord& record, uint32_t n) {
  char line[160];
  std::snprintf(line, sizeof line, "%4u %s %-8s ", n, slashDate(record.stamp).c_str(),
                fixedString(record.writerId).c_str());
  pagedString(line);
  if (record.replyTo != 0) {
    std::snprintf(line, sizeof line, "R:%d>", record.replyTo);
    pagedString(line);
  }
  pagedLine(fixedString(record.title).c_str());
  // The result is added to the caller's line count. A title with an attachment can overrun the
  // page by one: with 14 of 15 lines used, it brings the total to 16.
  if (!(record.flags & kMessageHasFile)) return 1;
  std::snprintf(line, sizeof line, "\t\t%-12s %04d", fixedString(record.fileName).c_str(), record.downloads);
  pagedLine(line);
  return 2;
}

// Deleted and purged messages are hidden even when a key would match them.
bool listed(const MessageRecord& record, const SearchKeys& keys) {
  if (record.flags & (kMessageDeleted | kMessagePurged)) return false;
  return keys.count == 0 || matchesKeys(record, keys);
}

}  // namespace

void listTitles(const Visit& visit, uint32_t first, int step, const SearchKeys& keys) {
  ChannelContext& ch = ownChannel();
  const uint32_t count = visit.context.count;
  const int page = pageSize();
  // Wide and signed, so that stepping down from 1 gives 0 and stepping up from 65535 gives 65536;
  // the range test below then sees both ends without wrapping.
  int64_t m = first;
  while (ch.endFlags == 0) {
    // Cleared before each page so that a break that cut the last page short does not carry over
    // into the next.
    ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
    int lines = 0;
    while (lines < page && ch.endFlags == 0) {
      // A break ends only the page; the caller is still asked whether to go on.
      if (breakTest() == -1) break;
      MessageRecord record;
      // Skipped records add no lines, so a page fills up with matching titles however many
      // messages lie between them.
      if (readRecord(visit, static_cast<uint32_t>(m), record) && listed(record, keys))
        lines += printTitle(record, static_cast<uint32_t>(m));
      m += step;
      // Running off either end finishes the list without the question: from 3 downwards it shows
      // 3, 2 and 1, then returns at 0.
      if (m < 1 || m > count) return;
    }
    if (ch.endFlags != 0) return;
    colourPrompt("続けますか？([Yes]/No):", kAttrCyan);
    // Only the answer 1 stops; any other result goes on from the message after the last one
    // handled, provided the channel has not ended.
    if (askYesNo() == 1) return;
  }
}

void titleList(const Visit& visit, int step) {
  const ReaderContext& c = visit.context;
  // An empty store prints not even the heading, and listTitles is never started without a valid
  // first message.
  if (c.count == 0) return;
  // With 20 messages, "T 5" starts at 5, "T" at 20 going down and "TB" at 1 going up. An argument
  // past the end, such as 25, is treated as if none was given.
  uint32_t first = c.argument >= 1 && c.argument <= c.count ? c.argument : (step < 0 ? c.count : 1u);
  pagedString("Num. -<Date>- --<ID>-- ");
  newLine();
  listTitles(visit, first, step, SearchKeys{});
}

}  // namespace reader

}  // namespace velt
