/*
 * Lists the unwritten files from the first item row down and returns after one key.
 */
#include "hostcfg/save_report.h"

#include "hostcfg/screen_toolkit.h"
#include "platform/dos_file.h"

namespace velt::hostcfg {

void reportUnsaved(Screen& screen, const std::vector<std::string>& paths) {
  drawScreen(screen, "　保存できませんでした");
  int row = kFirstItemRow;
  for (const std::string& path : paths)
    screen.printAt(kItemColumn, row++, dos::hostPath(path) + " が書き込めません.");
  // row already points below the last path, so the increment leaves one blank line.
  screen.printAt(kItemColumn, ++row, "ディスクの空きと書き込みの権限を確かめてください.");
  screen.printAt(kItemColumn, ++row, "変更はまだ残っています. もう一度保存できます.");
  screen.printAt(kItemColumn, row + 2, "何かキーを押してください.");
  screen.readKey();
}

}  // namespace velt::hostcfg
