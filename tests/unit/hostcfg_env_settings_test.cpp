// The environment screens: system settings, lines, speed, modem commands,
// extension board, mail retention and the answer timer, all on the image in
// memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostcfg/env_settings.h"
#include "shared/fixed_string.h"
#include "tests/unit/hostcfg_test_support.h"

namespace velt::hostcfg::testing {
namespace {

// Runs each settings screen on an environment image held in memory, which starts from the defaults
// for every test. A test changes the image where needed, queues the keys, calls the screen
// function and then checks the image, the screen model and the raw output. The keys must be queued
// before the call, since the screen reads them until it closes; an exhausted queue acts as ESC.
// The model shows only the final state, so text that was later overdrawn is looked for in the
// output.
class EnvSettingsTest : public HostcfgScreenTest {
 protected:
  EnvConfig env = defaultEnvConfig();
};

TEST_F(EnvSettingsTest, SystemSettingsShowsEveryValue) {
  setFixedString(env.dataPath, "A:\\DATA\\");
  env.maxLines = 2;
  keys(kEsc);
  systemSettings(screen_, env);
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "　システム設定");
  // Item n stands on row n + 6, so item 6 is on row 12 and Ａ, the tenth, on row 16. The value's
  // opening bracket is in column 40.
  EXPECT_EQ(m.text(12, 7).rfind("[  ６] 各種データ用パス ", 0), 0u);
  EXPECT_EQ(m.text(12, 40), "[A:\\DATA\\]");
  EXPECT_EQ(m.text(14, 40), "[1000]");
  EXPECT_EQ(m.text(15, 40), "[120]");
  EXPECT_EQ(m.text(16, 7).rfind("[  Ａ] 最大回線数(0-17) ", 0), 0u);
  EXPECT_EQ(m.text(16, 40), "[2]");
}

TEST_F(EnvSettingsTest, PathTakenOverOnEnterOnlyAndStoredAsTyped) {
  setFixedString(env.mailPath, "OLD");
  // Item 6 (data path): type DATA and Enter. Item 5 (mail path): erase and
  // type, then ESC.
  keys("6\r" "DATA\r");
  keys("5\r" "\x08\x08\x08NEW\x1b");
  keys(kEsc);
  systemSettings(screen_, env);
  EXPECT_EQ(fixedString(env.dataPath), "DATA");
  // No backslash is added to the typed path, so the file name follows it directly.
  EXPECT_EQ(env.dataFile("USER.DAT"), "DATAUSER.DAT");
  EXPECT_EQ(fixedString(env.mailPath), "OLD");
  EXPECT_FALSE(keysLeft());
}

TEST_F(EnvSettingsTest, PathFieldOpensAtColumnFortyOneAndHoldsTwentyFiveBytes) {
  keys("1\r" + std::string(30, 'x') + "\r");
  keys(kEsc);
  systemSettings(screen_, env);
  // Of the 30 bytes typed, the last five are dropped.
  EXPECT_EQ(fixedString(env.boardPath[0]), std::string(25, 'x'));
  EXPECT_NE(output().find("\x1b[7;41H\x1b[>5l_________________________]"), std::string::npos);
}

TEST_F(EnvSettingsTest, NumbersOutOfRangeRingAndKeepTheFieldOpen) {
  // A refused number stays in the field, so two backspaces remove "30" before 500 is typed.
  keys("8\r" "30\r" "\x08\x08" "500\r");  // members: 30 refused, then 500
  keys("9\r" "250\r" "\x1b");             // menus: 250 refused, then ESC
  keys("a\r" "17\r");                     // lines
  keys(kEsc);
  systemSettings(screen_, env);
  EXPECT_EQ(env.maxMembers, 500);
  // ESC after the refusal leaves the default 120 in place.
  EXPECT_EQ(env.maxMenus, 120);
  EXPECT_EQ(env.maxLines, 17);
  EXPECT_EQ(model().bells, 2);
  EXPECT_FALSE(keysLeft());
}

TEST_F(EnvSettingsTest, LineSettingsWithoutLinesRingsAndStaysInTheMenu) {
  env.maxLines = 0;
  // Item 2 rings instead of opening an empty channel list, so the ESC that follows closes the menu
  // itself.
  keys("2\r" "\x1b");
  environmentSettings(screen_, env);
  ScreenModel m = model();
  EXPECT_EQ(m.bells, 1);
  EXPECT_EQ(output().find("回線を選択して下さい"), std::string::npos);
  EXPECT_FALSE(keysLeft());
}

TEST_F(EnvSettingsTest, ChannelListOffersOneItemPerLine) {
  env.maxLines = 3;
  keys("4\r");  // beyond the last channel: nothing, Enter takes item 0
  lineSettings(screen_, env);
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "　回線を選択して下さい");
  EXPECT_EQ(m.text(6, 7), "[  ０] 中止");
  EXPECT_EQ(m.text(9, 7), "[  ３] チャンネル 3");
  // Item 0 and three channels fill rows 6 to 9; row 10 would hold a fourth channel.
  EXPECT_EQ(m.row(10), "");
  EXPECT_FALSE(keysLeft());
}

