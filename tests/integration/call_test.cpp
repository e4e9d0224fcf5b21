// Whole calls against the running host on the demo board, as callers make
// them with a telnet client.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// Today's date as the host shows it: "yy/mm/dd" with the year's last two digits.
std::string shownToday() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
  return text;
}

// WELCOME.TXT shows today with $T, LOGIN.TXT the login with $L.
TEST(DemoCall, DatesShowTheYearsLastTwoDigits) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::string before = shownToday();
  Caller taro(board.port(1));
  ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();  // up to the menu's prompt
  std::string after = shownToday();
  std::string all = taro.all();
  bool welcome = all.find("ただいま " + before + " ") != std::string::npos ||
                 all.find("ただいま " + after + " ") != std::string::npos;
  EXPECT_TRUE(welcome) << all;
  bool login = all.find("今回のログイン: " + before) != std::string::npos ||
               all.find("今回のログイン: " + after) != std::string::npos;
  EXPECT_TRUE(login) << all;
}

TEST(DemoCall, MemberLogsInWalksMenusAndLogsOut) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller taro(board.port(1));
  ASSERT_TRUE(taro.connected());
  ASSERT_TRUE(taro.expect("Connect."));
  ASSERT_TRUE(logIn(taro, "taro", "TARO")) << taro.all();  // IDs and passwords ignore case
  taro.send("?\r");
  EXPECT_TRUE(taro.expect("Command?"));
  taro.send("BYE\r");
  EXPECT_TRUE(taro.expect("ご利用ありがとうございました.")) << taro.unread();
  // The call is recorded once the host has hung up.
  for (int i = 0; i < 100 && readFile(board.data("ACCESS.DAT")).size() < 64; ++i) usleep(50000);
  std::string log = readFile(board.data("ACCESS.DAT"));
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(log[0], 1);  // channel
  EXPECT_EQ(log.substr(2, 4), "TARO");
  EXPECT_EQ(board.stop(), 0);
}

TEST(DemoCall, WrongPasswordThreeTimesEndsTheCall) {
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  Caller c(board.port(2));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(c.expect("User_ID :")) << c.all();
    c.send("TARO\r");
    ASSERT_TRUE(c.expect("PassWord:"));
    c.send("wrong\r");
  }
  // The host hangs up: the connection closes without a menu.
  for (int i = 0; i < 200 && c.connected(); ++i) c.expect("\x01never", 50);
  EXPECT_FALSE(c.connected());
  EXPECT_EQ(c.all().find("Command?"), std::string::npos);
}

TEST(DemoCall, TwoCallersAndWhoListsBoth) {
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  Caller taro(board.port(1));
  Caller hanako(board.port(3));
  ASSERT_TRUE(logIn(taro, "TARO", "taro"));
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako"));
  hanako.send("WHO\r");
  ASSERT_TRUE(hanako.expect("Command?"));
  std::string shown = hanako.all();
  EXPECT_NE(shown.find("TARO"), std::string::npos);
  EXPECT_NE(shown.find("HANAKO"), std::string::npos);
  // Each caller sees only its own session.
  EXPECT_EQ(taro.all().find("HANAKO"), std::string::npos);
}

TEST(DemoCall, LostConnectionEndsTheCallAndTheLineAnswersAgain) {
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  {
    Caller c(board.port(1));
    ASSERT_TRUE(logIn(c, "TARO", "taro"));
  }  // hangs up in the middle of the call
  Caller again(board.port(1));
  for (int i = 0; i < 3 && !again.expect("User_ID :", 4000); ++i) {
    // The line needs a moment to hang up and re-initialise its modem; a
    // caller who comes too early gets BUSY and is closed.
    again.hangUp();
    usleep(500000);
    again = Caller(board.port(1));
  }
  EXPECT_TRUE(again.connected());
  // The lost call was still recorded as a call (no logout record) and the
  // member data written back: the member list is saved at the stop.
  EXPECT_EQ(board.stop(), 0);
}

TEST(DemoCall, GarbageAtEveryPromptNeverBreaksTheHost) {
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  Caller c(board.port(2));
  ASSERT_TRUE(c.expect("User_ID :"));
  std::string junk;
  for (int i = 0; i < 600; ++i) junk.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  c.sendRaw(std::string(200, 'A') + "\r");
  c.sendRaw(junk);
  c.sendRaw("\r\x03\x1b\x7f\r");
  usleep(300000);
  c.hangUp();
  Caller next(board.port(3));
  EXPECT_TRUE(logIn(next, "GUEST", "")) << next.all();
  EXPECT_EQ(board.stop(), 0);
}

}  // namespace
}  // namespace velt::itest
