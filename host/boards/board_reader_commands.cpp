// Reading the reader's commands (the prompt or the ten-key selector) and
// running them.
#include <cstdio>
#include <cstring>

#include "host/boards/board_reader.h"
#include "host/boards/board_reader_internal.h"
#include "host/core/channel.h"
#include "host/menus/lookup_command.h"
#include "host/terminal/channel_io.h"
#include "shared/member_records.h"
#include "shared/sjis_text.h"

namespace velt::reader {

namespace {

constexpr int kCommandLineLimit = 150;

// The command words; a word's position is its code (0 is a number).
const char* const kCommandWords[] = {nullptr, "V",  "W",  "R", "T", "DEL", "?", "RM", "U",   "DOW",
                                     "N",     "P",  "TB", "+", "-", "ARE", "F", "REN"};
// Counted from the table itself, so a new word needs only its entry here and a ReaderCommand value
// equal to its position: "DEL" stands at 5 and kCmdDelete is 5.
constexpr int kCommandWordCount = static_cast<int>(sizeof kCommandWords / sizeof kCommandWords[0]);

// The search starts at 1 because entry 0 is a null pointer and must not reach the comparison. A
// word that matches nothing gives -1, which parseLine takes as the cue to try the menu lookup.
int commandOfWord(const std::string& word) {
  for (int code = 1; code < kCommandWordCount; ++code)
    if (equalsIgnoreAsciiCase(word, kCommandWords[code])) return code;
  return -1;
}

// Arguments are 16-bit words in the context, so "DEL 70000" becomes 65535 instead of wrapping to
// 4464, and a negative number becomes 0, the value for no argument.
uint16_t clampArgument(int32_t value) {
  if (value < 0) return 0;
  return value > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(value);
}

struct Parsed {
  int command = kCmdNumber;
  uint16_t argument = 0;
};

// The meaning of one typed line (step 3 onward of the prompt).
Parsed parseLine(const char* line, uint16_t count) {
  int32_t n;
  // "=k" counts back from the end: with 20 messages "=3" gives 17 and "=0" gives 20. A leading "-"
  // is forced to 0 so that the line goes on to the command words.
  if (line[0] == '=')
    n = static_cast<int32_t>(count) - parseDecimal(line + 1);
  else if (line[0] == '-')
    n = 0;
  else
    n = parseDecimal(line);
  // A number within the store wins over command words and menu shortcuts. Numbers outside it, "0"
  // among them, are offered to both first and reach the last return only if neither takes them.
  if (n >= 1 && n <= count) return {kCmdNumber, static_cast<uint16_t>(n)};
  if (line[0] == 0) return {kCmdRead, 0};
  const char* space = std::strchr(line, ' ');
  std::string word = space ? std::string(line, static_cast<size_t>(space - line)) : std::string(line);
  int code = commandOfWord(word);
  // Conversion starts at the space itself, since parseDecimal skips leading spaces: "DEL 12" gives
  // code 5 and argument 12, plain "DEL" gives argument 0.
  if (code > 0) return {code, clampArgument(space ? parseDecimal(space) : 0)};
  int taken = lookupCommand(line);
  // A telegram sent through the shortcut keeps the caller in the reader.
  if (taken == kCommandTelegram) return {kCmdNumber, 0};
  // The menu lookup has accepted the line, so the reader must end.
  if (taken != kCommandUnknown) return {kCmdLeave, 0};
  // A number "=k" beyond the first message counts from the first one.
  if (line[0] == '=' && n < 1) n = 1;
  return {kCmdNumber, clampArgument(n)};
}

int promptCommand(Visit& visit) {
  ChannelContext& ch = ownChannel();
  ReaderContext& c = visit.context;
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "[1~%u]/Command?(?:Help):", c.count);
  colourPrompt(prompt, kAttrCyan);
  char line[kCommandLineLimit + 1] = {};
  // Nothing is typed in automatic reading; the line stays empty and parseLine turns it into
  // kCmdRead.
  if (visit.has(kModeAutomatic))
    newLine();
  else
    getLine(line, kCommandLineLimit);
  Parsed parsed = parseLine(line, c.count);
  // With no typed line to leave by, a break is what stops automatic reading here. Setting menu
  // equal to prevMenu meets the condition under which contextFor resumes the kept context of the
  // same store.
  if (visit.has(kModeAutomatic) && breakTest() == -1) {
    ch.menu = ch.prevMenu;
    parsed = {kCmdLeave, 0};
  }
  // runCommand and the visit loop take the command from the context, so it must be stored as well
  // as returned.
  c.command = static_cast<int16_t>(parsed.command);
  c.argument = parsed.argument;
  return parsed.command;
}

struct TenKeyLabel {
  const char* label;
  int command;
};

// The order is the order on screen. tenKeyCommand relies on the first two places: 0 is leave and 1
// is read.
const TenKeyLabel kTenKeyLabels[] = {{"戻る", kCmdLeave}, {"読む", kCmdRead},  {"返事", kCmdReply},
                                     {"書込", kCmdWrite}, {"ﾀｲﾄﾙ", kCmdTitles}, {"削除", kCmdDelete},
                                     {"ﾀﾞｳﾝ", kCmdDownload}, {"ｱｯﾌﾟ", kCmdUpload}};
constexpr int kTenKeyCount = static_cast<int>(sizeof kTenKeyLabels / sizeof kTenKeyLabels[0]);

void drawSelector(uint16_t count, int selected) {
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "◇[1~%u]選択:", count);
  colourPrompt(prompt, kAttrCyan);
  for (int i = 0; i < kTenKeyCount; ++i) {
    putString(" ");
    // The highlight is sent whatever the colour setting: the selector is
    // only offered with colour on.
    if (i == selected) putString("\x1b[33;7m");
    putString(kTenKeyLabels[i].label);
    if (i == selected) putString("\x1b[m");
  }
  // A carriage return without a line feed lets the next drawing start over on the same line.
  putString("\r");
}