TEST_F(EnvSettingsTest, DirectModeHidesTheModemItemsAndKeepsTheirBits) {
  env.maxLines = 3;
  env.lineOptions[2] = kLineTimer | kLineManualAnswer;
  // Channel 2, switch to direct: item 4 cannot be chosen any more.
  keys("2\r" "2\r" "4");
  lineSettings(screen_, env);  // the queue ends inside the line screen: ESC
  // Hiding the items must not clear their bits, or switching back from direct cable would lose the
  // timer and answer settings.
  EXPECT_EQ(env.lineOptions[2], kLineDirectCable | kLineTimer | kLineManualAnswer);
  std::string out = output();
  ScreenModel m = model();
  EXPECT_EQ(m.text(8, 40), "[直結(ｸﾛｽｹｰﾌﾞﾙ)]");
  // Rows 10 and 12 belong to items 4 and 6, which a direct cable leaves blank.
  EXPECT_EQ(m.row(10), "");
  EXPECT_EQ(m.row(12), "");
  // The speed belongs to channel 1 alone, so channel 2 shows dashes.
  EXPECT_EQ(m.text(7, 7), "[  １] --------");
}

TEST_F(EnvSettingsTest, SwitchingBackShowsTheKeptValues) {
  env.lineOptions[2] = kLineDirectCable | kLineTimer;
  env.lineModemCommand[2] = 1;
  setFixedString(env.modemCommand[1], "ATZ");
  // Item 2 is a toggle: with the direct bit already set it clears it, and the modem items return.
  keys("2\r" + kEsc);
  lineScreen(screen_, env, 2);
  ScreenModel m = model();
  EXPECT_EQ(env.lineOptions[2], kLineTimer);
  EXPECT_EQ(m.text(10, 40), "[ATZ]");
  EXPECT_EQ(m.text(11, 40), "[有効]");
  EXPECT_EQ(m.text(12, 40), "[自動]");
  EXPECT_EQ(m.text(9, 40), "[なし]");
}

TEST_F(EnvSettingsTest, TogglesFlipOneBitEach) {
  // Item 3 is pressed twice and cancels itself out, which leaves the bits of items 5 and 6.
  keys("3\r" "5\r" "6\r" "3\r" + kEsc);
  lineScreen(screen_, env, 3);
  EXPECT_EQ(env.lineOptions[3], kLineTimer | kLineManualAnswer);
  EXPECT_EQ(env.lineOptions[2], 0);
}

TEST_F(EnvSettingsTest, SpeedOnlyForChannelOne) {
  keys("1\r" + kEsc);
  lineScreen(screen_, env, 2);
  EXPECT_EQ(model().bells, 1);
  EXPECT_EQ(env.ch1SpeedCode, 7);
}

TEST_F(EnvSettingsTest, ChoosingASpeedStoresItsCodeAndShowsIt) {
  // The speed screen stays open after a choice and reports the current speed again, so both 9600,
  // the default, and 19200 appear in the output. Item 0 closes it.
  keys("1\r" "6\r" "0\r" + kEsc);
  lineScreen(screen_, env, 1);
  EXPECT_EQ(env.ch1SpeedCode, 8);
  std::string out = output();
  EXPECT_NE(out.find("設定終了(9600bps)"), std::string::npos);
  EXPECT_NE(out.find("設定終了(19200bps)"), std::string::npos);
  ScreenModel m = model();
  EXPECT_EQ(m.text(7, 40), "[19200]");
}

