// Whole calls against the running host on the demo board, as callers make
// them with a telnet client.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// Today's date as the host shows it: "yy/mm/dd" with the year's last two digits.
std::string shownToday() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];  // room for three ints of any value: no truncation to warn of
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
  ASSERT_TRUE(waitForFile(board.data("ACCESS.DAT"), 64, 5000));
  std::string log = readFile(board.data("ACCESS.DAT"));
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(log[0], 1);  // channel
  EXPECT_EQ(log.substr(2, 4), "TARO");
  EXPECT_EQ(board.stop(), 0);
}

// What clients send for Enter: CR, CR LF (a raw TCP line passes it as it
// is), a lone LF (nc), and on telnet CR NUL; by line kind and channel.
struct EndCase {
  const char* kind;
  int channel;
  std::string end;
};

const std::vector<EndCase>& lineEndCases() {
  using namespace std::string_literals;
  static const std::vector<EndCase> cases = {
      {"tcp", 1, "\r"}, {"tcp", 2, "\r\n"}, {"tcp", 3, "\n"}, {"telnet", 1, "\r\0"s}, {"telnet", 2, "\n"},
  };
  return cases;
}

// Runs call(caller, end) for each line end, on a board of each kind, the
// caller answered and logged in as TARO; then the caller logs out.
template <typename Call>
void callWithEveryLineEnd(Call call) {
  for (const char* kind : {"tcp", "telnet"}) {
    DemoBoard board(kind);
    ASSERT_TRUE(board.ready()) << board.host().output();
    for (const EndCase& c : lineEndCases()) {
      if (std::string(c.kind) != kind) continue;
      SCOPED_TRACE(std::string(kind) + " " + ::testing::PrintToString(c.end));
      Caller caller = answeredCaller(board.port(c.channel));
      // Both answers at once: the second must not meet the rest of the first's line end.
      caller.send("TARO" + c.end + "taro" + c.end);
      ASSERT_TRUE(caller.expect("Command?")) << caller.all();
      call(caller, c.end);
      caller.send("BYE" + c.end);
      EXPECT_TRUE(caller.expect("ご利用ありがとうございました.")) << caller.unread();
      EXPECT_EQ(caller.all().find("不正"), std::string::npos) << caller.all();
    }
    ASSERT_TRUE(board.host().waitForOutput(" logout id=TARO", 5000));
    EXPECT_EQ(board.host().output().find("login-failed"), std::string::npos) << board.host().output();
  }
}

// Whatever its client sends for Enter, a caller logs in. Each line end ends
// one line: a CR LF never also ends the next prompt's answer as empty, which
// would count as a failed login.
TEST(DemoCall, EveryKindOfLineEndLogsIn) {
  callWithEveryLineEnd([](Caller&, const std::string&) {});
}

