// The utility's frame: locating and loading the files, the main menu, the
// save dialog and what each of its answers writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <string>

#include "hostcfg/main_menu.h"
#include "hostcfg/screen_toolkit.h"
#include "tests/unit/hostcfg_test_support.h"
#include "tests/unit/shared_test_support.h"

namespace velt::hostcfg::testing {
namespace {

// Stores the low byte first, so 0xFF03 at offset 136 becomes 03 FF. Nothing checks the range: the
// caller has to size the buffer to at least at + 2 bytes.
void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Reads back the byte order put16 writes. The shift yields an int, hence the cast to 16 bits.
uint16_t get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// Writes the characters without a terminator or padding, so the end of the text relies on the
// buffer having been zeroed before.
void putText(Bytes& b, size_t at, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<uint8_t>(s[i]);
}

// A VELT.CFG whose data path is dir, with maxLines 2 as a marker.
Bytes envImage(const std::string& dataPath) {
  // The words set here (6, 300, 200 and 2) all differ from what a run without a configuration file
  // saves at the same offsets (7, 1000, 120 and 0). A save that fell back to the defaults would
  // therefore show up in a byte comparison.
  Bytes b(512, 0);
  putText(b, 200, dataPath);
  put16(b, 460, 6);
  put16(b, 494, 300);
  put16(b, 496, 200);
  put16(b, 500, 2);
  return b;
}

// The ID goes into both text fields, at 0 and at 20, so it has to stay shorter than 20 bytes. The
// member's number is the word at 50, the one the repair may rewrite.
Bytes memberRecord(const std::string& id, uint16_t memberNo) {
  Bytes b(64, 0);
  putText(b, 0, id);
  putText(b, 20, id);
  put16(b, 50, memberNo);
  put16(b, 52, 1);
  put16(b, 60, 0x0004);
  return b;
}

// The order of the parts is the order in the file: part i of equally long 64-byte records starts
// at i * 64, which the offsets in the tests count on.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class MainMenuTest : public HostcfgScreenTest {
 protected:
  TempDir dir;
  std::string cfg() { return dir.file("VELT.CFG"); }
  // Runs the whole program over the queued keys, so keys() has to be called first. The third
  // argument is the program's own path; its directory is where the file name is proposed when no
  // VELT.CFG is found.
  int run(const std::string& argument) { return runHostcfg(screen_, argument, dir.file("bin/hostcfg")); }
};

TEST_F(MainMenuTest, SaveEverythingWritesEveryTableWhole) {
  writeFile(cfg(), envImage(dir.prefix()));
  // Records 2 and 5 both claim slot 3: the fifth gets the lowest free slot.
  Bytes members = concat({memberRecord("A", 0), memberRecord("B", 3), memberRecord("C", 1),
                          memberRecord("D", 2), memberRecord("E", 3)});
  // The numbers read 0, 3, 1, 2, 3. With 0 to 3 taken, the last record gets 4, and that is the one
  // change expected in the file.
  writeFile(dir.file("USERID.DAT"), members);
  // The menu, board and level files are all written shorter than their tables (120 of 240, 3 of
  // 60, 2 of 10 records), so the sizes checked after the save prove that each table is written in
  // full.
  Bytes menus(120 * 64, 0);
  putText(menus, 0, "TOP");
  writeFile(dir.file("MENU.DAT"), menus);
  Bytes boards(3 * 128, 0);
  putText(boards, 128, "NEWS");
  writeFile(dir.file("BBSLIST.DAT"), boards);
  Bytes rights(2 * 128, 0);
  put16(rights, 128 + 8, 0xFF03);
  writeFile(dir.file("USERLV.DAT"), rights);

  keys("\r");            // the repair's key
  keys("0\r" "2\r" "\r");  // main menu item 0, save everything, the file name as it is
  EXPECT_EQ(run(cfg()), 0);
  EXPECT_FALSE(keysLeft());
  // The run has to end through the save dialog and not because the keys ran out, which would also
  // return 0.
  EXPECT_FALSE(screen_.inputEnded());

  EXPECT_EQ(readFile(cfg()), envImage(dir.prefix()));
  Bytes savedMembers = readFile(dir.file("USERID.DAT"));
  ASSERT_EQ(savedMembers.size(), 5u * 64);
  EXPECT_EQ(get16(savedMembers, 4 * 64 + 50), 4);
  Bytes expectedMembers = members;
  // Patching the input at 4 * 64 + 50 = 306 and comparing everything shows that the repair touched
  // no other byte of any member.
  put16(expectedMembers, 4 * 64 + 50, 4);
  EXPECT_EQ(savedMembers, expectedMembers);
  Bytes savedMenus = readFile(dir.file("MENU.DAT"));
  ASSERT_EQ(savedMenus.size(), 240u * 64);
  EXPECT_EQ(Bytes(savedMenus.begin(), savedMenus.begin() + 120 * 64), menus);
  // The first record past the loaded 120 begins with a zero byte, which means an empty name.
  EXPECT_EQ(savedMenus[120 * 64], 0);
  Bytes savedBoards = readFile(dir.file("BBSLIST.DAT"));
  ASSERT_EQ(savedBoards.size(), 60u * 128);
  EXPECT_EQ(Bytes(savedBoards.begin(), savedBoards.begin() + 3 * 128), boards);
  Bytes savedRights = readFile(dir.file("USERLV.DAT"));
  ASSERT_EQ(savedRights.size(), 10u * 128);
  EXPECT_EQ(get16(savedRights, 128 + 8), 0xFF03);

  std::string out = output();
  EXPECT_NE(out.find("ユーザーデータ不整合！ 自動修正します."), std::string::npos);
  // Searching again from one byte past the first hit shows that the message appears exactly once:
  // one repair, one notice.
  EXPECT_EQ(out.find("ユーザーデータ不整合！", out.find("ユーザーデータ不整合！") + 1), std::string::npos);
  EXPECT_NE(out.find("\x1b[23;1H" + std::string(kMakerNotice)), std::string::npos);
  // rfind with position 0 is a test for the beginning. The mode set by the first sequence has to
  // be reset by the very last output.
  EXPECT_EQ(out.rfind("\x1b[>5h", 0), 0u);
  EXPECT_TRUE(out.ends_with("\x1b[>5l"));
}

TEST_F(MainMenuTest, MissingEnvironmentOpensTheSystemSettingsAndProposesTheProgramDirectory) {
  // Started with a missing file as argument and no VELT.CFG anywhere.
  std::filesystem::path before = std::filesystem::current_path();
  // The working directory belongs to the whole test process. It is put back right after the run
  // and ahead of the assertions, because a failing ASSERT returns at once and would leave later
  // tests in a deleted directory.
  std::filesystem::current_path(dir.prefix());
  ::mkdir(dir.file("bin").c_str(), 0755);
  // Without a configuration the system settings open by themselves ahead of the main menu, so the
  // first key has to leave them.
  keys(kEsc);                // leave the system settings
  keys("0\r" "1\r" "\r");    // save the environment file only
  int status = run(dir.file("NONE.CFG"));
  std::filesystem::current_path(before);
  EXPECT_EQ(status, 0);

  std::string out = output();
  size_t system = out.find("　システム設定");
  size_t menu = out.find("　ファイルユーティリティー");
  ASSERT_NE(system, std::string::npos);
  ASSERT_NE(menu, std::string::npos);
  EXPECT_LT(system, menu);
  EXPECT_NE(out.find("ファイル名:[\x1b[>5l"), std::string::npos);
  // The closing bracket is drawn first, then the cursor goes back over the field and the proposed
  // name is written into it.
  EXPECT_NE(out.find("]" + std::string(36, '\b') + dir.file("bin/VELT.CFG")), std::string::npos);

  Bytes saved = readFile(dir.file("bin/VELT.CFG"));
  ASSERT_EQ(saved.size(), 512u);
  // These four words are the defaults. All other bytes stay zero, the data path at 200 included.
  Bytes expected(512, 0);
  put16(expected, 460, 7);
  put16(expected, 494, 1000);
  put16(expected, 496, 120);
  put16(expected, 498, 60);
  EXPECT_EQ(saved, expected);
  // The missing file named as argument is not created; the save goes to the proposed name instead.
  EXPECT_FALSE(std::filesystem::exists(dir.file("NONE.CFG")));
  // Only the environment file was asked for.
  EXPECT_FALSE(std::filesystem::exists(dir.file("USERID.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("bin/USERID.DAT")));
}

TEST_F(MainMenuTest, QuittingWithoutSavingLeavesEveryFileAsItWas) {
  Bytes env = envImage(dir.prefix());
  writeFile(cfg(), env);
  // Both records claim number 0, so the repair runs and changes the table in memory. The file has
  // to keep the duplicate, since nothing is saved.
  Bytes members = concat({memberRecord("A", 0), memberRecord("B", 0)});
  writeFile(dir.file("USERID.DAT"), members);
  // The repair's key, then into the system settings to change a value, and
  // out with "保存せず終了".
  keys("\r" "1\r" "1\r" "8\r" "900\r" + kEsc + kEsc);
  keys("0\r" "3\r");
  EXPECT_EQ(run(cfg()), 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(readFile(cfg()), env);
  EXPECT_EQ(readFile(dir.file("USERID.DAT")), members);
  // Tables whose files did not exist are not created by leaving either.
  EXPECT_FALSE(std::filesystem::exists(dir.file("MENU.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("BBSLIST.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("USERLV.DAT")));
}

TEST_F(MainMenuTest, EnvironmentOnlyWritesTheEditedImageAndNothingElse) {
  writeFile(cfg(), envImage(dir.prefix()));
  // Item 9 of the system settings is the word at 496: 200 in the loaded image, 240 after the save.
  // No repair key is needed, as there is no member file.
  keys("1\r" "1\r" "9\r" "240\r" + kEsc + kEsc);
  keys("0\r" "1\r" "\r");
  EXPECT_EQ(run(cfg()), 0);
  Bytes saved = readFile(cfg());
  ASSERT_EQ(saved.size(), 512u);
  EXPECT_EQ(get16(saved, 496), 240);
  EXPECT_FALSE(std::filesystem::exists(dir.file("USERID.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("MENU.DAT")));
}

TEST_F(MainMenuTest, SavingWithNoMembersLeavesAnEmptyMemberFile) {
  writeFile(cfg(), envImage(dir.prefix()));
  keys("0\r" "2\r" "\r");
  EXPECT_EQ(run(cfg()), 0);
  // Existence is asserted first, so that the size of 0 below is that of a file really written. The
  // member file holds as many records as there are members, while the menu table has a fixed size.
  ASSERT_TRUE(std::filesystem::exists(dir.file("USERID.DAT")));
  EXPECT_EQ(readFile(dir.file("USERID.DAT")).size(), 0u);
  EXPECT_EQ(readFile(dir.file("MENU.DAT")).size(), 240u * 64);
}

TEST_F(MainMenuTest, TheSaveNameCanBeChangedInItsField) {
  writeFile(cfg(), envImage(dir.prefix()));
  std::string other = dir.file("NEW.CFG");
  // One backspace for each byte of the proposed name, which is the path the configuration was
  // loaded from.
  std::string erase(cfg().size(), '\x08');
  keys("0\r" "1\r" + erase + other + "\x1b");  // ESC ends the field too
  EXPECT_EQ(run(cfg()), 0);
  EXPECT_EQ(readFile(other), envImage(dir.prefix()));
}

TEST_F(MainMenuTest, EscInTheMainMenuAsksAndEscInTheDialogContinues) {
  writeFile(cfg(), envImage(dir.prefix()));
  keys(kEsc + kEsc);  // ESC: the dialog; ESC there: back to the main menu
  keys("5\r" + kEsc);  // the main menu reads on: the level list, left at once
  keys("0\r" "3\r");
  EXPECT_EQ(run(cfg()), 0);
  EXPECT_FALSE(keysLeft());
  std::string out = output();
  // Each search starts at the previous hit, which proves the order: dialog, main menu again, level
  // list, dialog again.
  size_t dialog = out.find("　保存しますか？");
  ASSERT_NE(dialog, std::string::npos);
  size_t menu = out.find("　ファイルユーティリティー", dialog);
  ASSERT_NE(menu, std::string::npos);
  size_t levels = out.find("　レベルを入力", menu);
  ASSERT_NE(levels, std::string::npos);
  EXPECT_NE(out.find("　保存しますか？", levels), std::string::npos);
  EXPECT_EQ(model().bells, 0);
}

TEST_F(MainMenuTest, TheMainMenuRemembersItsItem) {
  writeFile(cfg(), envImage(dir.prefix()));
  // The bare Enter takes the item the selector stands on. If the menu fell back to item 0, it
  // would open the save dialog and the settings title would appear just once.
  keys("1\r" + kEsc + "\r" + kEsc);  // environment, back, Enter opens it again
  keys("0\r" "3\r");
  EXPECT_EQ(run(cfg()), 0);
  std::string out = output();
  size_t first = out.find("　ホスト環境設定");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("　ホスト環境設定", first + 1), std::string::npos);
}

TEST_F(MainMenuTest, InputEndingLeavesWithoutSaving) {
  Bytes env = envImage(dir.prefix());
  writeFile(cfg(), env);
  // The new value is accepted in its field, but the input ends two screens deep. Each screen has
  // to return without asking, the file keeps its old value, and the closing sequence is still
  // sent.
  keys("1\r" "1\r" "8\r" "700\r");  // then the keys run out
  EXPECT_EQ(run(cfg()), 0);
  EXPECT_TRUE(screen_.inputEnded());
  EXPECT_EQ(readFile(cfg()), env);
  EXPECT_FALSE(std::filesystem::exists(dir.file("USERID.DAT")));
  EXPECT_TRUE(output().ends_with("\x1b[>5l"));
}

}  // namespace
}  // namespace velt::hostcfg::testing
