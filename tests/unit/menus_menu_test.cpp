// The menu engine in whole calls: the numbered list, expert mode, the
// ten-key selector, the one-character commands, jump names with their
// access masks, registered and unknown kinds, and the telegram shortcut.
#include "tests/unit/support/menus_fixture.h"

#include "host/menus/menu_items.h"

namespace velt {
namespace {

using test::EntryData;
using test::Say;

// Plays scripted calls through login and the menu engine and compares the terminal output with
// text built by helpers. A script is a list of pairs: the output to wait for and the keys to send
// then, where an empty answer waits without typing. The fixture's members differ in rights and
// option bits, which decide the entries offered and whether the numbered list, the short expert
// prompt or the ten-key selector appears. Tests that need a command handler register one
// themselves.
const Say kLoginHanako{"User_ID :", "HANAKO\r"};
const char* const kRootPrompt = "[1~5]/Command?(?:help):";
const char* const kSubPrompt = "[1~3]/Command?(?:help):";

class MenusMenu : public test::CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    // The last value holds the rights, which are matched bit by bit with an entry's mask: 0x4080
    // and 0x8001 both meet 0xF000, 0x0004 does not. The value before it holds the options: 0x02
    // gives the expert prompt, and 0x04 within 0x05 the ten-key selector.
    writeMembers({
        {"SYSOP", "", "Operator", 0, 9, 0, 0, 0x4080},
        {"GUEST", "", "Guest", 1, 0, 0, 0, 0x8001},
        {"HANAKO", "", "Hanako", 2, 2, 0, 0, 0x0004},
        {"EXPERT", "", "Expert", 3, 2, 0, 0x02, 0x0004},
        {"TENKEY", "", "Tenkey", 4, 2, 0, 0x05, 0x0004},
    });
    // Children are given as positions in this list, so inserting an entry shifts the numbers used
    // here. The root has six children, but entry 3 needs 0x4000, so HANAKO is offered five and
    // SYSOP six. Entry 8 is nobody's child and can be reached only by its jump name. The zeros
    // among the children of entry 2 are skipped, which leaves three items.
    writeMenu({
        {"メインメニュー", 0x00FF, 1, 0, {1, 2, 3, 4, 9, 10}, 0, "MAIN", ""},  // 0
        {"お知らせ", 0x00FF, 3, 0, {}, 0, "NEWS", "NEWS"},                    // 1
        {"サブメニュー", 0x00FF, 1, 0, {0, 5, 6, 0, 7}, 0, "SUB", ""},        // 2
        {"シスオペ", 0x4000, 1, 0, {}, 0, "OP", ""},                          // 3
        {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},                      // 4
        {"非常口", 0x00FF, 98, 2, {}, 0, "QUIT", ""},                         // 5
        {"謎", 0x00FF, 55, 2, {}, 0, "ODD", ""},                              // 6
        {"チャット", 0x00FF, 41, 2, {}, 0, "CHAT", ""},                       // 7
        {"ゲスト専用", 0xF000, 1, 0, {}, 0, "GONLY", ""},                     // 8
        {"その他", 0x00FF, 3, 0, {}, 0, "OTHER", "OTHER"},                    // 9
        {"ヘルプ", 0x00FF, 3, 0, {}, 0, "", "HELPME"},                        // 10
    });
    // An entry's last field names its text file without the extension. HELP.TXT belongs to no
    // entry and is what "?" shows, so its text must differ from that of HELPME.TXT.
    writeDataFile("NEWS.TXT", "<news text>\r\n");
    writeDataFile("OTHER.TXT", "<other text>\r\n");
    writeDataFile("HELPME.TXT", "<helpme text>\r\n");
    writeDataFile("HELP.TXT", "<help text>\r\n");
  }