// The ten-key selector takes the same line ends for Return, each once: the
// rest of a CR LF does not choose again in the board menu's selector (whose
// cursor starts on the way back to the main menu).
TEST(DemoCall, EveryKindOfLineEndChoosesInTheTenKeySelector) {
  callWithEveryLineEnd([](Caller& caller, const std::string& end) {
    caller.send("TENON" + end);
    ASSERT_TRUE(caller.expect("9:解除)")) << caller.unread();
    caller.send("6" + end);  // the cursor to item 1, the boards' menu, and Return
    ASSERT_TRUE(caller.expect(">>> 掲示板             (8:上")) << caller.unread();
    caller.send("9");  // the selector off: the boards' numbered menu follows
    ASSERT_TRUE(caller.expect("(FIND)")) << caller.unread();
    ASSERT_TRUE(caller.expect("Command?")) << caller.unread();
    caller.send("TENOFF" + end);
    ASSERT_TRUE(caller.expect("Command?")) << caller.unread();
  });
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

// The lines of the Who list in what the caller took: from its "ch." heading
// to the next prompt.
std::string whoList(const std::string& taken) {
  size_t heading = taken.find("ch.\r\n");
  if (heading == std::string::npos) return "";
  size_t end = taken.find("Command?", heading);
  return taken.substr(heading, end == std::string::npos ? std::string::npos : end - heading);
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
  std::string list = whoList(hanako.lastTaken());
  ASSERT_FALSE(list.empty()) << hanako.lastTaken();
  // One line per caller: channel, mark, activity, ID in brackets.
  EXPECT_NE(list.find(" 1.("), std::string::npos) << list;
  EXPECT_NE(list.find("[TARO    ]"), std::string::npos) << list;
  EXPECT_NE(list.find(" 3.("), std::string::npos) << list;
  EXPECT_NE(list.find("[HANAKO  ]"), std::string::npos) << list;
  EXPECT_EQ(list.find(" 2.("), std::string::npos) << list;  // nobody on line 2
  // Each caller sees only its own session.
  EXPECT_EQ(taro.all().find("HANAKO"), std::string::npos);
}

// One password attempt for TARO (password "taro"): every refusal reads the
// same, whatever was typed.
struct LoginCase {
  const char* typed;
  bool accepted;
};

TEST(DemoCall, PasswordTable) {
  const LoginCase cases[] = {
      {"wrong", false}, {"", false},      // nothing typed is no password
      {"taro", true},
      {"tar", false},  {"taroo", false},  // neither a prefix nor more
      {"TARO", true},                     // letter case is ignored
  };
  // After "PassWord:": the input field, the echo (one "x" a byte typed),
  // then the refusal and the next attempt's prompt.
  const std::string field = "________\b\b\b\b\b\b\b\b";
  const std::string refusal = "\r\nパスワードが不正です.\r\nあなたのＩＤを入力してください.\r\nUser_ID :";
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  Caller caller;
  int calls = 0;
  int refusals = 0;  // in the current call, which a third one would end
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    // A third refusal would end the call: such a case gets a new one.
    if (!caller.connected() || (refusals == 2 && !c.accepted)) {
      caller = answeredCaller(board.port(1 + calls++ % 3));
      refusals = 0;
      ASSERT_TRUE(caller.expect("User_ID :")) << caller.all();
    }
    caller.send("TARO\r");
    ASSERT_TRUE(caller.expect("PassWord:")) << caller.all();
    caller.send(std::string(c.typed) + "\r");
    if (c.accepted) {
      EXPECT_TRUE(caller.expect("Command?")) << caller.unread();
      caller.send("BYE\r");
      EXPECT_TRUE(caller.expect("ご利用ありがとうございました.")) << caller.unread();
      caller.hangUp();
      continue;
    }
    ASSERT_TRUE(caller.expect("User_ID :")) << caller.unread();
    ++refusals;
    std::string reply = caller.lastTaken();
    EXPECT_EQ(reply, field + std::string(std::strlen(c.typed), 'x') + refusal);
  }
  EXPECT_EQ(board.stop(), 0);
}

// TARO's member record in USERID.DAT, or "" when it is not there.
std::string memberRecord(const std::string& members, const std::string& id) {
  for (size_t at = 0; at + 64 <= members.size(); at += 64)
    if (members.compare(at, id.size() + 1, id + std::string(1, '\0')) == 0) return members.substr(at, 64);
  return "";
}

TEST(DemoCall, LostConnectionEndsTheCallAndTheLineAnswersAgain) {
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  std::string taroBefore = memberRecord(readFile(board.data("USERID.DAT")), "TARO");
  ASSERT_FALSE(taroBefore.empty());
  ASSERT_NE(readFile(board.data("USERID.DAT")).substr(0, 4), "TARO");  // not at the front yet
  {
    Caller c(board.port(1));
    ASSERT_TRUE(logIn(c, "TARO", "taro"));
    // A change of the member's own data during the call.
    c.send("PROTO\r");
    ASSERT_TRUE(c.expect("Mode:"));
    c.send("2\r");
    ASSERT_TRUE(c.expect("設定しました."));
    ASSERT_TRUE(c.expect("Command?"));
  }  // the connection drops in the middle of the call

  // The line answers the next call: its greeting arrives and a member logs in.
  Caller again = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(again, "HANAKO", "hanako")) << again.all();

  // The lost call is recorded like a logout: one ACCESS.DAT record.
  ASSERT_TRUE(waitForFile(board.data("ACCESS.DAT"), 64, 5000));
  std::string log = readFile(board.data("ACCESS.DAT"));
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(log[0], 1);  // channel
  EXPECT_EQ(log.substr(2, 5), std::string("TARO\0", 5));

  EXPECT_EQ(board.stop(), 0);
  // Its member data were written back: the protocol chosen in USER.DAT, and
  // in USERID.DAT the visit's stamps with TARO moved to the front.
  std::string members = readFile(board.data("USERID.DAT"));
  EXPECT_EQ(members.substr(0, 5), std::string("TARO\0", 5));
  std::string taro = memberRecord(members, "TARO");
  ASSERT_FALSE(taro.empty());
  EXPECT_NE(taro.substr(40, 10), taroBefore.substr(40, 10)) << "lastLogin and lastLogout are stamped";
  size_t memberNo = static_cast<uint8_t>(taro[50]) | (static_cast<uint8_t>(taro[51]) << 8);
  std::string personal = readFile(board.data("USER.DAT"));
  ASSERT_GE(personal.size(), (memberNo + 1) * 256);
  EXPECT_EQ(personal[memberNo * 256 + 188], 2) << "default protocol YMODEM";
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
