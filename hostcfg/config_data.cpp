/*
 * Moves the tables between the files of the data path and ConfigData. Loading follows each file
 * with a check for bytes that the table did not take; saving writes the files one after another
 * and collects the paths that failed. Both build their paths from data.env, so the environment
 * must be filled in first.
 */
#include "hostcfg/config_data.h"

#include "hostcfg/member_files.h"
#include "platform/dos_file.h"
#include "shared/mail_files.h"
#include "shared/table_file.h"

namespace velt::hostcfg {

namespace {

// Saving rewrites each file from the table the load filled, so bytes the
// load could not take (a record cut short, records past the table) would
// go without a word: the operator is told, and the file as found is kept
// beside it. `whatWasRead` names what the load took ("会員 2 人分").
void tellWhatTheLoadLeftOut(const std::string& path, uint16_t recordSize, int loaded, const std::string& whatWasRead,
                            const RepairOutput& out) {
  // With nothing left over, or no way to print, the operator sees no message and no key is
  // awaited.
  LeftOut left = keepLeftOut(path, recordSize, loaded);
  if (left.bytes == 0 || !out.print) return;
  std::string copy = dos::hostPath(left.copy);
  out.print("\r\n" + dos::hostPath(path) + " の" + whatWasRead + "のあとの " + std::to_string(left.bytes) +
            " バイトは読めません. 保存すると消えます.");
  if (left.copied == LeftOut::Copy::Made) out.print("\r\n見つけたままのファイルを " + copy + " に残しました.");
  if (left.copied == LeftOut::Copy::Earlier) out.print("\r\n前に " + copy + " に残したファイルがあります.");
  if (left.copied == LeftOut::Copy::Failed) out.print("\r\n" + copy + " に写せませんでした.");
  out.print("\r\n◆【確認】\r");
  if (out.waitKey) out.waitKey();
}

}  // namespace

void loadTables(Screen& screen, ConfigData& data) {
  // The callbacks hold the screen by reference, so they may be used only while it lives; here they
  // serve just this call.
  RepairOutput repair{[&screen](std::string_view text) { screen.putText(text); },
                      [&screen] { screen.readKey(); }};
  // A negative load result is shown as 0 in the message, while keepLeftOut still gets the raw
  // value.
  auto count = [](int loaded) { return std::to_string(loaded < 0 ? 0 : loaded); };
  const EnvConfig& env = data.env;
  // The check comes straight after the load because loaded is reused for the next file.
  int loaded = loadMemberArray(env.dataFile(kUserIdFile), data.members, repair);
  tellWhatTheLoadLeftOut(env.dataFile(kUserIdFile), MemberRecord::kSize, loaded, "会員 " + count(loaded) + " 人分", repair);
  loaded = loadMenuFile(env.dataFile(kMenuFile), data.menus);
  tellWhatTheLoadLeftOut(env.dataFile(kMenuFile), MenuEntry::kSize, loaded, " " + count(loaded) + " 件分", repair);
  loaded = loadBoardList(env.dataFile(kBoardListFile), data.boards);
  tellWhatTheLoadLeftOut(env.dataFile(kBoardListFile), BoardEntry::kSize, loaded, " " + count(loaded) + " 件分", repair);
  loaded = loadRightsTable(env.dataFile(kRightsFile), data.rights);
  tellWhatTheLoadLeftOut(env.dataFile(kRightsFile), RightsRow::kSize, loaded, " " + count(loaded) + " 件分", repair);
}

int saveMembers(ConfigData& data) {
  // The clean-up is handed over as a callback and empties givenNumbers itself. If the save fails
  // before reaching it, the numbers are still there for the next attempt.
  return saveMemberArray(data.env.dataFile(kUserIdFile), data.members, [&data] {
    for (uint16_t no : data.givenNumbers) {
      clearMemberData(data.env.dataFile(kUserFile), no);
      removeMailFiles(data.env, no);
    }
    data.givenNumbers.clear();
  });
}

std::vector<std::string> saveTables(ConfigData& data) {
  std::vector<std::string> failed;
  // A failure is noted without stopping: if only the menu file fails, the result holds that one
  // path and the boards and rights are still written.
  auto note = [&failed](int result, const std::string& path) {
    if (result != 0) failed.push_back(path);
  };
  const EnvConfig& env = data.env;
  note(saveMembers(data), env.dataFile(kUserIdFile));
  note(saveMenuFile(env.dataFile(kMenuFile), data.menus), env.dataFile(kMenuFile));
  note(saveBoardList(env.dataFile(kBoardListFile), data.boards), env.dataFile(kBoardListFile));
  note(saveRightsTable(env.dataFile(kRightsFile), data.rights), env.dataFile(kRightsFile));
  return failed;
}

}  // namespace velt::hostcfg