  // The root list as a member with rights 0x0004 sees it. Numbers count the offered items, not the
  // entries: entry 3 is left out, so entry 4 becomes number 3. An entry without a jump name still
  // gets its empty brackets.
  std::string rootList() const {
    return "\r\n>>> メインメニュー    \t\t(MAIN)\r\n\r\n"
           " 1 ･･･ お知らせ          \t(NEWS)\r\n"
           " 2 ･･･ サブメニュー      \t(SUB)\r\n"
           " 3 ･･･ ログアウト        \t(BYE)\r\n"
           " 4 ･･･ その他            \t(OTHER)\r\n"
           " 5 ･･･ ヘルプ            \t()\r\n";
  }
  std::string subList() const {
    return "\r\n>>> サブメニュー      \t\t(SUB)\r\n\r\n"
           " 0 ･･･ 前メニューに戻る  \t(.)\r\n"
           " 1 ･･･ 非常口            \t(QUIT)\r\n"
           " 2 ･･･ 謎                \t(ODD)\r\n"
           " 3 ･･･ チャット          \t(CHAT)\r\n";
  }
  // The typed text is repeated as it was entered, so an empty line gives "[]".
  static std::string errorLines(const std::string& typed) {
    return "[" + typed + "] というコマンドはありません.\r\n"
           "入力は,メニューの左側に示されている番号または,\r\n"
           "右側の () 内のコマンドで入力してください.\r\n";
  }
};

TEST_F(MenusMenu, NumberedListStartsAtOneOnTheRootAndAtZeroElsewhere) {
  call({kLoginHanako, {kRootPrompt, "2\r"}, {kSubPrompt, "0\r"}, {kRootPrompt, "bye\r"}});
  std::string out = output();
  // One unbroken string proves the order as well as the content: list, prompt, echo, sub menu, and
  // the root list again after "0".
  EXPECT_NE(out.find(rootList() + "\r\n" + kRootPrompt + "2\r\n" + subList() + "\r\n" + kSubPrompt + "0\r\n" +
                     rootList()),
            std::string::npos)
      << ::testing::PrintToString(out);
  // The operator's menu is not offered to a general member.
  EXPECT_EQ(out.find("シスオペ"), std::string::npos);
}

TEST_F(MenusMenu, UnknownInputGivesTheErrorLinesAndTheSameMenuAgain) {
  // "6" is past the highest item and looked up as a jump name; "0" on the
  // root is the back command, which stays on the root.
  call({kLoginHanako, {kRootPrompt, "6\r"}, {kRootPrompt, "\r"}, {kRootPrompt, "nosuch\r"}, {kRootPrompt, "0\r"},
        {kRootPrompt, "bye\r"}});
  std::string out = output();
  for (const char* typed : {"6", "", "nosuch"})
    EXPECT_NE(out.find(std::string(typed) + "\r\n" + errorLines(typed) + rootList()), std::string::npos) << typed;
  // Four of the five answers are not "bye", but "0" is a valid command, so three errors stand
  // against five prompts.
  EXPECT_EQ(countOf(out, "というコマンドはありません."), 3u);
  EXPECT_EQ(countOf(out, kRootPrompt), 5u);
}

TEST_F(MenusMenu, OneCharacterCommands) {
  call({kLoginHanako, {kRootPrompt, "sub\r"}, {kSubPrompt, ",\r"}, {kRootPrompt, "sub\r"}, {kSubPrompt, "/\r"},
        {kRootPrompt, "sub\r"}, {kSubPrompt, ".\r"}, {kRootPrompt, "?\r"}, {"<help text>\r\n", ""},
        {kRootPrompt, "bye\r"}});
  std::string out = output();
  EXPECT_EQ(countOf(out, kSubPrompt), 3u);
  // Three "sub", one "?" and the final "bye" make five root prompts, so each of the three
  // one-character commands led back to the root.
  EXPECT_EQ(countOf(out, kRootPrompt), 5u);
  EXPECT_EQ(out.find("というコマンドはありません."), std::string::npos);
}

TEST_F(MenusMenu, JumpNamesWorkFromAnyMenuInAnyLetterCase) {
  // "news" is not a child of the sub menu; after the text the caller is back
  // where the command was typed.
  call({kLoginHanako, {kRootPrompt, "Sub\r"}, {kSubPrompt, "news\r"}, {"<news text>\r\n", ""}, {kSubPrompt, "BYE\r"}});
  EXPECT_EQ(callResult, 0);
  // The NEWS entry names the root as its return entry, yet the sub menu follows the text: the
  // place where the name was typed wins.
  EXPECT_NE(output().find("<news text>\r\n" + subList()), std::string::npos);
}

