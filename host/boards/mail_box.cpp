// The mailbox visit: finding the next mail to show, its header, and reading
// a command at the prompt or from the ten-key selector.
#include "host/boards/mail_box.h"

#include <cstdio>
#include <cstring>

#include "host/boards/mail_view.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/menus/lookup_command.h"
#include "host/terminal/channel_io.h"
#include "shared/member_records.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr int kCommandLimit = 150;

// Command words; a word's position is its command code (0 is a number).
const char* const kCommandWords[] = {"",  "V",  "W",   "R", "T", "DEL", "?", "RM", "U",
                                     "DOW", "N", "P", "TB", "+", "-",   "ARE", "F", "REN"};

// Flags that make the search for the next mail pass a record by. A mail
// already read is passed by unless the caller named it by its number: the
// number must reach it, or read mail could never be shown again.
uint16_t skipMask(uint16_t mode, bool named) {
  uint16_t mask = kMessageDeleted | kMessagePurged;
  if ((mode & mailbox::kModeMailbox) && !named) mask |= kMessageRead;
  return mask;
}

// The first readable message from n on (backwards: downwards); a number
// past the end stays as it is.
uint32_t nextReadable(const MailboxVisit& v, uint32_t n, bool backwards, bool named) {
  if (n == 0) n = 1;
  const uint16_t mask = skipMask(v.mode, named);
  while (n >= 1 && n <= v.count) {
    MessageRecord r;
    if (readMessage(v.indexPath, static_cast<uint16_t>(n - 1), r) && !(r.flags & mask)) break;
    n = backwards ? n - 1 : n + 1;
  }
  return n == 0 ? 1 : n;
}

void showHeader(const MailboxVisit& v) {
  if (v.count < v.current) {
    colourLine("未読ファイルはありません.", kAttrRed);
    return;
  }
  MessageRecord r;
  if (!readMessage(v.indexPath, static_cast<uint16_t>(v.current - 1), r)) {
    colourLine("未読ファイルはありません.", kAttrRed);
    return;
  }
  showMailHeader(r, v.current, v.count);
}

int lookupWord(const std::string& word) {
  for (size_t code = 1; code < sizeof kCommandWords / sizeof kCommandWords[0]; ++code)
    if (equalsIgnoreAsciiCase(word, kCommandWords[code])) return static_cast<int>(code);
  return -1;
}

// The number a line starts with: "=n" counts from the end, "-" is none.
long lineNumber(const MailboxVisit& v, const char* line) {
  if (line[0] == '=') return static_cast<long>(v.count) - leadingNumber(line + 1);
  if (line[0] == '-') return 0;
  return leadingNumber(line);
}

void readTypedCommand(MailboxVisit& v) {
  ChannelContext& ch = ownChannel();
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "[1~%u]/Command?(?:Help):", v.count);
  colourPrompt(prompt, kAttrCyan);
  char line[kCommandLimit + 1] = {};
  if (v.mode & mailbox::kModeAutomatic)
    newLine();
  else
    getLine(line, kCommandLimit);

  const long n = lineNumber(v, line);
  if (n >= 1 && n <= static_cast<long>(v.count)) {
    v.command = mailbox::kNumber;
    v.argument = n;
  } else if (line[0] == 0) {
    v.command = mailbox::kRead;
    v.argument = 0;
  } else {
    const char* space = std::strchr(line, ' ');
    std::string word(line, space ? static_cast<size_t>(space - line) : std::strlen(line));
    int code = lookupWord(word);
    if (code > 0) {
      v.command = code;
      v.argument = space ? leadingNumber(space) : 0;
    } else {
      int taken = lookupCommand(line);
      // A jump (or "." and the like) leaves; a telegram sent with "/T" is
      // done and the mailbox goes on.
      v.command = taken >= 0 ? mailbox::kLeave : mailbox::kNumber;
      v.argument = taken >= 0 || taken == kCommandTelegram ? 0 : n;
    }
  }
  if ((v.mode & mailbox::kModeAutomatic) && breakTest() == -1) {
    ch.menu = ch.prevMenu;
    v.command = mailbox::kLeave;
  }
}

