// The per-line screens of the environment settings: the channel list, the
// line screen, channel 1's speed and the modem commands.
#include <algorithm>
#include <cstdio>

#include "hostcfg/env_settings.h"
#include "hostcfg/field_edit.h"
#include "hostcfg/screen_toolkit.h"
#include "shared/fixed_string.h"

namespace velt::hostcfg {

namespace {

// Highest channel number that the channel list offers and lineScreen accepts; channels count from
// 1.
constexpr int kMaxChannels = 17;
constexpr int kModemCommandWidth = 35;

struct SpeedChoice {
  const char* text;
  uint16_t code;
};

// The position in this table is the item number less one, and the code is what goes into
// ch1SpeedCode. Each code must give the rate in its text through speedFromCode: 2 gives 75 * 4 =
// 300, 9 gives 75 * 512 = 38400. Code 3, which would be 600, is not offered.
const SpeedChoice kSpeeds[] = {
    {"３００bps", 2},   {"１２００bps", 4},  {"２４００bps", 5},   {"４８００bps", 6},
    {"９６００bps", 7}, {"１９２００bps", 8}, {"３８４００bps", 9},
};
constexpr int kSpeedCount = 7;

const char* const kModemCommandNames[3] = {"デフォルト", "モデムコマンド２", "モデムコマンド３"};

std::string modemCommandText(const EnvConfig& env, int index) {
  // The index can come straight from a channel's stored byte, so a number outside the three
  // commands shows as empty text instead of reading past the array.
  if (index < 0 || index > 2) return {};
  return fixedString(env.modemCommand[index], kEnvPathWidth);
}

void drawModemCommands(Screen& screen, const EnvConfig& env) {
  drawScreen(screen, "　モデムコマンド設定");
  drawItem(screen, 0, "設定終了");
  for (int i = 0; i < 3; ++i) drawItemValue(screen, i + 1, kModemCommandNames[i], modemCommandText(env, i));
}

// Indexes the line tables with ch unchecked; lineScreen tests the range before it calls this.
void drawLineScreen(Screen& screen, const EnvConfig& env, int ch) {
  uint16_t options = env.lineOptions[ch];
  drawScreen(screen, "　回線設定設定");
  drawItem(screen, 0, "設定終了");
  // The speed is kept for channel 1 alone. The dashes hold the row for other channels, so the
  // items below keep their numbers, and lineScreen answers item 1 with the bell there.
  if (ch == 1) drawItemValue(screen, 1, "シリアルポート速度(bps)", numberText(speedFromCode(env.ch1SpeedCode)));
  else drawItem(screen, 1, "--------");
  drawItemValue(screen, 2, "回線モード", bitLabel(options, kLineDirectCable, "モデム", "直結(ｸﾛｽｹｰﾌﾞﾙ)"));
  drawItemValue(screen, 3, "チャット制限", bitLabel(options, kLineChatLimit, "なし", "あり"));
  // A direct cable has no modem: its modem settings stay in the record but
  // are neither shown nor offered.
  if (options & kLineDirectCable) return;
  drawItemValue(screen, 4, "モデム設定", modemCommandText(env, env.lineModemCommand[ch]));
  drawItemValue(screen, 5, "回線タイマー", bitLabel(options, kLineTimer, "無効", "有効"));
  drawItemValue(screen, 6, "着信モード", bitLabel(options, kLineManualAnswer, "自動", "手動"));
}

}  // namespace

unsigned speedFromCode(unsigned code) {
  // The limit keeps the shift well inside 32 bits: code 16 gives 4915200. Code 7 gives 75 * 128 =
  // 9600.
  if (code > 16) return 0;
  return 75u << code;
}

void lineSettings(Screen& screen, EnvConfig& env) {
  if (env.maxLines == 0) {
    screen.bell();
    return;
  }
  // With maxLines at 40 the list still ends at channel 17.
  int lines = std::min<int>(env.maxLines, kMaxChannels);
  drawScreen(screen, "　回線を選択して下さい");
  drawItem(screen, 0, "中止");
  for (int ch = 1; ch <= lines; ++ch) {
    char text[32];
    std::snprintf(text, sizeof text, "チャンネル %d", ch);
    drawItem(screen, ch, text);
  }
  int channel = selectItem(screen, lines, 0);
  if (channel == 0) return;
  lineScreen(screen, env, channel);
}

void lineScreen(Screen& screen, EnvConfig& env, int ch) {
  if (ch < 1 || ch > kMaxChannels) return;
  int item = 0;
  for (;;) {
    drawLineScreen(screen, env, ch);
    // Must match the rows drawLineScreen has just drawn. It is worked out again each round,
    // because item 2 flips the cable bit and with it whether items 4 to 6 exist.
    int last = (env.lineOptions[ch] & kLineDirectCable) ? 3 : 6;
    item = selectItem(screen, last, std::min(item, last));
    uint16_t& options = env.lineOptions[ch];
    switch (item) {
      case 0:
        return;
      case 1:
        if (ch == 1) speedScreen(screen, env);
        else screen.bell();
        break;
      case 2:
        options = toggleBits(options, kLineDirectCable);
        break;
      case 3:
        options = toggleBits(options, kLineChatLimit);
        break;
      case 4:
        chooseModemCommand(screen, env, ch);
        break;
      case 5:
        options = toggleBits(options, kLineTimer);
        break;
      case 6:
        options = toggleBits(options, kLineManualAnswer);
        break;
    }
  }
}

void speedScreen(Screen& screen, EnvConfig& env) {
  int item = 0;
  for (;;) {
    drawScreen(screen, "　シリアルポート(１チャンネル)速度設定");
    char done[48];
    std::snprintf(done, sizeof done, "設定終了(%ubps)", speedFromCode(env.ch1SpeedCode));
    drawItem(screen, 0, done);
    for (int i = 0; i < kSpeedCount; ++i) drawItem(screen, i + 1, kSpeeds[i].text);
    item = selectItem(screen, kSpeedCount, item);
    if (item == 0) return;
    // Takes effect in the image at once, and the next round shows it in item 0: choosing item 5
    // stores code 7 and the text becomes 9600bps. There is no way to cancel back to the earlier
    // speed.
    env.ch1SpeedCode = kSpeeds[item - 1].code;
  }
}

void chooseModemCommand(Screen& screen, EnvConfig& env, int ch) {
  if (ch < 0 || ch >= kEnvLineSlots) return;
  drawModemCommands(screen, env);
  int current = env.lineModemCommand[ch];
  // Stored numbers 0 to 2 are items 1 to 3, so the cursor starts on the channel's present command.
  // A stored number above 2 matches no item and starts on item 0, which leaves it unchanged.
  int item = selectItem(screen, 3, current <= 2 ? current + 1 : 0);
  if (item == 0) return;
  env.lineModemCommand[ch] = static_cast<uint8_t>(item - 1);
}

// Channels store just the number of a command, so a changed text applies to every channel that
// uses that number.
void editModemCommands(Screen& screen, EnvConfig& env) {
  int item = 0;
  for (;;) {
    drawModemCommands(screen, env);
    item = selectItem(screen, 3, item);
    if (item == 0) return;
    char* field = env.modemCommand[item - 1];
    // editText changes its text even when ESC ends it, so it works on a copy and the record is
    // written only after Enter.
    std::string copy = fixedString(field, kEnvPathWidth);
    screen.gotoXY(kFieldColumn, itemRow(item));
    if (editText(screen, copy, kModemCommandWidth) == 0) setFixedString(field, kEnvPathWidth, copy);
  }
}

}  // namespace velt::hostcfg
