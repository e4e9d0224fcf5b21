// The host environment screens: they edit the in-memory VELT.CFG image
// (directories, table sizes, line settings, modem commands, extension
// board, mail retention, answer timer). Nothing is written to disk here.
#pragma once

#include "hostcfg/screen.h"
#include "shared/env_config.h"

namespace velt::hostcfg {

// "　ホスト環境設定": the environment menu and everything behind it.
void environmentSettings(Screen& screen, EnvConfig& env);

// "　システム設定": paths and table sizes (also shown at start when no
// environment file was found).
void systemSettings(Screen& screen, EnvConfig& env);

// "回線設定": rings the bell when no line is configured, otherwise the
// channel list and the chosen channel's line screen.
void lineSettings(Screen& screen, EnvConfig& env);
void lineScreen(Screen& screen, EnvConfig& env, int channel);
void speedScreen(Screen& screen, EnvConfig& env);

// "　モデムコマンド設定" as a choice for one channel (returns at once) and
// as the editor of the three command strings (stays until item 0).
void chooseModemCommand(Screen& screen, EnvConfig& env, int channel);
void editModemCommands(Screen& screen, EnvConfig& env);

void boardTypeScreen(Screen& screen, EnvConfig& env);
void mailHoldSettings(Screen& screen, EnvConfig& env);
void timerScreen(Screen& screen, EnvConfig& env);

// The bit rate of a speed code, 75 * 2^code; 0 for a code no port has.
unsigned speedFromCode(unsigned code);

}  // namespace velt::hostcfg
