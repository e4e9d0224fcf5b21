// The settings without a dialog: the option bits of the member record, talk
// refusal and the operator call.
#include "host/menus/personal_settings.h"
#include "host/menus/settings_internal.h"
#include "host/terminal/channel_io.h"

namespace velt {

namespace {

// Each change is one byte store, so other tasks reading the options (chat,
// telegrams) see either the old or the new value.
void setOptions(uint8_t bits) {
  if (MemberRecord* member = settings::callerRecord()) member->options |= bits;
}

void clearOptions(uint8_t bits) {
  if (MemberRecord* member = settings::callerRecord()) member->options &= static_cast<uint8_t>(~bits);
}

bool colourIsOn() {
  const MemberRecord* member = settings::callerRecord();
  return member != nullptr && (member->options & kOptionColour) != 0;
}

}  // namespace

void colourOff() {
  pagedLine("ＥＳＣ－Ｓを使用しません.");
  // The selector draws with escape sequences, so it goes with the colour.
  clearOptions(kOptionColour | kOptionTenKey);
}

void colourOn() {
  // Shown before the bit is set: in colour only if colour was already on.
  colourLine("ＥＳＣ－Ｓを使用します.", kAttrYellow);
  setOptions(kOptionColour);
}

void tenKeyOn() {
  if (!colourIsOn()) {
    colourLine("ＥＳＣ－ＳがＯＦＦの状態では使用できません.", kAttrRed);
    return;
  }
  colourLine("テンキーセレクタを使用します.", kAttrYellow);
  setOptions(kOptionTenKey);
}

void tenKeyOff() {
  colourLine("テンキーセレクタを使用しません.", kAttrYellow);
  clearOptions(kOptionTenKey);
}

void expertOn() {
  colourLine("エキスパートモードを使用します.", kAttrYellow);
  setOptions(kOptionExpert);
}

void expertOff() {
  colourLine("ノーマルモードを使用します.", kAttrYellow);
  clearOptions(kOptionExpert);
}

void toggleTalk() {
  ChannelContext& ch = ownChannel();
  if (ch.statusFlags & kStatusTalkRefused) {
    ch.statusFlags &= static_cast<uint16_t>(~kStatusTalkRefused);
    colourLine("トークを許可します.", kAttrYellow);
    return;
  }
  ch.statusFlags |= kStatusTalkRefused;
  colourLine("トークを禁止します.", kAttrYellow);
}

void callOperator() {
  if (sysopCallCount != 0) {
    colourLine("現在,呼び出し中です...", kAttrRed);
    return;
  }
  // Claimed before anything is shown: the output may switch tasks, and a
  // second caller must already find the call running.
  sysopCallCount = kSysopCallCounts;
  ++redrawCount;
  colourLine("シスオペを呼び出します...", kAttrYellow);
}

}  // namespace velt
