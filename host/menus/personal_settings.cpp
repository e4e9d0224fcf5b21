// The settings with a dialog: password, log name and stop lines; and the
// registration of every settings kind.
#include "host/menus/personal_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/menus/login.h"
#include "host/menus/menu_dispatch.h"
#include "host/menus/settings_internal.h"
#include "host/menus/who_list.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr size_t kPasswordMinimum = 3;
constexpr int kPasswordBuffer = 9;  // getPassword takes up to 8 bytes
constexpr int kLogNameLimit = 18;
constexpr size_t kLogNameWidth = 20;
constexpr int kStopLinesLimit = 10;
constexpr int kStopLinesLowest = 10;
constexpr int kStopLinesHighest = 40;

// Reads a password after its prompt; returns its length.
int askPassword(const char* prompt, char (&buffer)[kPasswordBuffer]) {
  putString(prompt);
  std::memset(buffer, 0, sizeof buffer);
  return getPassword(buffer);
}

}  // namespace

void changePassword() {
  MemberRecord* member = settings::callerRecord();
  newLine();
  // Every caller of a guest ID shares its record: one guest must not lock
  // the others out (or in) by changing the common password.
  if (member == nullptr || isGuest(*member)) {
    pagedLine("中止します.");
    return;
  }
  pagedLine("本人の確認のため,パスワードを入力してください.");
  char typed[kPasswordBuffer];
  if (askPassword("PassWord:", typed) == 0) {
    pagedLine("中止します.");
    return;
  }
  // An empty stored password never matches: such a member cannot set one here.
  if (!equalsIgnoreAsciiCase(typed, fixedString(member->password))) {
    pagedLine("パスワードが不正です.");
    return;
  }
  pagedLine("では,新しいパスワードを入力してください.");
  char first[kPasswordBuffer];
  if (askPassword("New PassWord:", first) < static_cast<int>(kPasswordMinimum)) {
    pagedLine("パスワードは最低3バイト必要です.");
    return;
  }
  pagedLine("確認の為に,もういちど入力してください.");
  char second[kPasswordBuffer];
  askPassword("New PassWord:", second);
  if (!equalsIgnoreAsciiCase(first, second)) {
    pagedLine("パスワードが不正です.");
    return;
  }
  // One store without a switch point; the rest of the field is zeroed so no
  // part of the old password stays behind in the member file.
  setFixedString(member->password, first);
  pagedLine("パスワードを変更しました.");
}

void changeLogName() {
  ChannelContext& ch = ownChannel();
  MemberRecord* member = settings::callerRecord();
  if (member == nullptr) return;
  char* shown = ch.logName ? ch.logName : member->logName;
  newLine();
  std::string line = "現在のログネームは " + fixedString(shown, kLogNameWidth) + " です.";
  pagedLine(line.c_str());
  pagedLine("新しいログネームを入力してください.");
  putString("LogName :");
  inputField(kLogNameLimit);
  char typed[kLogNameWidth] = {};
  if (getLine(typed, kLogNameLimit) <= 0) {
    pagedLine("中止します.");
    return;
  }
  // A guest's name lives in the channel's own buffer; the guest record's
  // name is shared by every guest and stays as it is. The buffer is filled
  // before logName is pointed at it, both without a switch point, so other
  // tasks never see a half-written name.
  char* target = isGuest(*member) ? ch.guestName : member->logName;
  std::memcpy(target, typed, kLogNameWidth);
  ch.logName = target;
  line = "ログネームを " + fixedString(typed) + " に変更しました.";
  pagedLine(line.c_str());
}

void setStopLines() {
  MemberRecord* member = settings::callerRecord();
  if (member == nullptr) return;
  newLine();
  char line[64];
  if (member->stopLines != 0) {
    std::snprintf(line, sizeof line, "現在は %d 行に設定されています.", member->stopLines);
    pagedLine(line);
  } else {
    pagedLine("現在の設定では,停止しません.");
  }
  pagedLine("何行毎にメッセージを停止しますか？");
  putString("10~40行/0:停止しない:");
  char typed[kStopLinesLimit + 1] = {};
  getLine(typed, kStopLinesLimit);
  if (std::strcmp(typed, "0") == 0) {
    pagedLine("停止しなくなります.");
    member->stopLines = 0;
    return;
  }
  int value = parseNumber(typed);
  if (value < kStopLinesLowest || value > kStopLinesHighest) {
    pagedLine("設定を中止します.");
    return;
  }
  member->stopLines = static_cast<uint8_t>(value);
  std::snprintf(line, sizeof line, " %d 行毎に停止します.", value);
  pagedLine(line);
}

namespace {

// The engine's handler shape around an operation without arguments.
template <void (*Operation)()>
int runSetting(const MenuEntry&) {
  Operation();
  return 0;
}

}  // namespace

void installPersonalSettings() {
  registerKind(kKindPassword, &runSetting<changePassword>);
  registerKind(kKindLogName, &runSetting<changeLogName>);
  registerKind(kKindStopLines, &runSetting<setStopLines>);
  registerKind(kKindColourOff, &runSetting<colourOff>);
  registerKind(kKindColourOn, &runSetting<colourOn>);
  registerKind(kKindTenKeyOn, &runSetting<tenKeyOn>);
  registerKind(kKindTenKeyOff, &runSetting<tenKeyOff>);
  registerKind(kKindExpertMode, &runSetting<expertOn>);
  registerKind(kKindNormalMode, &runSetting<expertOff>);
  registerKind(kKindTalkToggle, &runSetting<toggleTalk>);
  registerKind(kKindSysopCall, &runSetting<callOperator>);
  registerKind(kKindWhoList, &runSetting<showWho>);
}

}  // namespace velt
