// Chat rooms on two and three simulated lines: entry and exit notices, room
// lines with colour markers for receivers with ESC-S on and off, the room
// commands, dice, locks, the Who note, telegrams from a room, lost lines,
// full receivers and the card game's hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/menus/who_list.h"
#include "host/realtime/chat_room.h"
#include "platform/tick_source.h"
#include "tests/unit/realtime_test_support.h"

namespace velt {
namespace {

using test::Turn;

// The fixed start of a system notice as a receiver with ESC-S off sees it, and below as one with
// it on sees it. The leading \r returns to column one, so a notice overwrites a half-typed line.
const std::string kTagMono = "\r[System] ";
const std::string kTagColour = "\r\x1b[33m[System]\x1b[m ";

class ChatTest : public test::RealtimeFixture {
 protected:
  // Locks and card-game hooks are global, so they are cleared before and after each test. A lock
  // left set would turn the next test's callers away at the door.
  void SetUp() override {
    RealtimeFixture::SetUp();
    std::memset(roomLocked, 0, sizeof roomLocked);
    setCardGameHooks(nullptr);
  }
  void TearDown() override {
    setCardGameHooks(nullptr);
    std::memset(roomLocked, 0, sizeof roomLocked);
    RealtimeFixture::TearDown();
  }

  // Makes a body for start(), whose arguments run on channels 1, 2 and 3 in that order. The room
  // number is captured by value because the body runs after this function has returned.
  static std::function<void()> room(int r) {
    return [r] { enterRoom(r); };
  }

