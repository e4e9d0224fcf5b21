#include "host/realtime/telegram.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/menus/who_list.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/menu_entry.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr int kReceiverLimit = 30;      // the receiver answer
constexpr size_t kIdWidth = sizeof(MemberRecord::id);
constexpr size_t kNameWidth = sizeof(MemberRecord::logName);  // also a guest's name buffer

// Another channel's fields change under us at any time and its fixed-width
// texts need not be terminated: each is read once, within its width.
std::string idOf(const ChannelContext& ch) {
  const MemberRecord* m = ch.member ? ch.member : &idleMember;
  return fixedString(m->id, kIdWidth);
}

std::string logNameOf(const ChannelContext& ch) {
  const MemberRecord* m = ch.member ? ch.member : &idleMember;
  return fixedString(ch.logName ? ch.logName : m->logName, kNameWidth);
}

void reportLine(const char* form, int channel, const ChannelContext& receiver) {
  char line[96];
  std::snprintf(line, sizeof line, form, channel, idOf(receiver).c_str(), logNameOf(receiver).c_str());
  pagedLine(line);
}

// Queues the telegram only if the receiver's queue has room for all of it:
// a cut-off telegram reported as sent would mislead the sender. The room is
// measured under noticeLock; releasing it and calling queueNotice involves
// no task switch (a free owner lock is taken at once), so nobody can fill
// the queue in between.
bool queueWhole(int channel, const std::string& telegram) {
  size_t room;
  {
    OwnerGuard guard(noticeLock);
    const ChannelContext& ch = channels[static_cast<size_t>(channel)];
    room = ch.noticeCount < kNoticeQueueSize ? static_cast<size_t>(kNoticeQueueSize - ch.noticeCount) : 0;
  }
  if (telegram.size() > room) return false;
  queueNotice(channel, telegram.c_str());
  return true;
}

// Step 3 of the dialog: "ALL", or channel numbers separated by spaces.
// Numbers that name no open serial channel are ignored.
void chooseReceivers(const char* answer, ReceiverSet& set) {
  if (equalsIgnoreAsciiCase(answer, "ALL")) {
    for (int i = 0; i < channelCount && i < kMaxChannels; ++i) set[static_cast<size_t>(i)] = 1;
    return;
  }
  std::string_view rest(answer);
  while (!rest.empty()) {
    size_t space = rest.find(' ');
    std::string word(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (word.empty()) continue;
    if (word == "0") {
      set[0] = 1;
      continue;
    }
    int n = parseNumber(word.c_str());
    if (n > 0 && n < channelCount && n < kMaxChannels) set[static_cast<size_t>(n)] = 1;
  }
}

// Step 4: only callers who are logged in stay chosen.
bool keepLoggedIn(ReceiverSet& set) {
  bool any = false;
  for (int i = 0; i < kMaxChannels; ++i) {
    uint8_t& chosen = set[static_cast<size_t>(i)];
    if (!chosen) continue;
    if (i >= channelCount || !(channels[static_cast<size_t>(i)].statusFlags & kStatusLoggedIn)) chosen = 0;
    any = any || chosen;
  }
  return any;
}

int runSendTelegram(const MenuEntry&) {
  sendTelegram();
  return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void sendTelegram() {
  ReceiverSet set{};
  showWho();
  pagedLine("送り先を入力(複数はスペースで区切る ALL:全員)");
  putString("送り先:");
  char answer[kReceiverLimit + 1];
  getLine(answer, kReceiverLimit);
  chooseReceivers(answer, set);
  if (!keepLoggedIn(set)) return;

  putString("Message:");
  char text[256];
  int length = getEditLine(text);
  if (length <= 0 || ownChannel().endFlags != 0) {
    pagedLine("\r\nメッセージ送信を中止しました.");
    return;
  }
  putString("\r\n");
  deliverTelegram(set, text);
}

int deliverTelegram(const ReceiverSet& receivers, const char* text) {
  int sender = currentTask();
  std::string telegram = "[" + std::to_string(sender) + "." + logNameOf(channels[static_cast<size_t>(sender)]) +
                         "]" + text + "\r\n";
  int queued = 0;
  for (int i = 0; i < channelCount && i < kMaxChannels; ++i) {
    if (!receivers[static_cast<size_t>(i)]) continue;
    const ChannelContext& receiver = channels[static_cast<size_t>(i)];
    uint16_t status = receiver.statusFlags;  // read once: its own task changes it
    if (!(status & kStatusLoggedIn)) continue;
    if (status & kStatusTalkRefused) {
      reportLine("ch.%d %s(%s) 受信拒否.", i, receiver);
      continue;
    }
    if (!queueWhole(i, telegram)) {
      reportLine("ch.%d %s(%s) 受信側が一杯で送信できませんでした.", i, receiver);
      continue;
    }
    ++queued;
    reportLine((status & kStatusHoldNotices) ? "ch.%d %s(%s) 送信待ち." : "ch.%d %s(%s) 送信しました.", i, receiver);
  }
  return queued;
}

int telegramShortcut(const char* line) {
  if (line == nullptr || line[0] != '/' || (line[1] != 'T' && line[1] != 't')) return 0;
  if (!isDigit(line[2])) return 0;
  int channel = line[2] - '0';
  const char* text = line + 3;
  if (line[2] == '1' && isDigit(line[3])) {
    channel = 10 + (line[3] - '0');
    text = line + 4;
  }
  // Only channels this host has opened exist as receivers.
  if (channel >= kMaxChannels || channel >= channelCount) return 0;
  ReceiverSet set{};
  set[static_cast<size_t>(channel)] = 1;
  deliverTelegram(set, text);
  return 1;
}

void installTelegrams() {
  registerKind(kKindTelegram, &runSendTelegram);
  setTelegramShortcut(&telegramShortcut);
}

}  // namespace velt
