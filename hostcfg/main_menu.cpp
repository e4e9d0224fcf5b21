#include "hostcfg/main_menu.h"

#include <memory>
#include <string>
#include <vector>
#include <new>

#include "hostcfg/board_settings.h"
#include "hostcfg/env_settings.h"
#include "hostcfg/field_edit.h"
#include "hostcfg/member_settings.h"
#include "hostcfg/menu_designer.h"
#include "hostcfg/rights_settings.h"
#include "hostcfg/save_report.h"
#include "hostcfg/screen_toolkit.h"
#include "hostcfg/signup_settings.h"
#include "hostcfg/stale_saves.h"
#include "platform/board_lock.h"
#include "platform/dos_file.h"
#include "platform/stop_signals.h"
#include "shared/fixed_string.h"

namespace velt::hostcfg {

namespace {

constexpr int kPathFieldWidth = 35;

void printNotice(Screen& screen) {
  screen.printAt(1, 23, kMakerNotice);
}

// The member array is the one large table; without room for all 2000
// members the utility cannot work.
std::unique_ptr<ConfigData> allocateData() {
  std::unique_ptr<ConfigData> data(new (std::nothrow) ConfigData);
  if (!data) return nullptr;
  try {
    data->members.members.reserve(kHostcfgMemberLimit);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return data;
}

// What the operator reads when the data directory is another program's.
void tellBoardInUse(Screen& screen, const platform::BoardLock& lock, const std::string& dir) {
  std::string who = lock.holder() ? " (pid " + std::to_string(lock.holder()) + ")" : "";
  screen.putText("データディレクトリ " + platform::boardLockPath(dir) + " は他のプログラム" + who +
                 "が使っています.\r\n");
  screen.putText("hekito (ホスト) か別の hekito-cfg を止めてから, もう一度起動してください.\r\n");
}

// A data path that names no directory (a typing error, a disk not mounted)
// would show empty tables as if every member and board were gone: the
// operator is told before the main menu.
void tellNoDataDirectory(Screen& screen, const std::string& dir) {
  drawScreen(screen, "　データディレクトリがありません");
  screen.printAt(kItemColumn, kFirstItemRow, "データディレクトリ " + platform::boardLockPath(dir) + " がありません.");
  screen.printAt(kItemColumn, kFirstItemRow + 1, "会員・メニュー・ボード・権限の表は空で始まります.");
  screen.printAt(kItemColumn, kFirstItemRow + 2, "「環境の設定」の「各種データ用パス」を確かめてください.");
  screen.printAt(kItemColumn, kFirstItemRow + 4, "何かキーを押してください.");
  screen.readKey();
}

// The utility rewrites the member files from the copy it loads, so it must
// not work beside the host or another hostcfg on the same data directory:
// either would undo the other's changes. Returns false (after telling the
// operator) when the board is in use.
bool holdBoard(Screen& screen, platform::BoardLock& lock, const EnvConfig& env) {
  std::string dir = fixedString(env.dataPath);
  platform::BoardLock::Result held = lock.acquire(dir);
  if (held == platform::BoardLock::Result::NoDirectory) tellNoDataDirectory(screen, dir);
  if (held == platform::BoardLock::Result::Held) removeStaleSaves(env);
  if (held != platform::BoardLock::Result::InUse) return true;
  screen.putText("\x1b[2J\x1b[1;1H");
  tellBoardInUse(screen, lock, dir);
  screen.putText("ファイルは何も変更していません.\r\n");
  return false;
}

// A data path changed in the system settings is where the tables go from
// now on, so it is held the same way; one that another program holds is
// not taken (the path stays as it was), or the save would overwrite that
// program's files.
void holdChangedDataPath(Screen& screen, ConfigData& data, const std::string& before) {
  std::string now = fixedString(data.env.dataPath);
  if (now == before || data.boardLock.acquire(now) != platform::BoardLock::Result::InUse) return;
  setFixedString(data.env.dataPath, before);
  drawScreen(screen, "　データ用パスは変更しません");
  screen.gotoXY(1, kFirstItemRow);
  tellBoardInUse(screen, data.boardLock, now);
  screen.putText("データ用パスは " + before + " のままです.\r\n\r\n何かキーを押してください.");
  screen.readKey();
}

}  // namespace

int runHostcfg(Screen& screen, const std::string& argument, const std::string& programPath) {
  screen.hideCursor();
  std::unique_ptr<ConfigData> data = allocateData();
  if (!data) {
    screen.putText("\nメモリが確保出来ません.");
    return 1;
  }
  fillKindNames(data->kindNames);

  EnvLocation where = loadEnvConfig(data->env, argument, programPath);
  data->envPath = where.path;
  if (!where.found) {
    data->env = defaultEnvConfig();
    systemSettings(screen, data->env);
  }

  if (!holdBoard(screen, data->boardLock, data->env)) {
    screen.showCursor();
    return kExitBoardInUse;
  }
  loadTables(screen, *data);
  mainMenu(screen, *data);
  screen.showCursor();
  return 0;
}

void mainMenu(Screen& screen, ConfigData& data) {
  int item = 0;
  for (;;) {
    if (screen.inputEnded()) break;
    drawScreen(screen, "　ファイルユーティリティー");
    drawItem(screen, 0, "設定終了");
    drawItem(screen, 1, "環境の設定");
    drawItem(screen, 2, "メニューの設定");
    drawItem(screen, 3, "電子掲示板の設定");
    drawItem(screen, 4, "会員データの設定");
    drawItem(screen, 5, "アクセス権限の設定");
    drawItem(screen, 6, "サインナップの設定");
    item = selectItem(screen, 6, item);
    if (screen.inputEnded()) break;
    switch (item) {
      case 0:
        if (saveDialog(screen, data) != kSaveContinue) {
          printNotice(screen);
          return;
        }
        break;
      case 1: {
        std::string dataPath = fixedString(data.env.dataPath);
        environmentSettings(screen, data.env);
        holdChangedDataPath(screen, data, dataPath);
        break;
      }
      case 2:
        menuDesigner(screen, data);
        break;
      case 3:
        boardSettings(screen, data);
        break;
      case 4:
        memberSettings(screen, data);
        break;
      case 5:
        rightsSettings(screen, data);
        break;
      case 6:
        signupSettings(screen, data);
        break;
      default:
        break;
    }
  }
  printNotice(screen);
}

namespace {

// The field with the name VELT.CFG is saved under; whichever key ends it,
// the name as it stands is used.
void askEnvironmentPath(Screen& screen, ConfigData& data) {
  drawTitleBar(screen);
  screen.printAt(1, kHeadingRow, "ファイル名:[");
  std::string path = data.envPath;
  editText(screen, path, kPathFieldWidth);
  data.envPath = path;
}

int writeEnvironmentFile(const ConfigData& data) {
  if (data.envPath.empty()) return -1;
  return saveEnvConfig(data.envPath, data.env);
}

std::string environmentName(const ConfigData& data) {
  return data.envPath.empty() ? std::string("(環境ファイル名なし)") : data.envPath;
}

}  // namespace

int saveDialog(Screen& screen, ConfigData& data) {
  drawScreen(screen, "　保存しますか？");
  drawItem(screen, 0, "継続する");
  drawItem(screen, 1, "環境ファイルのみ保存して終了");
  drawItem(screen, 2, "保存して終了");
  drawItem(screen, 3, "保存せず終了");
  int choice = selectItem(screen, 3, 0);
  // An input that has ended cannot confirm a save.
  if (screen.inputEnded()) return kSaveNothing;
  if (choice != kSaveEnvironment && choice != kSaveEverything) return choice;
  askEnvironmentPath(screen, data);
  std::vector<std::string> unsaved;
  {
    platform::StopSignalsHeld held;
    if (writeEnvironmentFile(data) != 0) unsaved.push_back(environmentName(data));
    if (choice == kSaveEverything)
      for (const std::string& path : saveTables(data)) unsaved.push_back(path);
  }
  if (!unsaved.empty()) {
    reportUnsaved(screen, unsaved);
    return kSaveContinue;
  }
  return choice;
}

int saveEnvironmentFile(Screen& screen, ConfigData& data) {
  askEnvironmentPath(screen, data);
  return writeEnvironmentFile(data);
}

}  // namespace velt::hostcfg