struct TenKeyLabel {
  const char* text;
  int code;
};
const TenKeyLabel kTenKeyLabels[] = {{"戻る", mailbox::kLeave},   {"読む", mailbox::kRead},    {"返事", mailbox::kReply},
                                     {"書込", mailbox::kWrite},   {"ﾀｲﾄﾙ", mailbox::kTitles}, {"削除", mailbox::kDelete},
                                     {"ﾀﾞｳﾝ", mailbox::kDownload}, {"ｱｯﾌﾟ", mailbox::kUpload}};
constexpr int kTenKeyCount = sizeof kTenKeyLabels / sizeof kTenKeyLabels[0];

void drawTenKey(const MailboxVisit& v, int selected) {
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "◇[1~%u]選択:", v.count);
  colourPrompt(prompt, kAttrCyan);
  for (int i = 0; i < kTenKeyCount; ++i) {
    putByte(' ');
    // The selection is always marked, whatever the colour setting.
    if (i == selected) putString("\x1b[33;7m");
    putString(kTenKeyLabels[i].text);
    if (i == selected) putString("\x1b[m");
  }
  putByte('\r');
}

void readTenKeyCommand(MailboxVisit& v) {
  ChannelContext& ch = ownChannel();
  int selected = v.count < v.current ? 0 : 1;
  int code = mailbox::kLeave;
  bool chosen = false;
  while (!chosen) {
    drawTenKey(v, selected);
    while (!keyReady() && ch.endFlags == 0) sleepTicks(1);
    if (ch.endFlags != 0) break;
    switch (readKey()) {
      case '\r':
      case '5':
        code = kTenKeyLabels[selected].code;
        chosen = true;
        break;
      case '2':
        code = mailbox::kNext;
        chosen = true;
        break;
      case '8':
        code = mailbox::kPrevious;
        chosen = true;
        break;
      case '4':
        selected = selected == 0 ? kTenKeyCount - 1 : selected - 1;
        break;
      case '6':
        selected = selected == kTenKeyCount - 1 ? 0 : selected + 1;
        break;
      default:
        break;
    }
  }
  newLine();
  if (code == mailbox::kLeave) lookupCommand("0");
  v.command = code;
}

void readCommand(MailboxVisit& v) {
  const ChannelContext& ch = ownChannel();
  const bool tenKey = ch.member && (ch.member->options & kOptionTenKey);
  if (tenKey)
    readTenKeyCommand(v);
  else
    readTypedCommand(v);
}

}  // namespace

int runMailbox(const std::string& base, const char* heading, uint16_t mode) {
  ChannelContext& ch = ownChannel();
  MailboxVisit v;
  v.indexPath = indexPathOf(base);
  v.bodyPath = dataPathOf(base);
  v.mode = mode;
  v.count = messageCount(v.indexPath);
  while (ch.endFlags == 0) {
    const bool named = v.command == mailbox::kNumber && v.argument != 0;
    v.current = nextReadable(v, v.current, v.command == mailbox::kPrevious, named);
    newLine();
    pagedString(">>> ");
    colourLine(heading, kAttrGreen);
    showHeader(v);
    if ((v.mode & mailbox::kModeContinuous) && v.current > v.count)
      v.mode = static_cast<uint16_t>(v.mode & ~(mailbox::kModeContinuous | mailbox::kModeAutomatic));
    readCommand(v);
    if (v.command == mailbox::kLeave) break;
    if (v.mode & (mailbox::kModeSearch | mailbox::kModeSubSearch | mailbox::kModeContinuous)) {
      if ((v.current > v.count && v.command == mailbox::kRead) || v.command == mailbox::kNextBoard) {
        v.command = mailbox::kNumber;
        break;
      }
    }
    runMailboxCommand(v);
    flushNotices();
    v.count = messageCount(v.indexPath);
  }
  return v.command;
}

}  // namespace velt