TEST_F(MenusMenu, JumpNamesRespectTheAccessMask) {
  struct Case {
    const char* id;
    const char* typed;
    bool reached;
  };
  const Case cases[] = {
      {"HANAKO", "op", false}, {"SYSOP", "op", true},    {"HANAKO", "gonly", false},
      {"GUEST", "gonly", true}, {"SYSOP", "gonly", true},
  };
  for (const Case& c : cases) {
    sim.clearLogs();
    std::vector<Say> script = {{"User_ID :", std::string(c.id) + "\r"}};
    // The guest login asks one more question, and the script would stall there without an answer.
    if (std::string(c.id) == "GUEST") script.push_back({"LogName:", "\r"});
    script.push_back({"(?:help):", std::string(c.typed) + "\r"});
    // The prompt is matched without its item count because that differs between members and menus.
    script.push_back({"(?:help):", "bye\r"});
    call(script);
    std::string out = output();
    // Both target menus have no children, so their prompt reads [1~0], which the root of this menu
    // file does not produce for these members.
    bool reached = out.find("[1~0]/Command?(?:help):") != std::string::npos;
    EXPECT_EQ(reached, c.reached) << c.id << " " << c.typed;
    EXPECT_EQ(out.find("というコマンドはありません.") == std::string::npos, c.reached) << c.id << " " << c.typed;
  }
}

TEST_F(MenusMenu, MenuWithoutUsableChildrenShowsOnlyItemZero) {
  // With no children the highest number is 0, so "1" chooses nothing and the same prompt returns;
  // "." then leads back to the root.
  call({{"User_ID :", "SYSOP\r"}, {"[1~6]/Command?(?:help):", "op\r"}, {"[1~0]/Command?(?:help):", "1\r"},
        {"[1~0]/Command?(?:help):", ".\r"}, {"[1~6]/Command?(?:help):", "bye\r"}});
  EXPECT_NE(output().find(">>> シスオペ          \t\t(OP)\r\n\r\n 0 ･･･ 前メニューに戻る  \t(.)\r\n\r\n[1~0]"),
            std::string::npos);
  // The sysop sees the operator's menu in the root list.
  EXPECT_NE(output().find(" 3 ･･･ シスオペ"), std::string::npos);
}

TEST_F(MenusMenu, ExpertModeShowsAShortPromptAndTheListOnUnknownInput) {
  call({{"User_ID :", "EXPERT\r"}, {"\r\nメインメニュー:[1~5]:", "what\r"}, {"メインメニュー:[1~5]:", "2\r"},
        {"サブメニュー:[1~3]:", "bye\r"}});
  std::string out = output();
  EXPECT_EQ(out.find("というコマンドはありません."), std::string::npos);
  // In expert mode unknown input brings the full list once in place of the error lines. The next
  // menu is again announced by its short prompt alone.
  EXPECT_NE(out.find("what\r\n" + rootList() + "\r\n\r\nメインメニュー:[1~5]:2\r\n\r\nサブメニュー:[1~3]:"),
            std::string::npos)
      << ::testing::PrintToString(out);
  EXPECT_EQ(out.find("Command?"), std::string::npos);
}

TEST_F(MenusMenu, ActivityLabelsOfMenusAndCommands) {
  // The handlers capture nothing and report through statics. These outlive the test body, so they
  // are cleared before use in case the test is repeated in one process.
  static std::vector<std::string> labels;
  labels.clear();
  registerKind(kKindChatRoom1, [](const MenuEntry& entry) {
    labels.push_back(ownChannel().activity);
    labels.push_back(entry.menuName);
    return 0;
  });
  // CHAT names entry 2 as its return entry, but it is typed on the root here and the root prompt
  // must follow.
  call({kLoginHanako, {kRootPrompt, "chat\r"}, {kRootPrompt, "bye\r"}});
  EXPECT_EQ(labels, (std::vector<std::string>{"Chat-1", "チャット"}));
  EXPECT_STREQ(channels[1].activity, "Menu  ");
}

