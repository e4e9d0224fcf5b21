// A caller's stay in a chat room: entry (locked and full rooms, the
// announcement, the list of who is in), the loop of typed lines, and the
// exit that puts the caller's settings back.
#include "host/realtime/chat_room.h"

#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/realtime/chat_room_internal.h"
#include "host/realtime/telegram.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/menu_entry.h"

namespace velt {

namespace {

constexpr size_t kNameWidth = sizeof(MemberRecord::logName);  // also a guest's name buffer

const CardGameHooks* gameHooks = nullptr;

// The card game's hooks, only in its room.
const CardGameHooks* gameIn(int r) { return r == kCardGameRoom ? gameHooks : nullptr; }

std::string logNameOf(int channel) {
  const ChannelContext& ch = channels[static_cast<size_t>(channel)];
  const MemberRecord* m = ch.member ? ch.member : &idleMember;
  return fixedString(ch.logName ? ch.logName : m->logName, kNameWidth);
}

std::string withChannel(const char* form, int channel, const char* handle) {
  return "\x07(ch." + std::to_string(channel) + ")" + fixedString(handle, chat::kHandleSize) + form;
}

// Step 2 of the entry: a locked room lets in only a sysop who says so.
bool passLock(int r) {
  if (!(roomLocked[r] & kRoomLockedBit)) return true;
  selfNotice("部屋に鍵がかかっています.\r\n");
  const MemberRecord* m = ownChannel().member;
  if (m == nullptr || !(m->rights & kRightsSysop)) return false;
  colourPrompt("強行突破しますか？(Yes/[No]):", kAttrCyan);
  return askYesNo() == 0;
}

void listRoom(int r) {
  selfNotice("現在入室中の人は... ");
  bool anyone = false;
  for (int j = 0; j < channelCount && j < kMaxChannels; ++j) {
    if (channels[static_cast<size_t>(j)].room != r) continue;
    putString(("[" + logNameOf(j) + "] ").c_str());
    anyone = true;
  }
  pagedLine(anyone ? "です." : "誰もいません.");
}

void welcome(int r) {
  if (r == kCardGameRoom) {
    selfNotice("\x07ウノルームにようこそ!\r\n");
    return;
  }
  selfNotice(("\x07チャットルーム " + std::to_string(r) + " にようこそ!\r\n").c_str());
}

// One typed line. Returns false when the caller leaves.
bool handleLine(chat::RoomStay& stay, const char* line) {
  const CardGameHooks* game = gameIn(stay.room);
  if (line[0] == '/') {
    if (game && game->slashLine) game->slashLine(stay.channel, line);
    if (chat::roomCommand(stay, line) == chat::RoomCommandResult::Leave) {
      selfNotice("また来てね.\r\n");
      return false;
    }
    return true;
  }
  if (line[0] == 0) {
    if (game && game->awaitsAnswer && game->awaitsAnswer(stay.channel)) {
      putString("\r\n");
      if (game->askAgain) game->askAgain(stay.channel);
      return true;
    }
    sendMarked(stay.channel, "\x04\r[ '//':終了  '/WHO':ユーザー一覧 '/T<ch><msg>':メッセージ送信]\x06\r\n");
    return true;
  }
  std::string said = "\r[" + fixedString(stay.handle(), chat::kHandleSize) + "] " + line + " \r\n";
  if (game && game->takeLine && game->takeLine(stay.channel, line)) return true;
  roomLine(stay.room, said.c_str());
  return true;
}

void leave(chat::RoomStay& stay) {
  ChannelContext& ch = ownChannel();
  int r = stay.room;
  ch.room = 0;
  const char* form = (ch.endFlags & kEndCarrierLost) ? " さんが退室しました(回線切断).\r\n" : " さんが退室しました.\r\n";
  roomNotice(r, withChannel(form, stay.channel, stay.handle()).c_str());
  const CardGameHooks* game = gameIn(r);
  if (game && game->playerLeft) game->playerLeft(stay.channel);
  if (roomCount(r) == 0) {
    roomLocked[r] = 0;
    if (game && game->roomEmptied) game->roomEmptied();
  }
}

int runRoom(const MenuEntry& entry) {
  enterRoom(entry.kind - kKindChatRoom1 + 1);
  return 0;
}

}  // namespace

void enterRoom(int r) {
  if (r < 1 || r >= kRoomSlots) return;
  ChannelContext& ch = ownChannel();
  MemberRecord* member = ch.member;
  uint8_t savedOptions = member ? member->options : 0;
  const char* savedNote = ch.lineNote;
  chat::RoomStay stay;
  stay.room = r;
  stay.channel = currentTask();

  if (!passLock(r)) return;
  if (r == kCardGameRoom && roomCount(kCardGameRoom) >= kCardGameRoomSeats) {
    selfNotice("このルームは満員です.\r\n");
    return;
  }
  // No task switch between these two steps: other tasks see the note
  // only once it holds the handle.
  chat::setHandle(stay, ch.logName ? ch.logName : (member ? member->logName : ""), kNameWidth);
  ch.lineNote = stay.note;

  // Not in the room yet, so the announcement reaches only the others.
  roomNotice(r, withChannel(" さんが入室しました.\r\n", stay.channel, stay.handle()).c_str());
  welcome(r);
  listRoom(r);
  ch.room = static_cast<uint16_t>(r);
  selfNotice("終了は '//' です.\r\n");

  char line[256];
  while (ch.endFlags == 0) {
    getEditLine(line);
    if (ch.endFlags != 0) break;  // a line cut short by the end of the call is not said
    if (!handleLine(stay, line)) break;
    flushNotices();
  }

  leave(stay);
  if (member && member != &idleMember) member->options = savedOptions;
  ch.lineNote = savedNote;
}

void setCardGameHooks(const CardGameHooks* hooks) { gameHooks = hooks; }
const CardGameHooks* cardGameHooks() { return gameHooks; }

void installChatRooms() {
  for (int kind = kKindChatRoom1; kind <= kKindChatRoom4; ++kind) registerKind(kind, &runRoom);
  installTelegrams();
}

}  // namespace velt
