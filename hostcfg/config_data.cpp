#include "hostcfg/config_data.h"

#include "hostcfg/member_files.h"
#include "platform/dos_file.h"
#include "shared/mail_files.h"
#include "shared/table_file.h"

namespace velt::hostcfg {

namespace {

// Saving rewrites USERID.DAT from the loaded members, so bytes the load
// could not take (a record cut short) would go without a word: the
// operator is told, and the file as found is kept beside it.
void tellWhatTheMemberLoadLeftOut(const std::string& path, int loaded, const RepairOutput& out) {
  LeftOut left = keepLeftOut(path, MemberRecord::kSize, loaded);
  if (left.bytes == 0 || !out.print) return;
  std::string copy = dos::hostPath(left.copy);
  out.print("\r\n" + dos::hostPath(path) + " の会員 " + std::to_string(loaded < 0 ? 0 : loaded) + " 人分のあとの " +
            std::to_string(left.bytes) + " バイトは読めません. 保存すると消えます.");
  if (left.copied == LeftOut::Copy::Made) out.print("\r\n見つけたままのファイルを " + copy + " に残しました.");
  if (left.copied == LeftOut::Copy::Earlier) out.print("\r\n前に " + copy + " に残したファイルがあります.");
  if (left.copied == LeftOut::Copy::Failed) out.print("\r\n" + copy + " に写せませんでした.");
  out.print("\r\n◆【確認】\r");
  if (out.waitKey) out.waitKey();
}

}  // namespace

void loadTables(Screen& screen, ConfigData& data) {
  RepairOutput repair{[&screen](std::string_view text) { screen.putText(text); },
                      [&screen] { screen.readKey(); }};
  int loaded = loadMemberArray(data.env.dataFile(kUserIdFile), data.members, repair);
  tellWhatTheMemberLoadLeftOut(data.env.dataFile(kUserIdFile), loaded, repair);
  loadMenuFile(data.env.dataFile(kMenuFile), data.menus);
  loadBoardList(data.env.dataFile(kBoardListFile), data.boards);
  loadRightsTable(data.env.dataFile(kRightsFile), data.rights);
}

int saveMembers(ConfigData& data) {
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
