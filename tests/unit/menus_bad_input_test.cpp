// Bad input at every prompt of a call: overlong lines, control characters
// and random bytes give the ordinary answers and the call still ends
// cleanly when the carrier goes.
#include "tests/unit/support/menus_fixture.h"

namespace velt {
namespace {

using test::Say;

// A fixed pseudo-random byte stream, the same on every run.
std::string noise(size_t count, uint32_t seed) {
  std::string out;
  uint32_t x = seed;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    out.push_back(static_cast<char>((x >> 16) & 0xFF));
  }
  return out;
}

// Every control byte but the line ends CR and LF; with the erase keys BS and
// DEL or without.
std::string controlBytes(bool withErase = true) {
  std::string out;
  for (int c = 0; c < 0x20; ++c)
    if (c != '\r' && c != '\n' && (withErase || c != '\b')) out.push_back(static_cast<char>(c));
  if (withErase) out.push_back('\x7f');
  return out;
}

class MenusBadInput : public test::CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    writeMembers({
        {"HANAKO", "", "Hanako", 0, 0, 0, 0x00, 0x0004},
        {"EXPERT", "", "Expert", 1, 0, 0, 0x02, 0x0004},
        {"TENKEY", "", "Tenkey", 2, 0, 0, 0x05, 0x0004},
        {"GUEST", "", "Guest", 3, 0, 0, 0x00, 0x8001},
        {"TARO", "pw", "Taro", 4, 0, 0, 0x00, 0x0004},
    });
    writeMenu({
        {"メインメニュー", 0x00FF, 1, 0, {1, 2, 3}, 0, "MAIN", ""},
        {"サブ", 0x00FF, 1, 0, {4}, 0, "SUB", ""},
        {"お知らせ", 0x00FF, 3, 0, {}, 0, "NEWS", "NEWS"},
        {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
        {"チャット", 0x00FF, 41, 1, {}, 0, "CHAT", ""},
    });
  }

  // Types the bytes after the prompt, lets the call chew on them, then
  // drops the carrier; the call must end by itself.
  void noiseThenHangUp(const std::vector<Say>& login, const std::string& bytes) {
    sim.setCarrier(true);
    sim.clearLogs();
    member("TENKEY")->options = 0x05;  // noise may have switched the selector off
    startCall();
    converse(login);
    sim.queueInput(bytes);
    runUntil([&] { return sim.pendingInput() == 0; }, 200000);
    passTicks(100);
    sim.setCarrier(false);
    ASSERT_TRUE(finish(200000)) << ::testing::PrintToString(afterMatch().substr(0, 400));
    EXPECT_TRUE(callResult == 0 || callResult == -1);
    EXPECT_EQ(maintenanceLock.word, 0);
    EXPECT_EQ(channels[1].member, &idleMember);
  }
};

TEST_F(MenusBadInput, AnIdOfTwoHundredBytesIsCutToEightAndRefused) {
  call({{"User_ID :", std::string(200, 'A') + "\r"}, {"User_ID :", "\r"}, {"User_ID :", "\r"}});
  EXPECT_EQ(callResult, -1);
  std::string out = output();
  EXPECT_NE(out.find("User_ID :________\b\b\b\b\b\b\b\bAAAAAAAA" + std::string(192, '\x07') + "\r\nＩＤが不正です."),
            std::string::npos);
}

TEST_F(MenusBadInput, HanakoWithTrailingGarbageIsNotHanako) {
  call({{"User_ID :", "HANAKOXYZ\r"}, {"User_ID :", "HANAKO \r"}, {"User_ID :", " HANAKO\r"}});
  EXPECT_EQ(callResult, -1);
  EXPECT_EQ(countOf(output(), "ＩＤが不正です."), 3u);
}

TEST_F(MenusBadInput, ControlCharactersAreIgnoredInTheIdAndPassword) {
  call({{"User_ID :", controlBytes(false) + "\r"}, {"User_ID :", "TA" + controlBytes(false) + "RO\r"},
        {"PassWord:", controlBytes(false) + "pw\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(callResult, 0);
  EXPECT_EQ(output().find("不正"), std::string::npos);
}

TEST_F(MenusBadInput, OverlongMenuLineIsCutAndRefused) {
  call({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", std::string(500, 'q') + "\r"},
        {"Command?(?:help):", "bye\r"}});
  EXPECT_NE(output().find("[" + std::string(190, 'q') + "] というコマンドはありません."), std::string::npos);
}

TEST_F(MenusBadInput, RandomBytesAtEveryPromptNeverBreakTheCall) {
  struct Case {
    std::vector<Say> login;
  };
  const Case cases[] = {
      {{{"User_ID :", ""}}},
      {{{"User_ID :", "TARO\r"}, {"PassWord:", ""}}},
      {{{"User_ID :", "GUEST\r"}, {"LogName:", ""}}},
      {{{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", ""}}},
      {{{"User_ID :", "EXPERT\r"}, {"[1~3]:", ""}}},
      {{{"User_ID :", "TENKEY\r"}, {"9:解除)", ""}}},
  };
  uint32_t seed = 7;
  for (const Case& c : cases) {
    noiseThenHangUp(c.login, noise(3000, seed++));
    noiseThenHangUp(c.login, noise(600, seed++) + "\r" + controlBytes() + "\r");
  }
}

TEST_F(MenusBadInput, LoggedInCallerTypingNoiseIsStillRecordedAtHangUp) {
  // Noise without CR or the menu digits keeps the caller at the prompt.
  std::string bytes;
  for (char c : noise(2000, 99))
    if (c != '\r' && c != '\n') bytes.push_back(c);
  noiseThenHangUp({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", ""}}, bytes);
  EXPECT_EQ(callResult, 0);
  EXPECT_EQ(readDataFile("ACCESS.DAT").size(), 64u);
}

}  // namespace
}  // namespace velt