  // Waits until channel c is inside (its entry has finished).
  bool inside(int c, int r) {
    // The room number alone is not enough: the "//" hint is the last line of the entry text, so
    // seeing it means that text is out and typed input will be taken as talk.
    return runUntil([&] { return channels[static_cast<size_t>(c)].room == r && see(c, "終了は '//' です.\r\n", 1); });
  }
};

// Pins the whole output of one visit, byte for byte. The typed "hello" is echoed first, then the
// room line starts with \r and overwrites it with the name in front.
TEST_F(ChatTest, EnteringAnEmptyRoomSayingALineAndLeaving) {
  start(room(1));
  ASSERT_TRUE(inside(1, 1));
  port(1).queueInput("hello\r");
  ASSERT_TRUE(see(1, "\r[Taro] hello \r\n"));
  port(1).queueInput("//\r");
  ASSERT_TRUE(settle());
  EXPECT_EQ(out(1), kTagMono + "\x07チャットルーム 1 にようこそ!\r\n" + kTagMono + "現在入室中の人は... 誰もいません.\r\n" +
                        kTagMono + "終了は '//' です.\r\n" + "hello\r[Taro] hello \r\n" + "//" + kTagMono +
                        "また来てね.\r\n");
  EXPECT_EQ(channels[1].room, 0);
  // While inside, lineNote leads the Who list to the handle. Leaving must point it back at the
  // channel's own buffer, or Who would go on showing the handle.
  EXPECT_EQ(channels[1].lineNote, channels[1].lineNoteBuffer);
}

TEST_F(ChatTest, EntryListLinesAndExitBetweenTwoLinesWithColourOnAndOff) {
  setColour(true);  // channel 1 has ESC-S on, channel 2 off
  // Channel 2 comes in once channel 1 is inside.
  start(room(1), [] {
    while (channels[1].room != 1) sleepTicks(1);
    // The bodies start together, so this one polls until channel 1 is inside. Otherwise either
    // could enter first, and neither the entry notice on channel 1 nor Taro's name in the list
    // here would be certain.
    enterRoom(1);
  }, room(2));
  ASSERT_TRUE(inside(1, 1));
  ASSERT_TRUE(inside(3, 2));
  ASSERT_TRUE(inside(2, 1));
  EXPECT_NE(out(1).find(kTagColour + "\x07(ch.2)Hanako さんが入室しました.\r\n"), std::string::npos);
  EXPECT_NE(out(2).find(kTagMono + "現在入室中の人は... [Taro] です.\r\n"), std::string::npos);
  EXPECT_EQ(out(2).find("入室しました"), std::string::npos);  // not to the one entering

  port(2).queueInput("konnichiwa\r");
  ASSERT_TRUE(see(1, "\r[Hanako] konnichiwa \r\n"));
  ASSERT_TRUE(see(2, "\r[Hanako] konnichiwa \r\n"));
  port(2).queueInput("//\r");
  ASSERT_TRUE(see(1, kTagColour + "\x07(ch.2)Hanako さんが退室しました.\r\n"));
  // That a text is missing proves something only after the body has ended; before that, the notice
  // might still be on its way.
  ASSERT_TRUE(runUntil([this] { return done[2]; }));
  EXPECT_EQ(out(2).find("退室しました"), std::string::npos);
  // Room 2 heard nothing of room 1.
  EXPECT_EQ(out(3).find("Hanako"), std::string::npos);
  EXPECT_EQ(out(3).find("Taro"), std::string::npos);
  EXPECT_EQ(roomCount(1), 1);
  EXPECT_EQ(roomCount(2), 1);
  port(1).queueInput("//\r");
  port(3).queueInput("//\r");
  ASSERT_TRUE(settle());
  EXPECT_EQ(out(2).find("\x1b["), std::string::npos);  // ESC-S off: no sequences at all
}

TEST_F(ChatTest, MarkersAreTranslatedPerReceiver) {
  setColour(true);
  // Setting the room number by hand puts both channels among the receivers without entry notices,
  // so the output holds nothing but the line under test. Channel 3 stays outside and must get
  // nothing.
  channels[1].room = channels[2].room = 3;
  // The literal is split after \x03 because "c" is a hex digit: "\x03c" would be read as the one
  // byte 0x3C.
  start([] { roomLine(3, "\x01r\x02g\x03" "c\x04y\x05m\x06n\x07!"); });
  ASSERT_TRUE(settle());
  // Markers 1 to 5 become colours 31, 32, 36, 33 and 35, and 6 becomes the reset. With ESC-S off
  // they vanish without a trace, while the bell \x07 is no marker and reaches both receivers.
  EXPECT_EQ(out(1), "\x1b[31mr\x1b[32mg\x1b[36mc\x1b[33my\x1b[35mm\x1b[mn\x07!");
  EXPECT_EQ(out(2), "rgcymn\x07!");
  EXPECT_EQ(out(3), "");
}

TEST_F(ChatTest, NoticesStopAtNinetyNineBytesBetweenCharacters) {
  channels[1].room = 2;
  std::string wide;
  for (int k = 0; k < 60; ++k) wide += "あ";
  start([&] {
    // The text is 60 characters of two bytes, 120 in all, so both calls must cut it. The added "x"
    // shifts the characters by one byte, which tests the cut at an odd and an even offset.
    roomNotice(2, wide.c_str());
    selfNotice(("x" + wide).c_str());
  });
  ASSERT_TRUE(settle());
  // 12 bytes of tag, then 43 whole characters (98 bytes); with "x", 12 + 1
  // + 43 characters (99 bytes).
  std::string kept;
  for (int k = 0; k < 43; ++k) kept += "あ";
  // A 44th character would need 100 bytes in the first notice and 101 in the second, so it is
  // dropped whole. Half of it would leave a lone lead byte that swallows the next byte sent.
  EXPECT_EQ(out(1), kTagMono + kept + kTagMono + "x" + kept);
}

TEST_F(ChatTest, TheConsoleInARoomHearsItsLines) {
  // Channel 0 is the console and has no body here: being logged in with a room number is enough
  // for it to be listed, counted and sent the room's lines, which land in console.output.
  channels[0].statusFlags = kStatusLoggedIn;
  channels[0].room = 1;
  start(room(1));
  ASSERT_TRUE(inside(1, 1));
  EXPECT_NE(console.output.find(kTagMono + "\x07(ch.1)Taro さんが入室しました.\r\n"), std::string::npos);
  EXPECT_NE(out(1).find("現在入室中の人は... [Sysop] です."), std::string::npos);
  port(1).queueInput("to console\r//\r");
  ASSERT_TRUE(settle());
  EXPECT_NE(console.output.find("\r[Taro] to console \r\n"), std::string::npos);
  EXPECT_EQ(roomCount(1), 1);  // the console is still there
}

TEST_F(ChatTest, WhoShowsTheHandleWhileInsideAndTheLineNoteAfterwards) {
  std::strcpy(channels[2].lineNoteBuffer, "2400");
  channels[2].activity = "Chat-1";
  std::string whoInside, whoAfter;
  // Two flags hand control back and forth: the test sets look once the rename is done, and the
  // body sets looked once the list has been written.
  bool look = false, looked = false;
  start(
      [&] {
        while (!look) sleepTicks(1);
        showWho();
        looked = true;
      },
      room(1));
  ASSERT_TRUE(inside(2, 1));
  port(2).queueInput("/name=Hana chan\r");
  ASSERT_TRUE(see(2, "(Hanako => Hana chan)"));
  look = true;
  // showWho() can return while bytes still wait in the transmit ring. Ports count from 0, so
  // portTxRoom(0) is channel 1's ring, and room for kRingSize bytes means it is empty and out(1)
  // is complete.
  ASSERT_TRUE(runUntil([&] { return looked && portTxRoom(0) == kRingSize; }));
  whoInside = out(1);
  EXPECT_NE(whoInside.find(" 2.(Chat-1) [HANAKO  ]Hanako             ==> Hana chan\r\n"), std::string::npos) << whoInside;
  port(2).queueInput("//\r");
  ASSERT_TRUE(runUntil([this] { return channels[2].room == 0 && channels[2].lineNote == channels[2].lineNoteBuffer; }));
  // Without this the first list would still be in the log beside the second.
  sim.clearLogs();
  start([] { showWho(); });
  ASSERT_TRUE(settle());
  EXPECT_NE(out(1).find(" 2.(Chat-1) [HANAKO  ]Hanako             2400\r\n"), std::string::npos) << out(1);
}

// Tabs and escape bytes become spaces, an empty name is accepted, and the cut at 18 bytes respects
// characters: 17 "y" plus a two-byte character would make 19, so 17 remain.
TEST_F(ChatTest, RenameAnnouncesOldAndNewAndCleansTheName) {
  struct Case {
    std::string typed;
    std::string handle;
  } cases[] = {
      {"/name=ABC", "ABC"},
      {"/NAME=", ""},
      {"/Name=a\tb\x1b[1mc", "a b [1mc"},  // a colour escape is the one that reaches the room
      {"/NAME=" + std::string(25, 'x'), std::string(18, 'x')},
      // A double-byte character that would straddle byte 18 is left out whole.
      {"/NAME=" + std::string(17, 'y') + "\x82\xa0z", std::string(17, 'y')},
  };
  for (const Case& c : cases) {
    sim.clearLogs();
    // Each case enters afresh and expects "Taro" as the old name, so a new name must not outlast
    // the stay in which it was given.
    start(room(4));
    ASSERT_TRUE(inside(1, 4));
    port(1).queueInput(c.typed + "\rsay\r//\r");
    ASSERT_TRUE(settle()) << c.typed;
    EXPECT_NE(out(1).find(kTagMono + "\x07名前を変更します. (Taro => " + c.handle + ")\r\n"), std::string::npos)
        << ::testing::PrintToString(out(1));
    EXPECT_NE(out(1).find("\r[" + c.handle + "] say \r\n"), std::string::npos) << c.typed;
  }
}

TEST_F(ChatTest, AHandleFromAFullWidthLogNameStopsAtEighteenBytes) {
  // A name that fills its field has no zero byte to stop at. The Z is the tell-tale: a read that
  // runs on into the next field would bring it into the output.
  std::memset(member.logName, 'L', sizeof member.logName);  // no terminator
  member.lastLogin[0] = 'Z';
  start(room(1));
  ASSERT_TRUE(inside(1, 1));
  port(1).queueInput("x\r//\r");
  ASSERT_TRUE(settle());
  EXPECT_NE(out(1).find("\r[" + std::string(18, 'L') + "] x \r\n"), std::string::npos);
  EXPECT_EQ(out(1).find('Z'), std::string::npos);
}

TEST_F(ChatTest, ColourAndMonoLastOnlyWhileInside) {
  struct Case {
    uint8_t before;
    const char* command;
    bool colourInside;
    const char* confirmation;
  } cases[] = {
      {kOptionColour | kOptionExpert, "/mono", false, "\x07モノクロモードにします.\r\n"},
      {kOptionExpert, "/COLOR", true, "\x07カラーモードにします.\r\n"},
  };
  for (const Case& c : cases) {
    member.options = c.before;
    sim.clearLogs();
    // Starts as the opposite of the expected value, so the check below cannot pass on a value that
    // was never read.
    bool colourInside = !c.colourInside;
    start(room(2));
    ASSERT_TRUE(inside(1, 2));
    port(1).queueInput(std::string(c.command) + "\r");
    ASSERT_TRUE(see(1, c.confirmation));
    // Read before "//" is sent, since leaving puts the old options back.
    colourInside = (member.options & kOptionColour) != 0;
    port(1).queueInput("//\r");
    ASSERT_TRUE(settle());
    EXPECT_EQ(colourInside, c.colourInside) << c.command;
    // Compares the whole byte, so the expert bit must survive as well. In the first case colour
    // and expert are set before, /mono clears colour inside, and both are set again afterwards.
    EXPECT_EQ(member.options, c.before) << c.command;
    // The goodbye after the switch comes in the new mode.
    std::string bye = (c.colourInside ? kTagColour : kTagMono) + "また来てね.\r\n";
    EXPECT_NE(out(1).find(bye), std::string::npos) << c.command;
  }
}

TEST_F(ChatTest, LockKeepsOthersOutUntilTheRoomEmpties) {
  // Channel 1 locks the room without any rights, so locking is open to a plain member. Channel 3
  // gets both sysop rights, which bring it the question instead of a flat refusal.
  member.rights = 0;
  memberOf(3).rights = kRightsSysop | kRightsSysopLevel;
  // Steps the other two bodies: at 1 both try the locked room, at 2 channel 3 tries again. The
  // refused flags tell the test that enterRoom() has returned.
  int knock = 0;
  bool refused2 = false, refused3 = false;
  start(
      room(1),
      [&] {
        while (knock < 1) sleepTicks(1);
        enterRoom(1);
        refused2 = true;
      },
      [&] {
        while (knock < 1) sleepTicks(1);
        enterRoom(1);  // says no
        refused3 = true;
        while (knock < 2) sleepTicks(1);
        enterRoom(1);  // says yes
      });
  ASSERT_TRUE(inside(1, 1));
  port(1).queueInput("/lock\r");
  ASSERT_TRUE(see(1, kTagMono + "\x07部屋に鍵をかけます.\r\n"));
  port(1).queueInput("/LOCK\r");
  ASSERT_TRUE(see(1, kTagMono + "\x07鍵はすでにかかってます.\r\n"));
  EXPECT_EQ(roomLocked[1], kRoomLockedBit);

  // A member is refused at once; a sysop is asked, and "no" refuses too.
  knock = 1;
  ASSERT_TRUE(see(2, kTagMono + "部屋に鍵がかかっています.\r\n"));
  ASSERT_TRUE(see(3, kTagMono + "部屋に鍵がかかっています.\r\n強行突破しますか？(Yes/[No]):"));
  port(3).queueInput("n\r");
  ASSERT_TRUE(runUntil([&] { return refused2 && refused3; }));
  EXPECT_EQ(out(2), kTagMono + "部屋に鍵がかかっています.\r\n");
  EXPECT_EQ(out(3).find("ようこそ"), std::string::npos);
  EXPECT_EQ(out(1).find("入室しました"), std::string::npos);
  EXPECT_EQ(channels[2].room, 0);
  EXPECT_EQ(channels[3].room, 0);
  // A refused caller must be left as if it had never knocked, with its line note still on its own
  // buffer.
  EXPECT_EQ(channels[3].lineNote, channels[3].lineNoteBuffer);

  // A sysop who says yes gets in; the last one out leaves the room unlocked.
  knock = 2;
  ASSERT_TRUE(see(3, "強行突破しますか？(Yes/[No]):"));
  port(3).queueInput("y\r");
  ASSERT_TRUE(inside(3, 1));
  port(1).queueInput("//\r");
  ASSERT_TRUE(see(3, "\x07(ch.1)Taro さんが退室しました.\r\n"));
  EXPECT_EQ(roomLocked[1], kRoomLockedBit);  // someone is still inside
  // The second /unlock finds no lock and gets the other answer. The /lock after it makes sure that
  // the room is locked when its last occupant leaves, so the final check really tests the
  // clearing.
  port(3).queueInput("/unlock\r/unlock\r/lock\r//\r");
  ASSERT_TRUE(settle());
  EXPECT_NE(out(3).find(kTagMono + "\x07部屋の鍵をあけます.\r\n"), std::string::npos);
  EXPECT_NE(out(3).find(kTagMono + "\x07鍵がかかってません.\r\n"), std::string::npos);
  EXPECT_EQ(roomLocked[1], 0);  // locked again, then emptied
}

// parseDice() judges form and leaves the limits to rollDice(), so 25 dice or 101 faces pass
// unchanged. A missing count gives 0, missing or zero faces give 6, and a huge count stops at
// 10000 instead of overflowing. Anything before or after the expression makes it no dice at all.
TEST_F(ChatTest, DiceExpressions) {
  struct Case {
    const char* text;
    bool dice;
    int count, faces;
  } cases[] = {
      {"2d6", true, 2, 6},   {"d", true, 0, 6},       {"D", true, 0, 6},     {"3d0", true, 3, 6},
      {"25d6", true, 25, 6}, {"1d100", true, 1, 100}, {"4D101", true, 4, 101}, {"x", false, 0, 0},
      {"", false, 0, 0},     {"2d6x", false, 0, 0},   {"2x6", false, 0, 0},  {" 2d6", false, 0, 0},
      {"2dd6", false, 0, 0}, {"99999999999999d6", true, 10000, 6},
  };
  for (const Case& c : cases) {
    int count = -1, faces = -1;
    EXPECT_EQ(parseDice(c.text, count, faces), c.dice) << c.text;
    if (!c.dice) continue;
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(faces, c.faces) << c.text;
  }
}

int nextRoll = 0;
// Stands in for the random die and ignores the faces. It counts 1, 2, 3 from the last reset, so
// the rolls and their sum are known beforehand.
int countingDie(int) { return ++nextRoll; }

// Out-of-range values fall back to a default: 0 or 21 dice become one, 101 faces become 6, while
// 20 dice and 1 face are still allowed. A single die shows no sum; 20 dice give 1 to 20, which add
// up to 210.
TEST_F(ChatTest, RollsArriveAsOneLineWithSumAndFaces) {
  struct Case {
    int count, faces;
    std::string line;
  } cases[] = {
      {2, 6, "ダイス [Taro] 1+2=3 / 6面\r\n"},
      {1, 6, "ダイス [Taro] 1 / 6面\r\n"},
      {0, 6, "ダイス [Taro] 1 / 6面\r\n"},
      {21, 6, "ダイス [Taro] 1 / 6面\r\n"},
      {3, 101, "ダイス [Taro] 1+2+3=6 / 6面\r\n"},
      {20, 1, "ダイス [Taro] 1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20=210 / 1面\r\n"},
  };
  channels[1].room = channels[2].room = 1;
  std::strcpy(member.logName, "Taro");
  for (const Case& c : cases) {
    nextRoll = 0;
    sim.clearLogs();
    sim2.clearLogs();
    start([&] { rollDice(1, c.count, c.faces, &countingDie); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(out(1), kTagMono + c.line) << c.count << "d" << c.faces;
    EXPECT_EQ(out(2), kTagMono + c.line);
  }
}

TEST_F(ChatTest, DiceUseTheMemberNameNotTheHandle) {
  for (int faces : {1, 6, 100}) {
    for (int k = 0; k < 50; ++k) {
      int v = randomDie(faces);
      ASSERT_GE(v, 1);
      ASSERT_LE(v, faces);
    }
  }
  start(room(1));
  ASSERT_TRUE(inside(1, 1));
  // "//x" is no dice expression and yields no roll, so three roll lines are expected: two dice,
  // then 25d6 and the bare d, which each come down to one die with 6 faces.
  port(1).queueInput("/name=Nick\r//2d6\r//x\r//25d6\r//d\r//\r");
  ASSERT_TRUE(settle());
  std::string shown = out(1);
  // Each roll line: the tag, the member's name, the rolls, their sum, faces.
  std::vector<std::string> lines;
  // Searching from at + 1 moves past the match just handled; from at itself the loop would find
  // the same line for ever.
  for (size_t at = shown.find("ダイス [Taro] "); at != std::string::npos; at = shown.find("ダイス [Taro] ", at + 1)) {
    size_t end = shown.find("面\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(shown.substr(at + std::strlen("ダイス [Taro] "), end - at - std::strlen("ダイス [Taro] ")));
  }
  ASSERT_EQ(lines.size(), 3u) << shown;
  int a = 0, b = 0, sum = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d+%d=%d / 6", &a, &b, &sum), 3) << lines[0];
  EXPECT_TRUE(a >= 1 && a <= 6 && b >= 1 && b <= 6);
  EXPECT_EQ(sum, a + b);
  for (size_t k : {1u, 2u}) {
    int one = 0;
    char rest[16] = {};
    ASSERT_EQ(std::sscanf(lines[k].c_str(), "%d / %15s", &one, rest), 2) << lines[k];
    EXPECT_TRUE(one >= 1 && one <= 6);
    EXPECT_STREQ(rest, "6");
  }
  EXPECT_EQ(shown.find("Nick] //"), std::string::npos);  // commands are not said
}

TEST_F(ChatTest, TelegramFromARoomAndOtherSlashLines) {
  start(room(1), room(1));
  ASSERT_TRUE(inside(1, 1));
  ASSERT_TRUE(inside(2, 1));
  // The telegram to channel 5 gets no confirmation, the unknown /foo and the empty line both bring
  // the short help, and "/?" brings the long one.
  port(1).queueInput("/t2hello\r/T5nothing\r/foo\r\r/?\r/who\r//\r");
  // Channel 2 gets no input until channel 1 has left, so the telegram is queued well before "//"
  // arrives there.
  ASSERT_TRUE(runUntil([this] { return done[1]; }));
  port(2).queueInput("//\r");
  ASSERT_TRUE(settle());
  std::string shown = out(1);
  EXPECT_NE(shown.find("/t2hello\r\nch.2 HANAKO(Hanako) 送信しました.\r\n"), std::string::npos);
  EXPECT_NE(shown.find("/T5nothing\r\n/foo\r[ '//':終了"), std::string::npos);
  EXPECT_NE(shown.find("\r[ '//':終了  '/WHO':ユーザー一覧 '/T<ch><msg>':メッセージ送信]\r\n"), std::string::npos);
  EXPECT_NE(shown.find("\r--------\r\n//\tチャットルームを出る.\r\n/NAME=\tログネームを変える.\r\n/LOCK\t部屋に鍵をかける.\r\n"
                       "/UNLOCK\t部屋の鍵をあける.\r\n/COLOR\tカラーモードにする.\r\n/MONO\tモノクロモードにする.\r\n--------\r\n"),
            std::string::npos);
  EXPECT_NE(shown.find(" 1.(") , std::string::npos);  // the Who list
  EXPECT_NE(shown.find("==> Taro"), std::string::npos);
  // The telegram waited in channel 2's queue and came at its next input wait.
  EXPECT_NE(out(2).find("メッセージが届きました.\r\n[1.Taro]hello\r\n"), std::string::npos);
  // None of the slash lines reached the other line as talk.
  for (const char* said : {"nothing", "/foo", "ユーザー一覧", "--------"}) EXPECT_EQ(out(2).find(said), std::string::npos) << said;
}

TEST_F(ChatTest, ALostLineIsAnnouncedAndTakesNothingHalfTyped) {
  start(room(1), room(1));
  ASSERT_TRUE(inside(1, 1));
  ASSERT_TRUE(inside(2, 1));
  port(2).queueInput("half typ");
  // Gives channel 2 time to take in the eight letters, so the line is lost with a half-typed line
  // in hand and not before it.
  passTicks(20);
  channels[2].endFlags |= kEndCarrierLost;
  ASSERT_TRUE(see(1, kTagMono + "\x07(ch.2)Hanako さんが退室しました(回線切断).\r\n"));
  ASSERT_TRUE(runUntil([this] { return done[2]; }));
  EXPECT_EQ(out(1).find("half"), std::string::npos);
  // The lost line must be cleaned up just like a normal exit, or channel 2 would still count as
  // being in the room.
  EXPECT_EQ(channels[2].room, 0);
  EXPECT_EQ(channels[2].lineNote, channels[2].lineNoteBuffer);
  port(1).queueInput("//\r");
  ASSERT_TRUE(settle());
}

TEST_F(ChatTest, AReceiverWithAFullRingLosesBytesButNeverHoldsTheSpeaker) {
  sim2.setTxReady(false);  // channel 2's line sends nothing: its ring fills up
  channels[2].room = 1;
  start(room(1));
  ASSERT_TRUE(inside(1, 1));
  // 40 lines of 60 bytes, each handed over once the one before was said.
  for (int k = 0; k < 40; ++k) {
    std::string said = std::string(60, static_cast<char>('a' + k % 26));
    port(1).queueInput(said + "\r");
    ASSERT_TRUE(see(1, "\r[Taro] " + said + " \r\n")) << k;
  }
  port(1).queueInput("//\r");
  // Channel 1 gets through its talk and its exit while channel 2's ring is stuck; a send that
  // waited for room would hang here.
  ASSERT_TRUE(runUntil([this] { return done[1]; }));
  EXPECT_EQ(portTxRoom(1), 0);  // channel 2's ring is full; the rest was dropped
  sim2.setTxReady(true);
  ASSERT_TRUE(settle());
  // Exactly one ring of bytes comes out once the line sends again, so what did not fit was dropped
  // and not held back somewhere else.
  EXPECT_EQ(out(2).size(), static_cast<size_t>(kRingSize));
  // Channel 2 was put in the room by hand and runs no body that would take it out again.
  channels[2].room = 0;
}

TEST_F(ChatTest, BadRoomNumbersDoNothing) {
  // Takes the values on both sides of the valid range: 9 is the card-game room, so 10 is the first
  // number too high.
  for (int r : {0, -1, 10, 100}) {
    sim.clearLogs();
    start(room(r));
    ASSERT_TRUE(settle()) << r;
    EXPECT_EQ(out(1), "") << r;
    EXPECT_EQ(channels[1].room, 0);
  }
}

TEST_F(ChatTest, InstalledKindsEnterTheirRooms) {
  installChatRooms();
  for (int kind = kKindChatRoom1; kind <= kKindChatRoom4; ++kind) {
    KindHandler handler = kindHandler(kind);
    ASSERT_NE(handler, nullptr) << kind;
    sim.clearLogs();
    MenuEntry entry{};
    entry.kind = static_cast<uint16_t>(kind);
    start([&] { handler(entry); });
    // The kinds run in step with the rooms, so kind - 40 is the room number. The entry is zero
    // apart from its kind, so the handler must find the room from that alone.
    ASSERT_TRUE(inside(1, kind - 40)) << kind;
    port(1).queueInput("//\r");
    ASSERT_TRUE(settle());
    EXPECT_NE(out(1).find("チャットルーム " + std::to_string(kind - 40) + " にようこそ!"), std::string::npos);
  }
  EXPECT_EQ(kindHandler(kKindCardGame), nullptr);  // the card game registers its own room
  EXPECT_NE(telegramShortcutHook(), nullptr);
}

// ---- the card-game room ----

struct GameLog {
  std::vector<std::string> slash, taken;
  int asked = 0, left = 0, emptied = 0;
  bool awaiting = false;
};
// The hooks below capture nothing, so what they record has to go into a global, which each
// card-game test resets first.
GameLog gameLog;

const CardGameHooks kGameHooks{
    [](int, const char* line) { gameLog.slash.push_back(line); },
    [](int) { return gameLog.awaiting; },
    [](int) { ++gameLog.asked; },
    [](int, const char* line) {
      // This game takes "3" as an answer and refuses the rest. Returning true means the line is
      // used up and not said in the room; false lets it through as talk.
      if (std::strcmp(line, "3") != 0) return false;
      gameLog.taken.push_back(line);
      return true;
    },
    [](int) { ++gameLog.left; },
    [] { ++gameLog.emptied; },
};

TEST_F(ChatTest, TheCardGameRoomOffersLinesToTheGame) {
  gameLog = GameLog{};
  setCardGameHooks(&kGameHooks);
  start(room(kCardGameRoom), room(kCardGameRoom));
  ASSERT_TRUE(inside(1, 9));
  ASSERT_TRUE(inside(2, 9));
  EXPECT_NE(out(1).find(kTagMono + "\x07ウノルームにようこそ!\r\n"), std::string::npos);
  port(1).queueInput("//s4\r3\rchat\r");
  // Lines are handled in order, so once "chat" is seen the game has already been offered "//s4"
  // and "3".
  ASSERT_TRUE(see(2, "\r[Taro] chat \r\n"));
  // With an answer awaited, an empty line goes to the game, which asks again, instead of bringing
  // the short help.
  gameLog.awaiting = true;
  port(1).queueInput("\r");
  ASSERT_TRUE(runUntil([] { return gameLog.asked == 1; }));
  port(1).queueInput("//\r");
  ASSERT_TRUE(runUntil([this] { return done[1]; }));
  EXPECT_EQ(gameLog.left, 1);
  // Channel 2 is still inside, so the room has not emptied; the last exit below brings that call
  // once.
  EXPECT_EQ(gameLog.emptied, 0);
  port(2).queueInput("//\r");
  ASSERT_TRUE(settle());
  EXPECT_EQ(gameLog.left, 2);
  EXPECT_EQ(gameLog.emptied, 1);
  // The plain "//" of each exit is offered to the game too, before the caller leaves.
  EXPECT_EQ(gameLog.slash, (std::vector<std::string>{"//s4", "//", "//"}));
  EXPECT_EQ(gameLog.taken, (std::vector<std::string>{"3"}));
  EXPECT_EQ(out(2).find("] 3 "), std::string::npos);  // the answer was not said
  EXPECT_EQ(out(1).find("ユーザー一覧"), std::string::npos);  // the empty line was the game's
}

TEST_F(ChatTest, OtherRoomsNeverCallTheGame) {
  gameLog = GameLog{};
  // With awaiting set, a room that asked the game by mistake would send the empty line to it and
  // raise asked.
  gameLog.awaiting = true;
  setCardGameHooks(&kGameHooks);
  start(room(1));
  ASSERT_TRUE(inside(1, 1));
  port(1).queueInput("3\r\r//s\r//\r");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(gameLog.slash.empty());
  EXPECT_TRUE(gameLog.taken.empty());
  EXPECT_EQ(gameLog.asked + gameLog.left + gameLog.emptied, 0);
  EXPECT_NE(out(1).find("\r[Taro] 3 \r\n"), std::string::npos);
}

// The idle time-out in a room counts the caller's own silence: the others'
// lines arriving do not keep a silent caller on, a key of its own does.
TEST_F(ChatTest, OthersLinesDoNotKeepASilentCallerOnButAKeyDoes) {
  const int second = platform::kTicksPerSecond;
  channels[1].idleLimitSeconds = 120;
  channels[1].idleAfterLogin = true;
  start(room(1), [] {
    while (channels[1].room != 1) sleepTicks(1);
    enterRoom(1);
  });
  ASSERT_TRUE(inside(1, 1));
  ASSERT_TRUE(inside(2, 1));
  // Hanako talks every 5 s; Taro says nothing.
  auto talkFor = [&](int seconds) {
    for (int s = 0; s < seconds; s += 5) {
      port(2).queueInput("chat\r");
      passTicks(5 * second);
    }
  };
  talkFor(55);
  EXPECT_EQ(out(1).find("まもなく回線を切断します"), std::string::npos);
  // Brings the silence to 65 s, past the warning but short of the 120 s limit.
  talkFor(10);
  ASSERT_NE(out(1).find("[Hanako] chat"), std::string::npos);
  ASSERT_TRUE(see(1, "まもなく回線を切断します", 1)) << out(1);
  // A key of Taro's own, not yet a line: the count starts afresh.
  port(1).queueInput("x");
  // By now 175 s have passed since the first wait. Still being connected shows that the lone "x",
  // without a return, restarted the count; 15 s more make 125 s since that key and pass the limit.
  talkFor(110);
  EXPECT_EQ(out(1).find("入力がないため回線を切断します"), std::string::npos);
  talkFor(15);
  EXPECT_TRUE(see(1, "入力がないため回線を切断します", 1)) << out(1);
  EXPECT_TRUE(runUntil([this] { return done[1]; }));
  EXPECT_TRUE(see(2, "さんが退室しました(回線切断).")) << out(2);
}

}  // namespace
}  // namespace velt
