// A host killed in the middle of a mailbox compaction or a board purge
// leaves journals, staged copies and the purge copy behind. The next start
// puts them right, and the sysop reads in the event log what was found and
// what was done with it.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <string>

#include "shared/fixed_string.h"
#include "shared/message_record.h"
#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"

namespace velt::itest {
namespace {

std::string record(const char* title, uint32_t length) {
  MessageRecord r;
  setFixedString(r.title, title);
  setFixedString(r.writerId, "HANAKO");
  r.written = 1;
  const uint8_t stamp[7] = {126, 12, 1, 2, 10, 0, 0};
  std::copy(std::begin(stamp), std::end(stamp), r.stamp);
  r.textLength = length;
  std::array<uint8_t, MessageRecord::kSize> raw{};
  r.encode(raw);
  return std::string(raw.begin(), raw.end());
}

// A committed journal without partner fixes: target 1 inbox, 3 board.
std::string journal(char target, char member) {
  std::string j("VCJ1\0\x01\0\0\0\0\0\0", 12);
  j[4] = target;
  j[6] = member;
  return j;
}

TEST(RecoveryLog, WhatAStoppedHostLeftIsPutRightAndLogged) {
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  auto file = [&](const std::string& name) { return dir.file(name); };
  // TARO's (2) inbox compaction was committed: its staged files replace his.
  const std::string newText = "kept mail\r\n", newIndex = record("kept", newText.size());
  writeFile(file("MAIL/MAIL0002.BBS"), "old mail\r\ndeleted mail\r\n");
  writeFile(file("MAIL/MAIL0002.IDX"), record("old", 10) + record("deleted", 14));
  writeFile(file("MAIL/MAIL0002.BBS.$$$"), newText);
  writeFile(file("MAIL/MAIL0002.IDX.$$$"), newIndex);
  writeFile(file("MAIL/MAIL0002.CPI"), journal(1, 2));
  // HANAKO's (3) was not: her files stay as they are.
  const std::string hanakoText = "hanako's mail\r\n", hanakoIndex = record("hers", hanakoText.size());
  writeFile(file("MAIL/MAIL0003.BBS"), hanakoText);
  writeFile(file("MAIL/MAIL0003.IDX"), hanakoIndex);
  writeFile(file("MAIL/MAIL0003.IDX.$$$"), "staged");
  // A journal damaged after it was written, for a member without mail.
  writeFile(file("MAIL/MAIL0005.CPS"), "VCJ1 garbage");
  // The FREE board's purge stopped after its copy was built and staged.
  const std::string board = "a post\r\n", boardIndex = record("post", board.size());
  writeFile(file("BBS/FREE.BBS"), board);
  writeFile(file("BBS/FREE.IDX"), boardIndex);
  writeFile(file("BBS/FREE.BBK"), board);
  writeFile(file("BBS/FREE.BBS.$$$"), board);

  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("ch.3 open", 10000)) << host.output();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0);
  const std::string& log = host.output();
  for (const char* line :
       {" host warning MAIL/MAIL0002.CPI: the compaction a stopped host left half done is finished\n",
        " host warning MAIL/MAIL0003.CPI: a compaction a stopped host had not committed is dropped; the old files "
        "stay\n",
        " host warning MAIL/MAIL0005.CPS: a damaged compaction journal is removed with its staged files\n",
        " host warning BBS/FREE.CPB: a purge a stopped host had not committed is dropped; the old files stay\n",
        " host warning BBS/FREE.BBK: the purge copy a stopped host left is removed\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  EXPECT_TRUE(readFile(file("MAIL/MAIL0002.BBS")) == newText);
  EXPECT_TRUE(readFile(file("MAIL/MAIL0002.IDX")) == newIndex);
  EXPECT_TRUE(readFile(file("MAIL/MAIL0003.BBS")) == hanakoText);
  EXPECT_TRUE(readFile(file("MAIL/MAIL0003.IDX")) == hanakoIndex);
  EXPECT_TRUE(readFile(file("BBS/FREE.BBS")) == board);
  EXPECT_TRUE(readFile(file("BBS/FREE.IDX")) == boardIndex);
  for (const char* gone : {"MAIL/MAIL0002.CPI", "MAIL/MAIL0002.BBS.$$$", "MAIL/MAIL0002.IDX.$$$",
                           "MAIL/MAIL0003.IDX.$$$", "MAIL/MAIL0005.CPS", "BBS/FREE.BBK", "BBS/FREE.BBS.$$$"})
    EXPECT_FALSE(fileExists(file(gone))) << gone;
}

// A start with nothing left over and a VELT.CFG as hekito-cfg writes it
// warns of nothing.
TEST(RecoveryLog, CleanBoardStartsWithoutWarnings) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  EXPECT_EQ(board.stop(), 0);
  EXPECT_EQ(board.host().output().find(" host warning "), std::string::npos) << board.host().output();
}

}  // namespace
}  // namespace velt::itest