TEST_F(MenusMenu, UnknownAndUnregisteredKindsLeadToTheRoot) {
  // Kind 55 is not a kind; kind 41 is, but nobody has registered it.
  call({kLoginHanako, {kRootPrompt, "sub\r"}, {kSubPrompt, "2\r"}, {kRootPrompt, "sub\r"}, {kSubPrompt, "3\r"},
        {kRootPrompt, "bye\r"}});
  // Both entries name the sub menu as their return entry, but with no handler to run the call goes
  // to the root. So "sub" has to be typed twice, and the root prompts three times with the "bye".
  EXPECT_EQ(countOf(output(), kSubPrompt), 2u);
  EXPECT_EQ(countOf(output(), kRootPrompt), 3u);
}

TEST_F(MenusMenu, RegisteredCommandReturnsToTheMenuItWasChosenFrom) {
  static int runs;
  runs = 0;
  registerKind(kKindChatRoom1, [](const MenuEntry&) {
    ++runs;
    return 7;  // ignored for this kind
  });
  call({kLoginHanako, {kRootPrompt, "sub\r"}, {kSubPrompt, "3\r"}, {kSubPrompt, "bye\r"}});
  EXPECT_EQ(runs, 1);
}

TEST_F(MenusMenu, BoardKindIsEnteredAgainUntilItsHandlerReturnsZero) {
  writeMenu({
      {"メインメニュー", 0x00FF, 1, 0, {1, 2}, 0, "MAIN", ""},
      {"掲示板", 0x00FF, 2, 0, {}, 7, "BBS", ""},
      {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
  });
  static std::vector<uint16_t> boards;
  static int left;
  boards.clear();
  left = 3;
  // A result other than zero makes the engine call the handler again with the same entry. Starting
  // from 3 the results are 2, 1 and 0, hence three runs with board 7 before the root prompt
  // returns.
  registerKind(kKindBoard, [](const MenuEntry& entry) {
    boards.push_back(entry.boardNo);
    return --left;  // 2, 1, 0
  });
  call({kLoginHanako, {"[1~2]/Command?(?:help):", "1\r"}, {"[1~2]/Command?(?:help):", "bye\r"}});
  EXPECT_EQ(boards, (std::vector<uint16_t>{7, 7, 7}));
  EXPECT_STREQ(channels[1].activity, "Menu  ");
}

TEST_F(MenusMenu, SearchKindsSetTheMenuThemselves) {
  writeMenu({
      {"メインメニュー", 0x00FF, 1, 0, {1}, 0, "MAIN", ""},
      {"未読検索", 0x00FF, 11, 0, {}, 0, "FIND", ""},
      {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
  });
  // For this kind the engine leaves the menu as the handler set it. Entry 2 is not a child of the
  // root, so the call can end without a second prompt only if that setting is kept.
  registerKind(kKindUnreadSearch, [](const MenuEntry&) {
    ownChannel().menu = 2;  // straight on to the logout entry
    return 0;
  });
  call({kLoginHanako, {"[1~1]/Command?(?:help):", "1\r"}});
  EXPECT_EQ(callResult, 0);
  EXPECT_NE(output().find("1\r\n"), std::string::npos);
  EXPECT_TRUE(systemFlags & kSysSaveJob);  // the logout ran
}

TEST_F(MenusMenu, TelegramShortcut) {
  static std::vector<std::string> sent;
  sent.clear();
  setTelegramShortcut([](const char* line) {
    sent.push_back(line);
    return 1;
  });
  call({kLoginHanako, {kRootPrompt, "/T2hello\r"}, {kRootPrompt, "/t0\r"}, {kRootPrompt, "/T5x\r"},
        {kRootPrompt, "/T12x\r"}, {kRootPrompt, "/T1x\r"}, {kRootPrompt, "bye\r"}});
  // The handler gets the whole line in the letter case typed. "/T5x" and "/T12x" never reach it
  // and are treated as unknown jump names, which accounts for the two errors.
  EXPECT_EQ(sent, (std::vector<std::string>{"/T2hello", "/t0", "/T1x"}));
  std::string out = output();
  EXPECT_EQ(countOf(out, "というコマンドはありません."), 2u);
  EXPECT_NE(out.find(errorLines("/T5x")), std::string::npos);
  EXPECT_NE(out.find(errorLines("/T12x")), std::string::npos);
}

TEST_F(MenusMenu, TelegramShortcutWithoutTheFeatureIsAJumpName) {
  call({kLoginHanako, {kRootPrompt, "/T2hello\r"}, {kRootPrompt, "bye\r"}});
  EXPECT_NE(output().find(errorLines("/T2hello")), std::string::npos);
}

// ---- the ten-key selector ----

std::string tenKeyHeading(const char* paddedName) {
  // The name must come padded to 18 columns, counting a full-width character as two: seven such
  // characters need four spaces, six need six.
  return std::string("\r\x1b[32;7m>>> ") + paddedName +
         " (8:上/2:下/4:左/6:右/5:決定/.:ｼﾞｬﾝﾌﾟ/9:解除)\x1b[m";
}

// Builds the output for drawing one item of the grid, which has four items to a row and 19 columns
// to an item. Drawing starts and ends at the left edge of the heading line. Item 5 is in row 1,
// column 1: two line feeds down, 20 columns right, the name, then two lines up and a carriage
// return. The extra column skips the blank that starts each grid row.
std::string cell(int item, const std::string& name, bool highlight) {
  int row = item / 4, column = item % 4;
  std::string s = highlight ? "\x1b[33;7m" : "";
  for (int i = 0; i <= row; ++i) s += "\r\n";
  s += "\x1b[" + std::to_string(column * 19 + 1) + "C" + name + "\x1b[" + std::to_string(row + 1) + "A\r";
  if (highlight) s += "\x1b[m";
  return s;
}

// The index is the item number. Unlike the numbered list, the grid shows item 0 on the root too.
const std::vector<std::string> kRootNames = {"前メニューに戻る", "お知らせ", "サブメニュー", "ログアウト", "その他",
                                             "ヘルプ"};

TEST_F(MenusMenu, TenKeyGridAndCursor) {
  // Item 0 on the root rings the bell; 2 goes down to item 4, 6 to item 5,
  // 6 again stays (last item), 8 goes up to item 1, 4 to item 0, 6 6 to
  // item 2, and 5 chooses it.
  call({{"User_ID :", "TENKEY\r"}, {"9:解除)", "5"}, {"\x07", "26684665"}, {">>> サブメニュー", "."},
        {"ｼﾞｬﾝﾌﾟｺｰﾄﾞ:", "bye\r"}});
  std::string out = output();
  std::string grid = tenKeyHeading("メインメニュー    ") + "\r\n 前メニューに戻る   お知らせ           サブメニュー       ログアウト         " +
                     "\r\n その他             ヘルプ             \x1b[2A\r";
  size_t at = out.find(grid);
  ASSERT_NE(at, std::string::npos) << ::testing::PrintToString(out);
  at += grid.size();
  // Each key: highlight the cursor item, wait, draw it plain.
  std::vector<int> cursor = {0, 0, 4, 5, 5, 1, 0, 1, 2};
  std::string moves;
  for (size_t i = 0; i < cursor.size(); ++i) {
    // Nine keys are typed, so there are nine cursor positions, each the place where the cursor
    // waited for its key. The first "5" falls on item 0, which rings the bell and leaves the
    // cursor there, so position 0 comes twice.
    moves += cell(cursor[i], kRootNames[cursor[i]], true) + cell(cursor[i], kRootNames[cursor[i]], false);
    if (i == 0) moves += "\x07";
  }
  EXPECT_EQ(out.substr(at, moves.size()), moves);
  at += moves.size();
  // Three lines are deleted: the heading and the two rows that six items fill. The chosen entry's
  // name then takes the heading's place.
  EXPECT_EQ(out.substr(at, std::strlen("\r\x1b[3M\x1b[K\x1b[32m>>> サブメニュー      \x1b[m\r\n")),
            "\r\x1b[3M\x1b[K\x1b[32m>>> サブメニュー      \x1b[m\r\n");
  // The jump code in the sub menu (one row): delete the grid, prompt in cyan.
  EXPECT_NE(out.find("\r\n\x1b[1M\x1b[36mｼﾞｬﾝﾌﾟｺｰﾄﾞ:\x1b[m________\b\b\b\b\b\b\b\bbye\r\n\x1b[2A\r\x1b[2M\x1b[K\x1b[32m>>> "),
            std::string::npos)
      << ::testing::PrintToString(out.substr(at));
  EXPECT_TRUE(systemFlags & kSysSaveJob);
}

TEST_F(MenusMenu, TenKeyChoicesAndSwitchingOff) {
  struct Case {
    const char* keys;
    const char* shows;
  };
  const Case cases[] = {
      {"225", "<other text>"},     // down, down (no row below item 4): item 4
      {"2665", "<helpme text>"},   // item 5
      {"6\r", "<news text>"},      // Return chooses too
  };
  for (const Case& c : cases) {
    sim.clearLogs();
    // After the text the selector comes up again, and "." opens the jump prompt, which takes a
    // name ended by Return.
    call({{"User_ID :", "TENKEY\r"}, {"9:解除)", c.keys}, {c.shows, ""}, {"9:解除)", "."}, {"ｼﾞｬﾝﾌﾟｺｰﾄﾞ:", "bye\r"}});
    EXPECT_NE(output().find(c.shows), std::string::npos) << c.keys;
  }
  // 9 switches the selector off: the numbered menu follows.
  sim.clearLogs();
  call({{"User_ID :", "TENKEY\r"}, {"9:解除)", "x9"}, {kRootPrompt, "bye\r"}});
  // Only bit 0x04 is cleared from 0x05, and in the member record itself. This part has to come
  // last, since TENKEY no longer gets the selector after it.
  EXPECT_EQ(member("TENKEY")->options, 0x01);
  EXPECT_NE(output().find("\r\x1b[3M\x1b[K\x1b[32m>>> メインメニュー    \x1b[m\r\n"), std::string::npos);
}

// Every line end a terminal sends chooses, and only once: CR, CR LF, CR NUL
// or a lone LF. The rest of a CR LF is no second Return in the sub menu's
// selector, whose cursor starts on the way back.
TEST_F(MenusMenu, TenKeyTakesEveryLineEndAsOneReturn) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL in the last string; built from a plain literal it would end after
  // the CR.
  for (const std::string& end : {"\r"s, "\n"s, "\r\n"s, "\r\0"s}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    sim.clearLogs();
    call({{"User_ID :", "TENKEY\r"}, {"9:解除)", "6" + end}, {"<news text>", ""}, {"9:解除)", "66" + end},
          {">>> サブメニュー", ""}, {"9:解除)", "."}, {"ｼﾞｬﾝﾌﾟｺｰﾄﾞ:", "bye\r"}});
    // The main heading appears at login and after the news text. Were the LF of a CR LF taken as a
    // second Return, it would choose item 0 in the sub menu and bring up the main heading a third
    // time.
    EXPECT_EQ(countOf(output(), tenKeyHeading("メインメニュー    ")), 2u) << ::testing::PrintToString(output());
    EXPECT_EQ(countOf(output(), tenKeyHeading("サブメニュー      ")), 1u);
  }
}

// A key wakes the selector at once: the cursor moves within the tick the
// key was typed in.
TEST_F(MenusMenu, TenKeyWakesOnTheKeyAtOnce) {
  // The call is driven step by step because the time has to be taken in the middle, while the
  // selector waits for a key.
  startCall();
  converse({{"User_ID :", "TENKEY\r"}, {"9:解除)", ""}});
  EXPECT_EQ(ticksToAnswer("2"), 0);
  // The cursor is already on item 4 from the timed "2". The first 6 moves it to item 5, the second
  // has no further item to go to, and 5 chooses it.
  converse({{"", "665"}, {"<helpme text>", ""}, {"9:解除)", "."}, {"ｼﾞｬﾝﾌﾟｺｰﾄﾞ:", "bye\r"}});
  ASSERT_TRUE(finish()) << ::testing::PrintToString(afterMatch());
}

TEST_F(MenusMenu, TenKeyZeroGoesBackOutsideTheRoot) {
  // "665" opens the sub menu as item 2, and there a single "0" goes back without moving the cursor
  // or pressing 5.
  call({{"User_ID :", "TENKEY\r"}, {"9:解除)", "665"}, {">>> サブメニュー", "0"}, {">>> メインメニュー", "."},
        {"ｼﾞｬﾝﾌﾟｺｰﾄﾞ:", "bye\r"}});
  EXPECT_EQ(callResult, 0);
  // The bell belongs to item 0 on the root, where there is no menu to go back to.
  EXPECT_EQ(countOf(output(), "\x07"), 0u);
}

}  // namespace
}  // namespace velt
