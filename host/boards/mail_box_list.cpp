// The mailbox's title list, keyword search and command list.
#include <cstdio>

#include "host/boards/mail_box.h"
#include "host/boards/mail_view.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

using namespace mailbox;

namespace {

// Prints the mailbox's titles page by page, searches them by keyword and shows the command list.
// findTitles collects keys in upper case and hands them to showTitleList, which walks the message
// numbers in one direction and prints the records that are not deleted and match. The plain title
// commands use the same walk without keys. The visit is only read here, so listing moves neither
// current nor lastRead.
constexpr int kMaxKeys = 5;
constexpr int kKeyLimit = 8;
constexpr int kDefaultPage = 15;

// ASCII a-z to A-Z on every byte, Shift-JIS second bytes included, so that
// keys and titles are compared the same way.
std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return text;
}

bool matches(const MessageRecord& r, const std::vector<std::string>& keys) {
  if (keys.empty()) return true;
  // The \x01 between the two fields keeps a key from matching across them: title "ABC" and file
  // "DEF" do not match "CD".
  std::string text = upperAscii(fixedString(r.title) + '\x01' + fixedString(r.fileName));
  // One matching key is enough.
  for (const std::string& key : keys)
    if (text.find(key) != std::string::npos) return true;
  return false;
}

int pageSize() {
  const ChannelContext& ch = ownChannel();
  int stop = ch.member ? ch.member->stopLines : 0;
  if (stop == 0) return kDefaultPage;
  // 24 stop lines give a page of 22; 1 or 2 give 1, since a page of 0 would ask to go on without
  // ever advancing.
  return stop > 2 ? stop - 2 : 1;
}

// One title line (two with an attachment); the lines printed.
int titleLine(uint32_t number, const MessageRecord& r) {
  char line[96];
  std::snprintf(line, sizeof line, "%4u %02d/%02d/%02d %-8s ", number, r.stamp[0], r.stamp[1],
                r.stamp[2], fixedString(r.writerId).c_str());
  pagedString(line);
  if (r.replyTo != 0) {
    std::snprintf(line, sizeof line, "R:%u>", r.replyTo);
    pagedString(line);
  }
  pagedLine(fixedString(r.title).c_str());
  if (!(r.flags & kMessageHasFile)) return 1;
  std::snprintf(line, sizeof line, "\t\t%-12s %04u", fixedString(r.fileName).c_str(), r.downloads);
  pagedLine(line);
  return 2;
}

}  // namespace

void showTitleList(const MailboxVisit& v, uint32_t first, int step, const std::vector<std::string>& keys) {
  ChannelContext& ch = ownChannel();
  const int page = pageSize();
  // Signed, so that stepping down from 1 gives 0 and ends the walk. first must lie within 1 to
  // count, as the range is tested only after a step.
  long m = first;
  while (ch.endFlags == 0) {
    // Cleared before each page, so that a break which ended one page does not end the next as
    // well.
    ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
    int printed = 0;
    while (printed < page && breakTest() == 0 && ch.endFlags == 0) {
      MessageRecord r;
      // Mails already read are listed too; records passed by take no room on the page.
      if (readMessage(v.indexPath, static_cast<uint16_t>(m - 1), r) &&
          !(r.flags & (kMessageDeleted | kMessagePurged)) && matches(r, keys))
        printed += titleLine(static_cast<uint32_t>(m), r);
      m += step;
      if (m < 1 || m > static_cast<long>(v.count)) return;
    }
    colourPrompt("続けますか？([Yes]/No):", kAttrCyan);
    // Yes is the default here: only answer 1 stops, while the delete question goes ahead only on
    // 0.
    if (askYesNo() == 1) return;
  }
}

void findTitles(const MailboxVisit& v) {
  colourLine("検索キーを入力してください.", kAttrGreen);
  colourLine("リターンのみで終了", kAttrYellow);
  std::vector<std::string> keys;
  while (static_cast<int>(keys.size()) < kMaxKeys && ownChannel().endFlags == 0) {
    colourPrompt("Key:", kAttrCyan);
    inputField(kKeyLimit);
    char key[kKeyLimit + 1];
    getLine(key, kKeyLimit);
    // An empty line ends the entry; as the very first one it abandons the search.
    if (key[0] == 0) break;
    keys.push_back(upperAscii(key));
  }
  if (keys.empty()) {
    mailError(MailError::Abandoned);
    return;
  }
  if (v.count == 0) return;
  pagedLine("スペースキーで中断.");
  // The search runs from the newest mail down, or from the number typed with F.
  uint32_t first = v.count;
  if (v.argument >= 1 && v.argument <= static_cast<long>(v.count))
    first = static_cast<uint32_t>(v.argument);
  showTitleList(v, first, -1, keys);
}

void showMailboxHelp(uint16_t mode) {
  static const char* const kHead[] = {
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
  static const char* const kTail[] = {
      ". (0)    前メニューに戻る",
      "/ (,)    メインメニューに戻る",
      "-------- --------------------------",
      "※注 []内は省略可.省略した場合は、最後に読んだメッセージ",
      "     何も読んでない場合はエラー",
      "     # は書き込みの番号",
  };
  for (const char* line : kHead) pagedLine(line);
  // Each block follows the mode bits: 0x0139 shows the read, mailbox, DEL and RM lines but neither
  // U nor N.
  if (mode & kModeRead) {
    pagedLine("ﾘﾀｰﾝ     見出しの書き込みを読む");
    pagedLine("ARE      現在の見出しからまとめて読む");
    pagedLine("DOW [#]  ファイルをダウンロードする");
    pagedLine("         (バイナリファイルが登録されている場合)");
  }
  if (mode & kModeMailbox) {
    pagedLine("W        メールを送る");
    pagedLine("R [#]    書き込みに対するメールを送る");
  }
  if (mode & kModeDeleteOwn) pagedLine("DEL [#]  書き込みを削除する");
  if (mode & kModeUpload) pagedLine("U        ファイルをアップロードする");
  if (mode & kModeReturnMail) pagedLine("RM [#]   書き込みに対するメールを送る");
  if (mode & (kModeSearch | kModeSubSearch)) pagedLine("N        次ボードの検索をする");
  for (const char* line : kTail) pagedLine(line);
}

}  // namespace velt