struct SpeedCase {
  int item;
  int code;
  unsigned bps;
};

// Codes are not item numbers: item 1 is code 2, and from item 2 on the code is the item plus 2, so
// 3 is skipped. The image carries over, so each case starts on the speed chosen before it. An
// unknown code gives 0.
TEST_F(EnvSettingsTest, EverySpeedItem) {
  const SpeedCase cases[] = {{1, 2, 300}, {2, 4, 1200}, {3, 5, 2400}, {4, 6, 4800},
                             {5, 7, 9600}, {6, 8, 19200}, {7, 9, 38400}};
  for (const SpeedCase& c : cases) {
    keys(std::to_string(c.item) + "\r" + kEsc);
    speedScreen(screen_, env);
    EXPECT_EQ(env.ch1SpeedCode, c.code) << c.item;
    EXPECT_EQ(speedFromCode(env.ch1SpeedCode), c.bps);
  }
  EXPECT_EQ(speedFromCode(40), 0u);
}

TEST_F(EnvSettingsTest, ModemCommandChoiceReturnsAtOnce) {
  keys("3\r");
  chooseModemCommand(screen_, env, 1);
  // Commands are stored counting from 0, so item 3 is command 2.
  EXPECT_EQ(env.lineModemCommand[1], 2);
  // Moving to item 1 without Enter changes nothing; ESC drops the move.
  keys("1" + kEsc);
  chooseModemCommand(screen_, env, 1);
  EXPECT_EQ(env.lineModemCommand[1], 2);
  keys("0\r");
  chooseModemCommand(screen_, env, 1);
  EXPECT_EQ(env.lineModemCommand[1], 2);
  EXPECT_FALSE(keysLeft());
}

TEST_F(EnvSettingsTest, ModemCommandEditorStaysUntilItemZero) {
  setFixedString(env.modemCommand[0], "ATZ");
  keys("2\r" "AT&F\r");
  // The edit would have made "ATX", but ESC closes the field without storing it and the list stays
  // open for the next item.
  keys("1\r" "\x08" "X\x1b");
  keys("3\r" + std::string(40, 'A') + "\r");
  keys("0\r");
  editModemCommands(screen_, env);
  EXPECT_EQ(fixedString(env.modemCommand[0]), "ATZ");
  EXPECT_EQ(fixedString(env.modemCommand[1]), "AT&F");
  // A command holds 35 bytes; the other five typed are dropped.
  EXPECT_EQ(fixedString(env.modemCommand[2]), std::string(35, 'A'));
  EXPECT_FALSE(keysLeft());
}

TEST_F(EnvSettingsTest, BoardTypeSetsAndClearsBitZeroOnly) {
  // Bit 7 is set beforehand to show that choosing a board leaves the other bits alone: 0x80
  // becomes 0x81 and then 0x80 again.
  env.boardType = 0x80;
  keys("2\r");
  boardTypeScreen(screen_, env);
  EXPECT_EQ(env.boardType, 0x81);
  keys("1\r");
  boardTypeScreen(screen_, env);
  EXPECT_EQ(env.boardType, 0x80);
  env.boardType = 0x01;
  keys("0\r");
  boardTypeScreen(screen_, env);
  EXPECT_EQ(env.boardType, 0x01);
  keys(kEsc);
  environmentSettings(screen_, env);
  EXPECT_EQ(model().text(10, 40), "[PIO-9032B(C)]");
}

TEST_F(EnvSettingsTest, MailHoldMonthsChosenFromTheList) {
  env.mailHoldMonths = 5;
  // Deleted mail: 3 months. Ordinary mail: the list starts on 5 months; ESC.
  keys("1\r" "4\r");
  keys("2\r" "\x1b");
  keys(kEsc);
  mailHoldSettings(screen_, env);
  EXPECT_EQ(env.deletedMailHoldMonths, 3);
  EXPECT_EQ(env.mailHoldMonths, 5);
  ScreenModel m = model();
  EXPECT_EQ(m.text(7, 40), "[送信後 3 ヶ月保留]");
  EXPECT_EQ(m.text(8, 40), "[送信後 5 ヶ月保留]");
  EXPECT_NE(output().find("番号  [  ６]"), std::string::npos);  // started on 5 months
}

