#include "host/core/modem_dialogue.h"

#include <cstring>
#include <string_view>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"

namespace velt {

namespace {

constexpr uint8_t kCr = 0x0D;

// The command string of the own channel's modem, bounded by its field. A
// selector above 2 (hostcfg never writes one) picks the default string.
std::string_view ownModemCommand() {
  int channel = currentTask();
  uint8_t which = env.lineModemCommand[channel];
  if (which > 2) which = 0;
  const char* field = env.modemCommand[which];
  return std::string_view(field, strnlen(field, kEnvPathWidth));
}

bool isAtCommandStart(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) return false;
  return (s[i] == 'A' || s[i] == 'a') && (s[i + 1] == 'T' || s[i + 1] == 't');
}

bool startsWith(std::string_view line, std::string_view word) { return line.substr(0, word.size()) == word; }

// The speed text a modem sends after "CONNECT ", taken only from within the
// line; a bare "CONNECT" (300 bps modems) means 300.
std::string_view connectSpeed(std::string_view line, size_t wordAt) {
  std::string_view rest = line.substr(wordAt + std::strlen("CONNECT"));
  if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (rest.empty()) return "300";
  return rest;
}

// Reads reply lines until one begins with "OK" or "ERROR" (the line note),
// one brings CONNECT (the call has begun: kStatusOnLine and the speed as
// the note), or the modem stays silent for silentPolls polls; 0 takes only
// what is waiting.
void readReplies(int silentPolls) {
  char line[kModemReplyMax + 1];
  int fill = 0;
  for (;;) {
    int polls = 0;
    while (!keyReady()) {
      if (polls >= silentPolls) return;  // the modem is silent
      sleepTicks(kReplyPollTicks);
      ++polls;
    }
    int c = readKey();
    if (c < 0) continue;
    if (c == kCr) {
      line[fill] = 0;
      ++redrawCount;
      std::string_view text(line, static_cast<size_t>(fill));
      if (startsWith(text, "OK") || startsWith(text, "ERROR")) {
        setLineNote(line, static_cast<size_t>(fill));
        return;
      }
      if (text.find("CONNECT") != std::string_view::npos) {
        interpretModemLine(line, fill);
        return;
      }
      fill = 0;
      continue;
    }
    // Line feeds and other control characters are dropped.
    if (fill < kModemReplyMax && c >= 0x20) line[fill++] = static_cast<char>(c);
  }
}

bool callBegan() { return ownChannel().statusFlags & kStatusOnLine; }

}  // namespace

void setLineNote(const char* text, size_t length) {
  char* note = ownChannel().lineNoteBuffer;
  // A plain copy with no task switch inside: the console reads the note at
  // any time and sees either the old or the new text.
  size_t i = 0;
  for (; i < static_cast<size_t>(kLineNoteChars) && i < length && text[i] != 0; ++i) note[i] = text[i];
  for (; i <= static_cast<size_t>(kLineNoteChars); ++i) note[i] = 0;
  ++redrawCount;
}

void clearLineNote() { setLineNote("", 0); }

void modemInit() {
  ChannelContext& ch = ownChannel();
  if (ch.lineOptions & kLineDirectCable) return;
  setLineState(5);
  sleepTicks(kInitSettleTicks);
  std::string_view s = ownModemCommand();
  if (s.empty()) return;
  // A modem that answers by itself may take the next caller while it is
  // being set up (one who rings right after the last call ended). Its
  // CONNECT comes among the replies: the call has begun, and no further
  // command may be sent, or it would reach the caller as data.
  readReplies(0);
  if (callBegan()) return;
  putByte(static_cast<uint8_t>(s[0]));
  for (size_t i = 1; i < s.size(); ++i) {
    if (isAtCommandStart(s, i)) {
      putByte(kCr);
      readModemReply();
      sleepTicks(kInitSettleTicks);
      readReplies(0);
      if (callBegan()) return;
    }
    putByte(static_cast<uint8_t>(s[i]));
  }
  putByte(kCr);
}

void readModemReply() { readReplies(kReplyPolls); }

int interpretModemLine(const char* line, int length) {
  ChannelContext& ch = ownChannel();
  std::string_view text(line, strnlen(line, length < 0 ? 0 : static_cast<size_t>(length)));
  if (size_t at = text.find("CONNECT"); at != std::string_view::npos) {
    ch.statusFlags |= kStatusOnLine;
    std::string_view speed = connectSpeed(text, at);
    setLineNote(speed.data(), speed.size());
    return 0;
  }
  if (size_t at = text.find("NO CARRIER"); at != std::string_view::npos) {
    ch.statusFlags &= static_cast<uint16_t>(~kStatusOnLine);
    setLineNote(text.data() + at, text.size() - at);
    modemInit();
    return 1;
  }
  if (size_t at = text.find("OK"); at != std::string_view::npos) {
    setLineNote(text.data() + at, text.size() - at);
    return 1;
  }
  if (size_t at = text.find("RING"); at != std::string_view::npos) {
    setLineNote(text.data() + at, text.size() - at);
    return 0;
  }
  return 0;
}

void hangUp() {
  int channel = currentTask();
  if (channel == 0) return;
  int port = channel - 1;
  portCommand(port, kCmdHangUp);
  sleepTicks(kHangUpTicks);
  portCommand(port, kCmdRunRts);
}

}  // namespace velt