int tenKeyCommand(Visit& visit) {
  ChannelContext& ch = ownChannel();
  ReaderContext& c = visit.context;
  // Past the last message there is nothing to read, so leave is preselected; otherwise read is.
  int selected = c.count < c.current ? 0 : 1;
  int command = kCmdLeave;
  bool chosen = false;
  while (!chosen && ch.endFlags == 0) {
    drawSelector(c.count, selected);
    int key = awaitLineKey();  // any line end is Return
    // A negative key ends the loop with command still kCmdLeave and chosen still false, so the
    // menu lookup below is not run.
    if (key < 0) break;
    switch (key) {
      case '\r':
      case '5':
        command = kTenKeyLabels[selected].command;
        chosen = true;
        break;
      case '2':
        command = kCmdNext;
        chosen = true;
        break;
      case '8':
        command = kCmdPrevious;
        chosen = true;
        break;
      case '4':
        // The selection wraps at both ends: with eight labels, left from 0 goes to 7 and right
        // from 7 goes to 0.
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
  if (ch.endFlags != 0) command = kCmdLeave;
  // Choosing leave passes "0" to the menu lookup, the entry the command list gives for the
  // previous menu.
  if (chosen && command == kCmdLeave) lookupCommand("0");
  c.command = static_cast<int16_t>(command);
  return command;
}

// A channel without a member record gets the prompt.
bool tenKeyOn() {
  const MemberRecord* member = ownChannel().member;
  return member != nullptr && (member->options & kOptionTenKey) != 0;
}

}  // namespace

int readCommand(Visit& visit) {
  // Automatic reading reads no command, whichever way commands are typed.
  if (tenKeyOn() && !visit.has(kModeAutomatic)) return tenKeyCommand(visit);
  return promptCommand(visit);
}

void runCommand(Visit& visit) {
  ReaderContext& c = visit.context;
  switch (c.command) {
    case kCmdNumber:
      // Argument 0 names no message, so the position stays and the same header is shown again.
      if (c.argument != 0) c.current = c.argument;
      break;
    case kCmdRead:
      readText(visit);
      break;
    case kCmdWrite:
      writeMessage(visit);
      break;
    case kCmdReply:
      replyMessage(visit);
      break;
    case kCmdTitles:
      titleList(visit, -1);
      break;
    case kCmdTitlesForward:
      titleList(visit, +1);
      break;
    case kCmdDelete:
      deleteMessage(visit);
      break;
    case kCmdHelp:
      showCommandList(visit);
      break;
    case kCmdReturnMail:
      returnMail(visit);
      break;
    case kCmdUpload:
      uploadMessage(visit);
      break;
    case kCmdDownload:
      download(visit);
      break;
    case kCmdMarkRead:
      if (c.argument >= 1 && c.argument <= c.count) {
        // With 20 messages, argument 5 sets lastRead to 5 and current to 6; on leaving, readStore
        // derives the read pointer from lastRead. At 65535 current stays put instead of wrapping
        // to 0.
        c.lastRead = c.argument;
        c.current = static_cast<uint16_t>(c.argument + 1 > 0xFFFF ? 0xFFFF : c.argument + 1);
      } else {
        showError(kErrBadNumber);
      }
      break;
    case kCmdNext:
      // Both steps stop at the ends of the 16-bit range. Moving past count is allowed, and the
      // visit loop then calls nextReadable, searching downwards after kCmdPrevious.
      if (c.current < 0xFFFF) ++c.current;
      break;
    case kCmdPrevious:
      if (c.current > 0) --c.current;
      break;
    case kCmdContinuous:
      continuousReading(visit);
      break;
    case kCmdFind:
      keywordSearch(visit);
      break;
    case kCmdRename:
      renameTitle(visit);
      break;
    default:  // N: the unread search ends the visit before a command runs
      break;
  }
}

}  // namespace velt::reader
