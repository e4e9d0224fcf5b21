// The demo data set tool: what it writes, read back byte by byte, and its
// refusal to touch an existing data set.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "tests/integration/host_process.h"

namespace velt::itest {
namespace {

// Runs the mkdemo binary as a child process on scratch directories, then decodes the fixed-width
// records it leaves by byte offset. A run on a new directory must end with status 0, one on an
// existing data set with 1 and one with wrong arguments with 2. The first test cross-checks the
// files: the slot limit read from VELT.CFG bounds the entries of MENU.DAT, and the menus' child
// and return links must agree. Sizes are asserted before records are decoded, because the offsets
// are valid only in a file of full length.
uint16_t le16(const std::string& b, size_t at) {
  // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended into the high half:
  // bytes 80 40 give 0x4080.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Text ends at the first NUL or, when it fills the field, at the full width; bytes after the NUL
// are ignored.
std::string field(const std::string& b, size_t at, size_t width) {
  std::string s = b.substr(at, width);
  size_t nul = s.find('\0');
  return nul == std::string::npos ? s : s.substr(0, nul);
}

// Returns -1 when the tool can't be started, which matches none of the statuses the tests expect.
int runMkdemo(const std::string& dir, std::string* output = nullptr) {
  HostProcess tool;
  if (!tool.start(VELT_MKDEMO_BINARY, {dir}, "/tmp")) return -1;
  int status = tool.wait(20000);
  if (output) *output = tool.output();
  return status;
}

TEST(Mkdemo, WritesACompleteDataSet) {
  TempDir top;
  std::string dir = top.file("demo");  // made by the tool
  std::string said;
  ASSERT_EQ(runMkdemo(dir, &said), 0);
  // The hint names this build's host, never a bare "host" (Debian's DNS tool).
  std::string host = std::filesystem::weakly_canonical(VELT_HOST_BINARY).string();
  EXPECT_NE(said.find("Start it with:  cd " + dir + " && " + host + " VELT.CFG\n"), std::string::npos) << said;

  std::string env = readFile(dir + "/VELT.CFG");
  ASSERT_EQ(env.size(), 512u);
  EXPECT_EQ(field(env, 200, 40), "DATA\\");
  EXPECT_EQ(field(env, 0, 40), "BBS\\");
  EXPECT_EQ(field(env, 160, 40), "MAIL\\");
  EXPECT_EQ(field(env, 240, 40), "WORK\\");
  EXPECT_EQ(field(env, 280, 40), "ATZATS0=1");
  for (int ch = 1; ch <= 3; ++ch) EXPECT_EQ(le16(env, 420 + 2 * ch), 0) << "modem mode, automatic answer";
  EXPECT_EQ(le16(env, 500), 3);
  EXPECT_EQ(le16(env, 460), 7);
  uint16_t maxMenus = le16(env, 496);

  std::string lines = readFile(dir + "/LINES.CFG");
  for (const char* l : {"1          telnet  127.0.0.1:2323", "2          telnet  127.0.0.1:2324",
                        "3          telnet  127.0.0.1:2325"})
    EXPECT_NE(lines.find(l), std::string::npos) << l;

  for (const char* d : {"DATA", "BBS", "MAIL", "EXT", "WORK"}) EXPECT_TRUE(fileExists(dir + "/" + d)) << d;
  std::string data = dir + "/DATA/";
  EXPECT_EQ(readFile(data + "USERLV.DAT").size(), 1280u);
  EXPECT_EQ(readFile(data + "BBSLIST.DAT").size(), 7680u);
  EXPECT_EQ(readFile(data + "USER.DAT").size(), 4u * 256);
  EXPECT_EQ(readFile(data + "VELTLOG.DAT").size(), 256u);
  for (const char* t : {"WELCOME.TXT", "LOGIN.TXT", "LOGOUT.TXT", "HELP.TXT", "SIGNUP.TXT"}) {
    std::string text = readFile(data + t);
    EXPECT_FALSE(text.empty()) << t;
    EXPECT_NE(text.find('$'), std::string::npos) << t << " uses macros";
  }
  EXPECT_NE(readFile(data + "WELCOME.TXT").find("ようこそ"), std::string::npos);
  // Zero is also a multiple of 256, so the next check is needed to rule out an empty file.
  EXPECT_EQ(readFile(data + "SIGNUP.CFG").size() % 256, 0u);
  EXPECT_FALSE(readFile(data + "SIGNUP.CFG").empty());

  // Members: SYSOP (sysop class), GUEST (guest class, no password), and two
  // ordinary members with passwords, in distinct slots.
  std::string ids = readFile(data + "USERID.DAT");
  ASSERT_EQ(ids.size(), 4u * 64);
  struct Member {
    std::string id, password;
    uint16_t rights;
  };
  const Member want[] = {{"SYSOP", "sysop", 0x4080}, {"GUEST", "", 0x8001}, {"TARO", "taro", 0x0004},
                         {"HANAKO", "hanako", 0x0004}};
  // A set drops duplicates, so one comparison proves both range and distinctness: slots 0, 1, 1, 3
  // would leave three elements and fail.
  std::set<uint16_t> slots;
  for (int i = 0; i < 4; ++i) {
    std::string r = ids.substr(64 * i, 64);
    EXPECT_EQ(field(r, 0, 10), want[i].id);
    EXPECT_EQ(field(r, 10, 10), want[i].password);
    EXPECT_EQ(le16(r, 60), want[i].rights);
    EXPECT_FALSE(field(r, 20, 20).empty());
    slots.insert(le16(r, 50));
  }
  EXPECT_EQ(slots, (std::set<uint16_t>{0, 1, 2, 3}));

  // The menu tree: every kind is offered, inside the slots the host loads,
  // with unique jump names and the operator's kinds behind the sysop mask
  // (signup, 126, is for guests and the sysop).
  std::string menu = readFile(data + "MENU.DAT");
  ASSERT_EQ(menu.size(), 240u * 64);
  const std::set<uint16_t> allKinds = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11,  12,  13,  14,  15,  21,  22,  23,
                                       24, 25, 26, 27, 28, 29, 31, 32, 40, 41,  42,  43,  44,  49,  51,  52,  53,
                                       71, 91, 92, 98, 99, 100, 101, 102, 103, 111, 112, 113, 125, 126, 127};
  // Guards the list above: a number typed twice would vanish in the set and leave 48.
  ASSERT_EQ(allKinds.size(), 49u);
  std::set<uint16_t> kinds;
  std::set<std::string> jumpNames;
  // Entries that some menu names as a child. The root goes in beforehand, since a child byte of 0
  // means no child and so can't name it.
  std::set<int> reachable = {0};
  for (int i = 0; i < 240; ++i) {
    std::string e = menu.substr(64 * i, 64);
    // A zero first byte marks an unused slot; the rest of it is not examined.
    if (e[0] == 0) continue;
    ASSERT_LT(i, maxMenus) << "entry beyond the slots the host loads";
    uint16_t kind = le16(e, 22);
    uint16_t mask = le16(e, 20);
    kinds.insert(kind);
    EXPECT_NE(mask, 0) << i;
    std::string jump = field(e, 42, 10);
    EXPECT_FALSE(jump.empty()) << i;
    EXPECT_TRUE(jumpNames.insert(jump).second) << "jump name used twice: " << jump;
    for (char c : jump) EXPECT_FALSE(c >= 'a' && c <= 'z') << jump;
    // These kinds must carry exactly 0x4000, with no other bit set; for the rest, 126 included, a
    // non-zero mask is enough.
    if ((kind >= 100 && kind != 126) || kind == 4 || kind == 52) {
      EXPECT_EQ(mask, 0x4000) << jump;
    }
    if (kind == 2) {
      EXPECT_LT(le16(e, 40), 60);
    }
    if (kind == 1) {
      // Bytes 25 to 39 hold one child slot each. A zero is skipped rather than ending the list, so
      // gaps are allowed.
      for (int t = 0; t < 15; ++t) {
        uint8_t target = static_cast<uint8_t>(e[25 + t]);
        if (target == 0) continue;
        ASSERT_LT(target, maxMenus);
        EXPECT_NE(menu[64 * target], 0) << "child " << int(target) << " of " << i << " is undefined";
        // If entry 3 lists child 12, byte 64 * 12 + 24 = 792 must be 3. That byte holds a single
        // parent, so an entry listed by two menus fails here.
        EXPECT_EQ(static_cast<uint8_t>(menu[64 * target + 24]), i) << "child returns to its menu";
        reachable.insert(target);
      }
    }
  }
  EXPECT_EQ(kinds, allKinds);
  // Needs a second pass, because a menu may stand later in the table than its children.
  for (int i = 0; i < 240; ++i) {
    if (menu[64 * i] != 0) {
      EXPECT_TRUE(reachable.count(i)) << "entry " << i << " is in no menu";
    }
  }
  EXPECT_EQ(le16(menu, 22), 1) << "the root is a menu";

  // The first board holds one message.
  EXPECT_EQ(readFile(dir + "/BBS/NEWS.IDX").size(), 128u);
  EXPECT_FALSE(readFile(dir + "/BBS/NEWS.BBS").empty());
}

TEST(Mkdemo, NeverOverwritesAnExistingDataSet) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), "mine");
  std::string out;
  EXPECT_EQ(runMkdemo(dir.path(), &out), 1);
  EXPECT_EQ(readFile(dir.file("VELT.CFG")), "mine");
  // Comparing the whole listing also catches a run that refuses only after creating directories or
  // files.
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"VELT.CFG"});
  EXPECT_NE(out.find("already exists"), std::string::npos) << out;
}