TEST_F(EnvSettingsTest, MailHoldZeroLabelsAndTwelveMonths) {
  env.deletedMailHoldMonths = 4;
  keys("1\r" "1\r");                       // 0 months
  keys("2\r" + std::string(13, '\x0a') + "\r");  // down to 12 months
  keys(kEsc);
  mailHoldSettings(screen_, env);
  EXPECT_EQ(env.deletedMailHoldMonths, 0);
  EXPECT_EQ(env.mailHoldMonths, 12);
  env.mailHoldMonths = 0;
  keys(kEsc);
  mailHoldSettings(screen_, env);
  ScreenModel m = model();
  // Zero has opposite meanings in the two fields: deleted mail is not kept at all, while ordinary
  // mail is never deleted.
  EXPECT_EQ(m.text(7, 40), "[保留しない]");
  EXPECT_EQ(m.text(8, 40), "[削除しない]");
}

TEST_F(EnvSettingsTest, TimerShowsOnePerHour) {
  // A set bit 0 blocks the hour, and the screen shows the inverse: 0 at hour 3 and 1 at the
  // others.
  env.answerTimer[3] = 0x01;
  keys(kEsc);
  timerScreen(screen_, env);
  ScreenModel m = model();
  EXPECT_EQ(m.text(5, 9), "000000000011111111112222");
  EXPECT_EQ(m.text(6, 9), "012345678901234567890123 (時)");
  EXPECT_EQ(m.row(8), "着信    111011111111111111111111");
  EXPECT_TRUE(m.cursorHidden());
}

TEST_F(EnvSettingsTest, TimerZerosEverywhereBlockEveryHour) {
  env.answerTimer[5] = 0x80;
  keys(std::string(24, '0') + "\r");
  timerScreen(screen_, env);
  for (int h = 0; h < 24; ++h) EXPECT_EQ(env.answerTimer[h] & 0x01, 1) << h;
  // Only bit 0 is the block flag; the 0x80 already in the entry survives.
  EXPECT_EQ(env.answerTimer[5], 0x81);
  EXPECT_EQ(model().row(8), "着信    " + std::string(24, '0'));
}

TEST_F(EnvSettingsTest, TimerEscLeavesTheTableAlone) {
  uint8_t before[24];
  for (int h = 0; h < 24; ++h) env.answerTimer[h] = static_cast<uint8_t>(h * 3);
  std::memcpy(before, env.answerTimer, 24);
  // After 24 digits the cursor has wrapped to hour 0, where "1" is typed. None of this reaches the
  // image, since only Enter stores the table.
  keys(std::string(24, '0') + "1" + kEsc);
  timerScreen(screen_, env);
  EXPECT_EQ(std::memcmp(before, env.answerTimer, 24), 0);
}

TEST_F(EnvSettingsTest, TimerCursorWrapsBothWays) {
  // Left from hour 0 goes to 23; "0" there wraps on to hour 0; right, "0" at
  // hour 1; back twice to hour 0, where "1" clears it.
  keys(kLeft + "0" + kRight + "0" + kLeft + kLeft + "1" + kEnter);
  // Both hours start with the opposite of what the keys set, so an edit that went astray would
  // show. Hour 2 is only passed over and must stay 0.
  env.answerTimer[23] = 0;
  env.answerTimer[0] = 1;
  timerScreen(screen_, env);
  EXPECT_EQ(env.answerTimer[23], 0x01);
  EXPECT_EQ(env.answerTimer[0], 0x00);
  EXPECT_EQ(env.answerTimer[1], 0x01);
  EXPECT_EQ(env.answerTimer[2], 0x00);
}

TEST_F(EnvSettingsTest, EnvironmentMenuKeepsItsItem) {
  // Timer (6), leave it, then Enter again opens the timer a second time.
  keys("6\r" + kEsc + "\r" + kEsc + kEsc);
  environmentSettings(screen_, env);
  std::string out = output();
  size_t first = out.find("タイマー設定(1");
  ASSERT_NE(first, std::string::npos);
  // The search resumes past the first title, so a single drawing of the timer cannot satisfy both
  // checks.
  EXPECT_NE(out.find("タイマー設定(1", first + 1), std::string::npos);
  EXPECT_FALSE(keysLeft());
}

}  // namespace
}  // namespace velt::hostcfg::testing
