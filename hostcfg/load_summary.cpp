/*
 * Loads the environment file, then the member, menu and board files whose paths it gives, and
 * prints how many entries each held. The environment must come first, since dataFile builds the
 * other paths from it. The tables are local and are dropped on return, so the caller gets just the
 * printed text and the status.
 */
#include "hostcfg/load_summary.h"

#include <array>
#include <cstdio>
#include <vector>

#include "shared/board_entry.h"
#include "shared/env_config.h"
#include "shared/member_array.h"
#include "shared/menu_entry.h"
#include "shared/rights_table.h"

namespace velt::hostcfg {

int loadAndSummarise(const std::string& argument, const std::string& programPath,
                     void (*print)(const std::string& text)) {
  EnvConfig env;
  EnvLocation where = loadEnvConfig(env, argument, programPath);
  if (!where.found) {
    print("環境ファイルがありません. 新しく作成します: " + where.path + "\r\n");
    return 1;
  }
  print("環境ファイル: " + where.path + "\r\n");

  MemberArray members;
  // Passes repair messages on to print; the second callback does nothing.
  RepairOutput repair{[print](std::string_view t) { print(std::string(t)); }, [] {}};
  int memberCount = loadMemberArray(env.dataFile(kUserIdFile), members, repair);
  std::vector<MenuEntry> menus(240);
  int menuCount = loadMenuFile(env.dataFile(kMenuFile), menus);
  std::array<BoardEntry, kBoardCount> boards{};
  int boardCount = loadBoardList(env.dataFile(kBoardListFile), boards);

  char line[160];
  // A negative count from a loader is shown as 0 and does not change the exit status.
  std::snprintf(line, sizeof line, "会員 %d 名, メニュー %d 件, 掲示板リスト %d 件\r\n", memberCount < 0 ? 0 : memberCount,
                menuCount < 0 ? 0 : menuCount, boardCount < 0 ? 0 : boardCount);
  print(line);
  return 0;
}

}  // namespace velt::hostcfg