TEST(Mkdemo, SecondRunOnItsOwnOutputChangesNothing) {
  TempDir top;
  std::string dir = top.file("demo");
  ASSERT_EQ(runMkdemo(dir), 0);
  writeFile(dir + "/DATA/ACCESS.DAT", std::string(64, 'x'));  // the demo in use
  std::string menu = readFile(dir + "/DATA/MENU.DAT");
  EXPECT_EQ(runMkdemo(dir), 1);
  EXPECT_EQ(readFile(dir + "/DATA/MENU.DAT"), menu);
  EXPECT_EQ(readFile(dir + "/DATA/ACCESS.DAT"), std::string(64, 'x'));
}

// No argument, or an option such as --help: the usage, and no directory
// named after the option is written.
TEST(Mkdemo, WrongArgumentsGiveTheUsage) {
  TempDir where;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"}}) {
    // Each argument list gets a new process but the same directory, which must still be empty
    // after every run.
    HostProcess tool;
    ASSERT_TRUE(tool.start(VELT_MKDEMO_BINARY, args, where.path()));
    EXPECT_EQ(tool.wait(10000), 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(tool.output().find("usage: mkdemo DIR"), std::string::npos);
    EXPECT_TRUE(listDir(where.path()).empty()) << (args.empty() ? "" : args[0]);
  }
}

}  // namespace
}  // namespace velt::itest
