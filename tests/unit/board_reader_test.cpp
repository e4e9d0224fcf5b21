// Board reader: headers and texts, moving about, the read pointer, writing,
// replying, title lists, keyword search, deleting and renaming, continuous
// reading, the command list, uploads and downloads, the ten-key selector,
// the kept context, damaged indexes, simultaneous writers, and the cost of
// a page on a very large board.
#include <cstdio>

#include "host/boards/board_reader.h"
#include "host/boards/board_reader_internal.h"
#include "host/core/kernel.h"
#include "platform/os_call.h"
#include "platform/tick_source.h"
#include "tests/unit/support/menus_fixture.h"
#include "tests/unit/support/reader_fixture.h"

namespace velt::test {
namespace {

using Headers = std::vector<int>;

// Board 0 starts with a wide mask and wide rights, which the refusal tests then narrow. The files
// themselves come from buildBoard in each test; without that call the store does not exist yet.
class BoardReaderTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    defineBoard(0, "BBS1", "Main board", 0x00FF, 0xFF3F);
  }

  // A fresh visit of board 0 with the input waiting (a "." that leaves the
  // reader is added at the end).
  std::string visit(const std::string& input) {
    // With different menu numbers the reader takes the visit as chosen from another menu and
    // starts at the read pointer. Equal numbers would let it resume at a kept position.
    channels[1].menu = 5;
    channels[1].prevMenu = 1;
    return readBoardWith(0, input + ".\r");
  }

  // Changes only the member's side; the board's own mask stays at 0x00FF, so the rights word alone
  // decides.
  void setRights(uint16_t rights) { defineBoard(0, "BBS1", "Main board", 0x00FF, rights); }

  static bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
};

// ---- headers and texts ----

// Sunday 20 December 2026 is stored as 126, Friday 31 December 1999 as 99:
// headers and title lines show the year's last two digits.
TEST_F(BoardReaderTest, DatesShowTheYearsLastTwoDigits) {
  std::vector<Message> ms = numbered(2);
  // Year, month, day, weekday counted from Sunday as 0, hour, minute, second. The weekday shown
  // follows the stored byte: 0 gives 日 and 5 gives 金.
  const uint8_t in2026[7] = {126, 12, 20, 0, 9, 5, 0};
  const uint8_t in1999[7] = {99, 12, 31, 5, 23, 59, 59};
  std::memcpy(ms[0].stamp, in2026, 7);
  std::memcpy(ms[1].stamp, in1999, 7);
  buildBoard("BBS1", ms);
  std::string out = visit("\r\rT\r\r");
  EXPECT_TRUE(has(out, "[1/2] 26年12月20日(日) 9時5分0秒\r\n"));
  EXPECT_TRUE(has(out, "[2/2] 99年12月31日(金) 23時59分59秒\r\n"));
  EXPECT_TRUE(has(out, "   1 26/12/20 TARO     msg 1\r\n"));
  EXPECT_TRUE(has(out, "   2 99/12/31 TARO     msg 2\r\n"));
}

TEST_F(BoardReaderTest, HeaderShowsDateWriterTitleReplyAndAttachment) {
  std::vector<Message> ms = numbered(2);
  // Seven bytes with the line end, which is the size the header has to name.
  ms[0].text = "hello\r\n";
  ms[1].replyTo = 1;
  ms[1].fileName = "DATA.BIN";
  ms[1].file = pattern(300, 1);
  buildBoard("BBS1", ms);
  std::string out = visit("\r\r");
  // Return reads the message whose header is shown and moves on to the next header. A 0 in these
  // lists is the header shown past the last message.
  EXPECT_EQ(headers(out), (Headers{1, 2, 0}));
  EXPECT_TRUE(has(out, ">>> Main board\r\n"));
  EXPECT_TRUE(has(out, "[1/2] 96年3月15日(金) 10時20分30秒\r\n"));
  EXPECT_TRUE(has(out, "from TARO[Taro] (7byte)\r\n"));
  EXPECT_TRUE(has(out, "Title:msg 1\r\n"));
  EXPECT_TRUE(has(out, "Title:Res>#1 msg 2\r\n"));
  EXPECT_TRUE(has(out, "File:DATA.BIN Size:300byte 転送:0\r\n"));
  EXPECT_TRUE(has(out, "[1~2]/Command?(?:Help):"));
  EXPECT_TRUE(has(out, "hello\r\n---< メッセージ終了 >---"));
  EXPECT_TRUE(has(out, "このメッセージには,バイナリファイルが登録されてます."));
  EXPECT_TRUE(has(out, " 'DOW' コマンドでダウンロードが出来ます."));
  // The attachment is not shown as text.
  EXPECT_FALSE(has(out, pattern(300, 1).substr(0, 20)));
  EXPECT_EQ(result, -1);  // left with "."
  EXPECT_EQ(personal.readPointers[0], 3);
}

TEST_F(BoardReaderTest, NumbersAndStepsMoveBetweenReadableMessages) {
  std::vector<Message> ms = numbered(10);
  ms[3].flags = 0x0001;  // 4 deleted
  ms[6].flags = 0x0002;  // 7 purged
  buildBoard("BBS1", ms);
  // "=n" counts back from the last message: =0 is 10, =1 is 9, and =20, which would lie before the
  // first, becomes 1. Steps pass over deleted and purged messages in their own direction, so -
  // leads from 5 to 3 and + from 6 to 8. A deleted message that is asked for by number leads
  // forward, from 4 to 5.
  struct Case {
    const char* input;
    Headers expected;
  } cases[] = {
      {"=0\r", {1, 10}},        {"=1\r", {1, 9}},          {"5\r-\r", {1, 5, 3}},
      {"3\r+\r+\r", {1, 3, 5, 6}}, {"6\r+\r", {1, 6, 8}},   {"99\r", {1, 0}},
      {"=20\r", {1, 1}},        {"-\r", {1, 1}},           {"4\r", {1, 5}},
      {"8\r-\r", {1, 8, 6}},    {"nonsense\r", {1, 1}},    {"10\r\r", {1, 10, 0}},
  };
  for (const Case& c : cases) {
    std::string out = visit(c.input);
    EXPECT_EQ(headers(out), c.expected) << c.input;
  }
}

TEST_F(BoardReaderTest, ReadPointerIsLastReadPlusOneEvenWhenGoingBack) {
  buildBoard("BBS1", numbered(10));
  // before and after are the stored pointer, the first number not yet read. 0 starts at message 1,
  // and 11 on a board of ten starts at the end, shown as header 0.
  struct Case {
    uint16_t before;
    const char* input;
    int firstHeader;
    uint16_t after;
  } cases[] = {
      {0, "10\r\r5\r\r", 1, 6},  // message 5 after message 10
      {4, "\r", 4, 5},            // starts at the pointer
      {4, "", 4, 4},              // nothing read: unchanged
      {0, "P 7\r", 1, 8},         // P 7 marks up to 7 as read
      {11, "", 0, 11},            // everything read
  };
  for (const Case& c : cases) {
    // Set anew for each row, since the visit before stored its own result there.
    personal.readPointers[0] = c.before;
    std::string out = visit(c.input);
    ASSERT_FALSE(headers(out).empty());
    EXPECT_EQ(headers(out).front(), c.firstHeader) << c.input;
    EXPECT_EQ(personal.readPointers[0], c.after) << c.input;
  }
}

TEST_F(BoardReaderTest, PShowsTheMessageAfterItAndRefusesABadNumber) {
  buildBoard("BBS1", numbered(10));
  std::string out = visit("P 7\r");
  EXPECT_EQ(headers(out), (Headers{1, 8}));
  // 11 is one beyond the last message and gets the same refusal as no number at all.
  out = visit("P 11\r");
  EXPECT_TRUE(has(out, "データ番号が指定されていないか,番号が正しくありません."));
  out = visit("P\r");
  EXPECT_TRUE(has(out, "データ番号が指定されていないか,番号が正しくありません."));
}

TEST_F(BoardReaderTest, GuestStartsAtOneAndKeepsNoPointer) {
  buildBoard("BBS1", numbered(5));
  member.rights = kRightsGuest | 0x0001;
  // 4 shows both mistakes a guest's visit could make: it would start at 4 if the pointer were
  // used, and the two messages read would change it to 3 if it were saved.
  personal.readPointers[0] = 4;
  std::string out = visit("\r\r");
  EXPECT_EQ(headers(out).front(), 1);
  EXPECT_EQ(personal.readPointers[0], 4);
}

TEST_F(BoardReaderTest, LostLineEndsTheVisitAndStillSavesThePointer) {
  buildBoard("BBS1", numbered(3));
  sim.clearLogs();
  deliverInput("\r");
  startOnChannel1([this] { result = readBoard(0); });
  // The header of message 2 shows that message 1 has been read and the reader is about to wait for
  // a command.
  ASSERT_TRUE(runUntil([this] { return output().find("[2/3]") != std::string::npos; }));
  passTicks(5);
  // No "." has been typed, so the reader must leave its prompt because of this flag alone and
  // still store 2, one more than the message read.
  channels[1].endFlags = kEndCarrierLost;
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, -1);
  EXPECT_EQ(personal.readPointers[0], 2);
}

// ---- rights ----

TEST_F(BoardReaderTest, EffectiveRightsAreTheLevelWordAndTheBoardMask) {
  buildBoard("BBS1", numbered(2));
  // A command needs its bit in both words, and the rows take it away on one side at a time:
  // reading is 0x0001, writing 0x0002, uploading 0x0004 (missing in 0x00FB), deleting 0x0008
  // (missing in 0x00F7) and return mail 0x0020 (missing in 0x00DF).
  struct Case {
    uint16_t opMask, rights;
    const char* input;
    const char* refusal;
  } cases[] = {
      {0x00FF, 0x0002, "\r", "読むことは出来ません."},
      {0x0002, 0xFF3F, "\r", "読むことは出来ません."},
      {0x00FF, 0x0001, "W\r", "書き込むことは出来ません."},
      {0x0001, 0xFF3F, "W\r", "書き込むことは出来ません."},
      {0x00FF, 0x0001, "R 1\r", "書き込むことは出来ません."},
      {0x00FB, 0xFF3F, "U\r", "アップロードは出来ません."},
      {0x00FF, 0x0002, "DOW 1\r", "読むことは出来ません."},
      {0x00F7, 0xFF3F, "DEL 1\r", "このファイルの削除は出来ません."},
      {0x00FF, 0x0001, "REN 1\r", "このファイルの削除は出来ません."},
      {0x00DF, 0xFF3F, "RM 1\r", "リターンメールは出来ません."},
      {0x00FF, 0x0002, "ARE\r", "読むことは出来ません."},
  };
  for (const Case& c : cases) {
    defineBoard(0, "BBS1", "Main board", c.opMask, c.rights);
    std::string out = visit(c.input);
    EXPECT_TRUE(has(out, std::string("\r\n") + c.refusal)) << c.input << " " << c.opMask << " " << c.rights;
  }
  // None of the refused commands has added a message.
  EXPECT_EQ(recordsIn("BBS1"), 2u);
}

TEST_F(BoardReaderTest, ReturnWithoutTheReadRightStillMovesOn) {
  buildBoard("BBS1", numbered(3));
  // 0x0002 is the write bit alone. The headers still appear and Return still steps, but the texts
  // stay hidden.
  setRights(0x0002);
  std::string out = visit("\r\r");
  EXPECT_EQ(headers(out), (Headers{1, 2, 3}));
  EXPECT_FALSE(has(out, "text 1"));
  EXPECT_FALSE(has(out, "---< メッセージ終了 >---"));
}

TEST_F(BoardReaderTest, BoardThatDoesNotExistIsRefused) {
  boardList[0] = BoardEntry{};
  std::string out = readBoardWith(0, "");
  // 0 tells a refused board from a visit that was left with ".", which gives -1.
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(has(out, "読むことは出来ません."));
}

// ---- writing ----

TEST_F(BoardReaderTest, WriteStoresTitleTextAndWriter) {
  buildBoard("BBS1", numbered(2));
  // "//" ends the typing and offers a choice in which S stores and C abandons; "/ES" in other
  // tests stores in one step.
  std::string out = visit("W\rHello there\rline one\rline two\r//\rS\r");
  ASSERT_EQ(recordsIn("BBS1"), 3u);
  Bytes index = indexBytes("BBS1");
  EXPECT_EQ(titleOf("BBS1", 2), "Hello there");
  // Index records are 128 bytes long, with the writer's ID at 59 and the log name at 69. Five
  // characters are compared so that the zero behind the four letters is checked too.
  EXPECT_EQ(index.substr(2 * 128 + 59, 5), std::string("TARO\0", 5));
  EXPECT_EQ(index.substr(2 * 128 + 69, 5), std::string("Taro\0", 5));
  EXPECT_EQ(field16(index, 2, 120), 0);  // replyTo
  EXPECT_EQ(field16(index, 2, kOffFlags), 0);
  Bytes data = readFile(dataFile("BBS1"));
  // The new text is appended behind the two texts already there, which take 16 bytes together.
  EXPECT_EQ(field32(index, 2, kOffTextOffset), 16u);
  EXPECT_EQ(data.substr(16), "line one\r\nline two\r\n");
  EXPECT_TRUE(has(out, "タイトルを入力してください."));
  EXPECT_TRUE(has(out, "     >----*----+----*----+----*----+----*----+----*----+<"));
  EXPECT_TRUE(has(out, " ok."));
  // The count is taken again: the new message is reachable at once.
  EXPECT_TRUE(has(out, "[1~3]/Command?(?:Help):"));
}

TEST_F(BoardReaderTest, EmptyTitleBecomesTheDefault) {
  buildBoard("BBS1", numbered(1));
  // The second Return is the empty answer to the title question; "body" already belongs to the
  // text.
  std::string out = visit("W\r\rbody\r/ES\r");
  EXPECT_TRUE(has(out, "Title:ちょっと言わせて！"));
  EXPECT_EQ(titleOf("BBS1", 1), "ちょっと言わせて！");
}

TEST_F(BoardReaderTest, AbandonedTextStoresNothing) {
  buildBoard("BBS1", numbered(1));
  // Comparing the whole index would also catch a record that was added first and marked or changed
  // afterwards.
  Bytes before = indexBytes("BBS1");
  std::string out = visit("W\rTitle\rbody\r//\rC\r");
  EXPECT_TRUE(has(out, "\r\n中止しました."));
  EXPECT_EQ(indexBytes("BBS1"), before);
}

TEST_F(BoardReaderTest, FirstWriteCreatesTheStore) {
  std::string out = visit("W\rfirst\rhello\r/ES\r");
  // The empty board shows header 0. After the write the count is taken again and message 1 can be
  // reached.
  EXPECT_EQ(headers(out), (Headers{0, 1}));
  EXPECT_EQ(recordsIn("BBS1"), 1u);
  EXPECT_EQ(readFile(dataFile("BBS1")), "hello\r\n");
}

TEST_F(BoardReaderTest, ReplyKeepsTheTitleAndNamesTheMessage) {
  buildBoard("BBS1", numbered(3));
  // The empty answer accepts the proposed title. "Re:" belongs to the display only; what links the
  // reply is the number 2 stored at byte 120 of its record, where a message that answers nothing
  // has 0.
  std::string out = visit("R 2\r\rthanks\r/ES\r");
  ASSERT_EQ(recordsIn("BBS1"), 4u);
  EXPECT_TRUE(has(out, "Title:Re:msg 2"));
  EXPECT_EQ(titleOf("BBS1", 3), "msg 2");  // no "Re:" stored
  EXPECT_EQ(field16(indexBytes("BBS1"), 3, 120), 2);
}

TEST_F(BoardReaderTest, ReplyWithoutNumberAnswersTheLastMessageRead) {
  buildBoard("BBS1", numbered(3));
  // Return has read message 1 and the header now shown is that of 2. R without a number means the
  // one read, so the reply is linked to 1.
  visit("\rR\rMy answer\rx\r/ES\r");
  ASSERT_EQ(recordsIn("BBS1"), 4u);
  EXPECT_EQ(titleOf("BBS1", 3), "My answer");
  EXPECT_EQ(field16(indexBytes("BBS1"), 3, 120), 1);
}

TEST_F(BoardReaderTest, ReplyRefusals) {
  std::vector<Message> ms = numbered(3);
  ms[1].flags = 0x0001;
  buildBoard("BBS1", ms);
  // Nothing has been read in this visit, so there is no last message for R to fall back on.
  EXPECT_TRUE(has(visit("R\r"), "データ番号が指定されていないか,番号が正しくありません."));
  EXPECT_TRUE(has(visit("R 2\r"), "このファイルは削除されています."));
  EXPECT_EQ(recordsIn("BBS1"), 3u);
}

// ---- title lists ----

class TitleListTest : public BoardReaderTest {
 protected:
  void SetUp() override {
    BoardReaderTest::SetUp();
    // Vector positions are one below the message numbers: 3 answers 1, 5 has a file and therefore
    // a second line in the list, 7 is deleted and 9 has another writer.
    std::vector<Message> ms = numbered(20);
    ms[2].replyTo = 1;
    ms[4].fileName = "DATA.BIN";
    ms[4].file = "abc";
    ms[4].downloads = 3;
    ms[6].flags = 0x0001;
    ms[8].writerId = "HANAKO";
    buildBoard("BBS1", ms);
  }
};

TEST_F(TitleListTest, TListsBackwardsInPagesOfFifteenLines) {
  std::string out = visit("T\r\r");
  EXPECT_TRUE(has(out, "Num. -<Date>- --<ID>-- \r\n"));
  EXPECT_TRUE(has(out, "  20 96/03/15 TARO     msg 20\r\n"));
  EXPECT_TRUE(has(out, "   9 96/03/15 HANAKO   msg 9\r\n"));
  EXPECT_TRUE(has(out, "   3 96/03/15 TARO     R:1>msg 3\r\n"));
  EXPECT_TRUE(has(out, "   5 96/03/15 TARO     msg 5\r\n\t\tDATA.BIN     0003\r\n"));
  EXPECT_FALSE(has(out, "msg 7\r\n"));
  // 20..8 and 6 make 14 lines, 5 with its file line fills the page.
  EXPECT_EQ(countOf(out, "続けますか？([Yes]/No):"), 1u);
  // The question marks the page break, so positions before and after it show which message was the
  // last on the first page.
  size_t prompt = out.find("続けますか？");
  EXPECT_LT(out.find("DATA.BIN     0003"), prompt);
  EXPECT_GT(out.find("msg 4\r\n"), prompt);
  EXPECT_TRUE(has(out, "   1 96/03/15 TARO     msg 1\r\n"));
}

TEST_F(TitleListTest, NoEndsTheListAndTbGoesForward) {
  std::string out = visit("T\rN\r");
  EXPECT_FALSE(has(out, "msg 4\r\n"));
  // TB counts upwards, so from 18 only three lines are left and no page question comes.
  out = visit("TB 18\r");
  EXPECT_TRUE(has(out, "  18 96/03/15"));
  EXPECT_TRUE(has(out, "  20 96/03/15"));
  EXPECT_FALSE(has(out, "  17 96/03/15"));
  EXPECT_EQ(countOf(out, "続けますか？"), 0u);
  // Without a number TB begins at 1. The answer "no" ends it after the first page, before 17 is
  // reached, and shows that commands and answers may be typed in small letters.
  out = visit("tb\rno\r");
  EXPECT_TRUE(has(out, "   1 96/03/15"));
  EXPECT_FALSE(has(out, "  17 96/03/15"));
  EXPECT_TRUE(out.find("   1 96/03/15") < out.find("   2 96/03/15"));
}

TEST_F(TitleListTest, TWithANumberStartsThere) {
  std::string out = visit("T 3\r");
  EXPECT_TRUE(has(out, "   3 96/03/15"));
  EXPECT_TRUE(has(out, "   1 96/03/15"));
  EXPECT_FALSE(has(out, "   4 96/03/15"));
}

TEST_F(BoardReaderTest, KeywordsMatchTitleAndFileNameInAnyCase) {
  std::vector<Message> ms(6);
  ms[0].title = "about abc";
  ms[1].title = "ABC news";
  ms[2].title = "xYz";
  ms[3].title = "other";
  ms[4].title = "plain";
  ms[4].fileName = "aBcFILE.BIN";
  ms[4].file = "z";
  ms[5].title = "a b c";
  buildBoard("BBS1", ms);
  // Keys are asked for until an empty one, and a message is listed when at least one of them
  // matches. Case is ignored on both sides, but blanks count, so "a b c" does not match abc.
  std::string all = visit("F\rabc\rXYZ\r\r");
  EXPECT_TRUE(has(all, "検索キーを入力してください."));
  EXPECT_TRUE(has(all, "リターンのみで終了"));
  ASSERT_TRUE(has(all, "スペースキーで中断."));
  // The header shown on entry already contains "about abc", so only the output behind the search's
  // own heading is examined.
  std::string out = all.substr(all.find("スペースキーで中断."));
  EXPECT_TRUE(has(out, "about abc\r\n"));
  EXPECT_TRUE(has(out, "ABC news\r\n"));
  EXPECT_TRUE(has(out, "xYz\r\n"));
  EXPECT_TRUE(has(out, "plain\r\n"));
  EXPECT_FALSE(has(out, "other\r\n"));
  EXPECT_FALSE(has(out, "a b c\r\n"));
  // From the last message towards the first.
  EXPECT_LT(out.find("plain\r\n"), out.find("about abc\r\n"));
}

TEST_F(BoardReaderTest, KeywordSearchWithoutKeysIsAbandoned) {
  buildBoard("BBS1", numbered(2));
  std::string out = visit("F\r\r");
  EXPECT_TRUE(has(out, "\r\n中止しました."));
  EXPECT_FALSE(has(out, "スペースキーで中断."));
}

TEST_F(BoardReaderTest, KeysAreFoldedByteForByte) {
  EXPECT_EQ(reader::foldForSearch("abcXYZ-09"), "ABCXYZ-09");
  reader::SearchKeys keys;
  // PoRt becomes PORT and is found in the middle of REPORT; a key need not stand at the start of a
  // word.
  keys.keys[0] = reader::foldForSearch("PoRt");
  keys.count = 1;
  MessageRecord r;
  std::strcpy(r.title, "Report");
  EXPECT_TRUE(reader::matchesKeys(r, keys));
  // The key may not run from the title into the file name.
  std::strcpy(r.title, "ab");
  std::strcpy(r.fileName, "cd");
  keys.keys[0] = "BCD";
  EXPECT_FALSE(reader::matchesKeys(r, keys));
  keys.keys[0] = "CD";
  EXPECT_TRUE(reader::matchesKeys(r, keys));
}

// ---- deleting and renaming ----

TEST_F(BoardReaderTest, DeleteAndRestore) {
  // Message 4 belongs to HANAKO, 5 is deleted and 6 purged. record counts from 0, so "DEL 2"
  // changes record 1. DEL also works the other way: on a deleted message it asks whether to
  // restore it, while a purged one cannot come back.
  struct Case {
    const char* input;
    uint16_t rights;
    const char* shown;
    size_t record;
    uint16_t flagsAfter;
  } cases[] = {
      {"DEL 2\rY\r", 0x00FF, "削除しました.", 1, 0x0001},
      {"del 3\ryes\r", 0x00FF, "削除しました.", 2, 0x0001},
      {"\rDEL 99\rY\r", 0x00FF, "削除しました.", 0, 0x0001},  // out of range: the last read
      {"DEL\r", 0x00FF, "データ番号が指定されていないか,番号が正しくありません.", 0, 0},
      {"DEL 2\rN\r", 0x00FF, "中止しました.", 1, 0},
      {"DEL 2\r\r", 0x00FF, "削除しますか？(Yes/[No]):", 1, 0},
      {"DEL 4\rY\r", 0x000F, "このファイルの削除は出来ません.", 3, 0},  // somebody else's
      {"DEL 4\rY\r", 0x001F, "削除しました.", 3, 0x0001},
      {"DEL 5\rY\r", 0x00FF, "復帰しました.", 4, 0},
      {"DEL 5\rY\r", 0x00FF, "復帰させますか？(Yes/[No]):", 4, 0},
      {"DEL 6\rY\r", 0x00FF, "このファイルは復帰出来ません.", 5, 0x0002},
  };
  for (const Case& c : cases) {
    // Built anew for each row, since a row that succeeds changes the flags the next one would
    // start from.
    std::vector<Message> ms = numbered(6);
    ms[3].writerId = "HANAKO";
    ms[4].flags = 0x0001;
    ms[5].flags = 0x0002;
    buildBoard("BBS1", ms);
    // Bit 0x0008 lets a member delete their own messages and 0x0010 those of others: 0x000F is
    // refused on message 4, and 0x001F deletes it.
    setRights(c.rights);
    std::string out = visit(c.input);
    EXPECT_TRUE(has(out, c.shown)) << c.input;
    EXPECT_EQ(flagsOf("BBS1", c.record), c.flagsAfter) << c.input;
  }
}

TEST_F(BoardReaderTest, OwnMessageIsRecognisedWithoutRegardToCase) {
  std::vector<Message> ms = numbered(2);
  ms[1].writerId = "taro";
  buildBoard("BBS1", ms);
  // Without 0x0010 only the writer may delete, so the deletion succeeds only if "taro" is taken
  // for TARO.
  setRights(0x000F);
  visit("DEL 2\rY\r");
  EXPECT_EQ(flagsOf("BBS1", 1), 0x0001);
}

TEST_F(BoardReaderTest, Rename) {
  // Renaming follows the bits of deletion: 0x0007 lacks 0x0008 and is refused altogether, 0x000F
  // only on another member's message, and the two refusals have different texts. An empty new
  // title keeps the old one.
  struct Case {
    const char* input;
    uint16_t rights;
    const char* shown;  // nullptr: nothing but the questions
    size_t record;
    const char* titleAfter;
  } cases[] = {
      {"REN 2\rNew title\r", 0x00FF, nullptr, 1, "New title"},
      {"REN 4\rNew\r", 0x001F, nullptr, 3, "New"},
      {"REN 2\rX\r", 0x0007, "このファイルの削除は出来ません.", 1, "msg 2"},
      {"REN 4\rX\r", 0x000F, "リネームは出来ません.", 3, "msg 4"},
      {"REN 2\r\r", 0x00FF, "中止しました.", 1, "msg 2"},
      {"REN 5\rX\r", 0x00FF, "このファイルは削除されています.", 4, "msg 5"},
      {"REN\r", 0x00FF, "データ番号が指定されていないか,番号が正しくありません.", 0, "msg 1"},
  };
  for (const Case& c : cases) {
    std::vector<Message> ms = numbered(5);
    ms[3].writerId = "HANAKO";
    ms[4].flags = 0x0001;
    buildBoard("BBS1", ms);
    setRights(c.rights);
    std::string out = visit(c.input);
    if (c.shown) {
      EXPECT_TRUE(has(out, std::string("\r\n") + c.shown)) << c.input;
    } else {
      EXPECT_TRUE(has(out, "旧Title:msg ")) << c.input;
      EXPECT_FALSE(has(out, "\r\n中止しました.")) << c.input;
    }
    EXPECT_EQ(titleOf("BBS1", c.record), c.titleAfter) << c.input;
  }
}

// ---- continuous reading and the command list ----

TEST_F(BoardReaderTest, AreReadsToTheEndWithoutPrompting) {
  std::vector<Message> ms = numbered(5);
  ms[3].flags = 0x0001;
  buildBoard("BBS1", ms);
  std::string out = visit("2\rARE\r");
  // Header 2 appears twice: once for the number typed and once when ARE begins with it. Then 3 and
  // 5 follow, since 4 is deleted, and 0 ends the run without further input.
  EXPECT_EQ(headers(out), (Headers{1, 2, 2, 3, 5, 0}));
  size_t t2 = out.find("text 2"), t3 = out.find("text 3"), t5 = out.find("text 5");
  ASSERT_NE(t5, std::string::npos);
  EXPECT_LT(t2, t3);
  EXPECT_LT(t3, t5);
  EXPECT_FALSE(has(out, "text 4"));
  EXPECT_FALSE(has(out, "text 1"));
  EXPECT_EQ(personal.readPointers[0], 6);
}

TEST_F(BoardReaderTest, CommandListFollowsTheMode) {
  buildBoard("BBS1", numbered(1));
  // Each bit of the mode brings its own lines: 0x0001 reading, 0x0002 writing, 0x0004 uploading,
  // 0x0008 deleting, 0x0020 return mail. 0x0100 turns W and R from board writing into mail, and N
  // appears with 0x0200 as well as with 0x0800.
  struct Case {
    uint16_t mode;
    std::vector<const char*> present, absent;
  } cases[] = {
      {0x0001,
       {"ﾘﾀｰﾝ     見出しの書き込みを読む", "ARE      現在の見出しからまとめて読む", "DOW [#]  ファイルをダウンロードする"},
       {"W        ボードに書き込む", "DEL [#]  書き込みを削除する", "N        次ボードの検索をする"}},
      {0x0002, {"W        ボードに書き込む", "R [#]    書き込みに対しての感想などを書き込む"}, {"ﾘﾀｰﾝ     見出し"}},
      {0x0008, {"DEL [#]  書き込みを削除する"}, {"U        ファイルをアップロードする"}},
      {0x0004, {"U        ファイルをアップロードする"}, {"RM [#]"}},
      {0x0020, {"RM [#]   書き込みに対するメールを送る"}, {"W        メールを送る"}},
      {0x0100, {"W        メールを送る", "R [#]    書き込みに対するメールを送る"}, {"W        ボードに書き込む"}},
      {0x0200, {"N        次ボードの検索をする"}, {}},
      {0x0800, {"N        次ボードの検索をする"}, {}},
  };
  for (const Case& c : cases) {
    channels[1].menu = 5;
    channels[1].prevMenu = 1;
    std::string out = runWith("?\r.\r", [this, &c] { result = readStore(boardDir + "BBS1", "Board", c.mode, nullptr); });
    // These lines do not depend on the mode and are expected in each row.
    for (const char* line : {"コマンド一覧", "番号     その番号の見出しを表示", "REN [#]  タイトルを変更する",
                             ". (0)    前メニューに戻る", "     # は書き込みの番号"})
      EXPECT_TRUE(has(out, line)) << c.mode << line;
    for (const char* line : c.present) EXPECT_TRUE(has(out, line)) << c.mode << line;
    for (const char* line : c.absent) EXPECT_FALSE(has(out, line)) << c.mode << line;
  }
}

// ---- uploads and downloads ----

TEST_F(BoardReaderTest, UploadAbandonedAtTheProtocolStoresNothing) {
  buildBoard("BBS1", numbered(1));
  Bytes before = indexBytes("BBS1");
  // Title and description are complete and stored in the editor before 0 leaves the protocol
  // question. The index must still be unchanged, because a message is registered only after its
  // file has arrived.
  std::string out = visit("U\rPicture\rA photo\r/ES\r0\r\r");
  EXPECT_TRUE(has(out, "ファイルの説明を書き込んでください."));
  EXPECT_TRUE(has(out, "転送モードを入力してください."));
  EXPECT_TRUE(has(out, "転送は異常終了しました."));
  EXPECT_TRUE(has(out, "\r\n中止しました."));
  EXPECT_EQ(indexBytes("BBS1"), before);
}

// XMODEM checksum blocks, laid out by hand.
std::string xmodemBlock(uint8_t number, const std::string& payload) {
  // A block is the start byte 0x01, the block number, its complement, 128 data bytes and their sum
  // modulo 256. Number and complement add up to 255: block 1 carries 0x01 and 0xFE.
  std::string block;
  block += '\x01';
  block += static_cast<char>(number);
  block += static_cast<char>(0xFF - number);
  std::string data = payload;
  // A short last block is filled up with 0x1A, since the data part has a fixed length.
  data.resize(128, '\x1A');
  unsigned sum = 0;
  for (char c : data) sum += static_cast<uint8_t>(c);
  block += data;
  block += static_cast<char>(sum & 0xFF);
  return block;
}

TEST_F(BoardReaderTest, UploadRegistersTheFileAfterTheText) {
  buildBoard("BBS1", numbered(1));
  personal.defaultProtocol = 1;  // XMODEM without asking
  sim.clearLogs();
  deliverInput("U\rPicture\rA photo\r/ES\r");
  channels[1].menu = 5;
  channels[1].prevMenu = 1;
  startOnChannel1([this] { result = readBoard(0); });
  // Searches from the given position and returns where the text was found. Passing that on to the
  // next wait keeps an earlier prompt from being taken for a new one.
  auto waitFor = [this](const std::string& text, size_t from) {
    size_t at = std::string::npos;
    EXPECT_TRUE(runUntil([&] { return (at = output().find(text, from)) != std::string::npos; }))
        << "never saw " << text;
    return at;
  };
  size_t at = waitFor("Filename:", 0);
  sim.queueInput("PHOTO.BIN\r");
  at = waitFor("\x15", at);  // the receiver asks for the first block
  sim.queueInput(xmodemBlock(1, "binary!"));
  // 0x06 acknowledges the block; the sender may end the transmission only after that.
  at = waitFor("\x06", at);
  sim.queueInput("\x04");  // end of transmission
  at = waitFor("転送が終了しました.", at);
  sim.queueInput("\r");
  at = waitFor("このファイルを登録しますか？(Yes/No):", at);
  sim.queueInput("Y\r");
  waitFor("[1~2]/Command?(?:Help):", at);
  sim.queueInput(".\r");
  ASSERT_TRUE(finish());
  ASSERT_EQ(recordsIn("BBS1"), 2u);
  Bytes index = indexBytes("BBS1");
  EXPECT_EQ(field16(index, 1, kOffFlags), 0x0010);
  // 128 and not the 7 bytes of "binary!": XMODEM transfers whole blocks and no file length, so the
  // padding is stored as part of the file.
  EXPECT_EQ(field32(index, 1, kOffFileLength), 128u);
  EXPECT_EQ(index.substr(128 + 103, 10), std::string("PHOTO.BIN\0", 10));
  Bytes data = readFile(dataFile("BBS1"));
  uint32_t textOffset = field32(index, 1, kOffTextOffset);
  EXPECT_EQ(data.substr(textOffset, 9), "A photo\r\n");
  EXPECT_EQ(data.substr(textOffset + 9, 7), "binary!");
  // The attachment follows its 9 bytes of text without a gap and ends the data file.
  EXPECT_EQ(data.size(), textOffset + 9 + 128);
}

TEST_F(BoardReaderTest, DownloadPreparesTheAttachmentOfTheTarget) {
  std::vector<Message> ms = numbered(3);
  ms[1].fileName = "DATA.BIN";
  ms[1].file = pattern(300, 9);
  ms[2].fileName = "GONE.BIN";
  ms[2].file = "x";
  ms[2].flags = 0x0001;
  buildBoard("BBS1", ms);
  EXPECT_TRUE(has(visit("DOW 1\r"), "バイナリファイルが登録されていません."));
  EXPECT_TRUE(has(visit("DOW 3\r"), "このファイルは削除されています."));
  EXPECT_TRUE(has(visit("DOW\r"), "データ番号が指定されていないか,番号が正しくありません."));
  std::string out = visit("DOW 2\rY\r0\r\r");
  EXPECT_TRUE(has(out, "ファイル名:DATA.BIN"));
  EXPECT_TRUE(has(out, "このファイルをダウンロードしますか？(Yes/[No]):"));
  EXPECT_TRUE(has(out, "転送は異常終了しました."));
  // The attachment was copied to the channel's work file before the protocol question, so it is
  // there although the transfer was given up.
  EXPECT_EQ(readFile(work(1, 2)), pattern(300, 9));
  EXPECT_EQ(field16(indexBytes("BBS1"), 1, kOffDownloads), 0);  // not sent: not counted
  // The position stays where it was.
  EXPECT_EQ(headers(out), (Headers{1, 1}));
}

// ---- the ten-key selector ----

TEST_F(BoardReaderTest, TenKeySelectorChoosesCommands) {
  buildBoard("BBS1", numbered(5));
  member.options = kOptionColour | kOptionTenKey;
  channels[1].menu = 5;
  channels[1].prevMenu = 1;
  // 5 carries out the marked choice, here reading, which leads to header 2; 2 goes on to 3 and 8
  // back to 2. 4 moves the mark left to 戻る and then round to ｱｯﾌﾟ at the far end, 6 brings it back
  // to 戻る, and the last 5 leaves.
  std::string out = readBoardWith(0, "52844" "65");
  EXPECT_EQ(headers(out), (Headers{1, 2, 3, 2}));
  EXPECT_TRUE(has(out, "text 1"));
  EXPECT_TRUE(has(out, "◇[1~5]選択:"));
  EXPECT_TRUE(has(out, " \x1b[33;7m読む\x1b[m 返事"));
  EXPECT_TRUE(has(out, " \x1b[33;7mｱｯﾌﾟ\x1b[m"));
  EXPECT_TRUE(has(out, " \x1b[33;7m戻る\x1b[m"));
  // "戻る" leaves through "0": back to the menu the board was chosen from.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(channels[1].prevMenu, 5);
}

TEST_F(BoardReaderTest, TenKeySelectorStartsAtBackWhenNothingIsLeft) {
  buildBoard("BBS1", numbered(1));
  member.options = kOptionColour | kOptionTenKey;
  // A pointer of 2 on a board with one message means that everything has been read, so the mark
  // begins on 戻る and one Return leaves.
  personal.readPointers[0] = 2;
  std::string out = readBoardWith(0, "\r");
  EXPECT_TRUE(has(out, " \x1b[33;7m戻る\x1b[m 読む"));
  EXPECT_EQ(result, -1);
}

// Any line end a terminal sends is Return there too.
TEST_F(BoardReaderTest, TenKeySelectorTakesEveryLineEndAsReturn) {
  using namespace std::string_literals;
  // The s suffix is needed for the last one: it keeps the zero byte behind the Return, at which a
  // plain C string would end.
  for (const std::string& end : {"\n"s, "\r\n"s, "\r\0"s}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    buildBoard("BBS1", numbered(1));
    member.options = kOptionColour | kOptionTenKey;
    personal.readPointers[0] = 2;
    std::string out = readBoardWith(0, end);
    EXPECT_TRUE(has(out, " \x1b[33;7m戻る\x1b[m 読む"));
    EXPECT_EQ(result, -1);
  }
}

// A key wakes the selector at once: it is drawn again with the new choice
// within the tick the key was typed in.
TEST_F(BoardReaderTest, TenKeySelectorWakesOnTheKeyAtOnce) {
  buildBoard("BBS1", numbered(1));
  member.options = kOptionColour | kOptionTenKey;
  personal.readPointers[0] = 2;
  sim.clearLogs();
  startOnChannel1([this] { result = readBoard(0); });
  ASSERT_TRUE(runUntil([this] { return has(output(), " \x1b[33;7m戻る\x1b[m 読む"); }));
  EXPECT_EQ(ticksToAnswer("6"), 0);
  // 4 moves the mark back from 読む to 戻る, where Return leaves the reader.
  sim.queueInput("4\r");
  ASSERT_TRUE(finish());
  EXPECT_TRUE(has(output(), " 戻る \x1b[33;7m読む\x1b[m"));
  EXPECT_EQ(result, -1);
}

TEST_F(BoardReaderTest, TenKeySelectorCountsTheCallersSilence) {
  buildBoard("BBS1", numbered(2));
  member.options = kOptionColour | kOptionTenKey;
  ChannelContext& ch = channels[1];
  // With 120 seconds allowed, the warning is expected at about 60 and the hang-up at about 120.
  // Each half is checked by 58 seconds in which the text must not appear, followed by at most 4 in
  // which it must.
  ch.idleLimitSeconds = 120;
  ch.idleAfterLogin = true;
  ch.statusFlags |= kStatusOnLine | kStatusLoggedIn;
  sim.clearLogs();
  startOnChannel1([this] { result = readBoard(0); });
  auto shown = [this](const char* text) { return output().find(text) != std::string::npos; };
  ASSERT_TRUE(runUntil([&] { return shown("\x1b[33;7m"); })) << output();
  const int second = platform::kTicksPerSecond;
  passTicks(58 * second);
  EXPECT_FALSE(shown("まもなく回線を切断します"));
  EXPECT_TRUE(runUntil([&] { return shown("まもなく回線を切断します"); }, 4 * second)) << output();
  passTicks(58 * second);
  EXPECT_FALSE(shown("入力がないため回線を切断します"));
  EXPECT_TRUE(runUntil([&] { return shown("入力がないため回線を切断します"); }, 4 * second)) << output();
  EXPECT_TRUE(finish());
}

// ---- automatic reading ----

TEST_F(BoardReaderTest, BreakInAutomaticReadingGoesBackToTheMenu) {
  buildBoard("BBS1", numbered(3));
  channels[1].menu = 5;
  channels[1].prevMenu = 1;
  // 0x0400 beside the read bit starts the automatic reading, and the waiting space is the break
  // key. Leaving this way also puts the channel's menu back to prevMenu, from 5 to 1.
  std::string out = runWith(" ", [this] { result = readStore(boardDir + "BBS1", "Board", 0x0401, nullptr); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(channels[1].menu, 1);
  EXPECT_TRUE(has(out, "-BREAK-"));
}

// ---- a mailbox ----

int marked = 0, markedAt = 0, sent = 0, answered = 0;
// The three functions only count their calls in variables outside the test, which the test sets to
// 0 before it begins.
void countMarkRead(ReaderContext& c) {
  ++marked;
  markedAt = c.current;
}
int countSend() { return ++sent, 0; }
int countAnswer(ReaderContext&, uint16_t) { return ++answered, 0; }

TEST_F(BoardReaderTest, MailboxSkipsReadMailAndHandsItsStepsToMail) {
  std::vector<Message> ms = numbered(3);
  ms[1].flags = 0x8000;  // read before
  buildBoard("BBS1", ms);
  marked = markedAt = sent = answered = 0;
  MailboxHooks hooks;
  hooks.markRead = &countMarkRead;
  hooks.sendMail = &countSend;
  hooks.answerByMail = &countAnswer;
  setMailboxHooks(hooks);
  // Return reads message 1 and passes over 2 to header 3. "2" then shows the mail read before, and
  // W, RM and R each come back to the same header.
  std::string out = runWith("\r2\rW\rRM\rR\r.\r", [this] {
    // 0x0139 contains the mailbox bit 0x0100 but not the write bit 0x0002; W works nevertheless
    // because it is handed to sendMail.
    result = readStore(boardDir + "BBS1", "電子メール", 0x0139, nullptr);
  });
  // Return skips the mail read before; its number still reaches it.
  EXPECT_EQ(headers(out), (Headers{1, 3, 2, 2, 2, 2}));
  // Only message 1 was read with Return; showing the header of 2 or answering it marks nothing.
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(markedAt, 1);
  EXPECT_EQ(sent, 1);
  // In a mailbox R and RM lead to the same hook.
  EXPECT_EQ(answered, 2);
  EXPECT_TRUE(has(out, ">>> 電子メール\r\n"));
}

// Needs a state without mail hooks, where the same mode refuses W and RM instead of calling a hook
// that is not there.
TEST_F(BoardReaderTest, MailboxWithoutMailRefusesWritingAndAnswering) {
  buildBoard("BBS1", numbered(1));
  std::string out = runWith("W\rRM 1\r.\r", [this] {
    result = readStore(boardDir + "BBS1", "電子メール", 0x0139, nullptr);
  });
  EXPECT_TRUE(has(out, "書き込むことは出来ません."));
  EXPECT_TRUE(has(out, "リターンメールは出来ません."));
}

// ---- the kept context ----

// The reader's 100 bytes, laid out by hand: current at 0, the paths at 16
// and 56.
void keptContext(uint8_t (&area)[100], uint16_t current, const std::string& index, const std::string& body) {
  std::memset(area, 0, sizeof area);
  area[0] = static_cast<uint8_t>(current);
  area[1] = static_cast<uint8_t>(current >> 8);
  // Each path has 40 bytes, the second ending where the command begins at 96. The cleared area
  // supplies the terminating zero, so a path may be at most 39 characters long.
  std::memcpy(area + 16, index.data(), index.size());
  std::memcpy(area + 56, body.data(), body.size());
}

TEST_F(BoardReaderTest, KeptContextResumesOnlyForTheSameStore) {
  buildBoard("BBS1", numbered(9));
  defineBoard(1, "BBS2", "Other", 0x00FF, 0xFF3F);
  buildBoard("BBS2", numbered(9));
  struct Case {
    std::string base;
    bool sameEntry;
    int firstHeader;
  } cases[] = {
      {"BBS1", true, 7},   // re-entered through its own entry: resumes
      {"BBS2", true, 2},   // another store's context: fresh, at the pointer
      {"BBS1", false, 2},  // chosen from a menu: fresh
  };
  for (const Case& c : cases) {
    // The kept position 7 and the read pointer 2 differ, so the first header tells which of them
    // the reader used.
    keptContext(readerArea, 7, boardDir + c.base + ".IDX", boardDir + c.base + ".BBS");
    personal.readPointers[0] = 2;
    channels[1].menu = 5;
    channels[1].prevMenu = c.sameEntry ? 5 : 1;
    std::string out = readBoardWith(0, ".\r");
    ASSERT_FALSE(headers(out).empty());
    EXPECT_EQ(headers(out).front(), c.firstHeader) << c.base << c.sameEntry;
  }
}

TEST_F(BoardReaderTest, JumpToTheOwnEntryKeepsThePosition) {
  buildBoard("BBS1", numbered(9));
  MenuEntry& e = menuSlots[5];
  std::strcpy(e.menuName, "Board");
  e.accessMask = 0x00FF;
  e.kind = kKindBoard;
  e.boardNo = 0;
  std::strcpy(e.jumpName, "BBS");
  member.rights = 0x0004;
  channels[1].menu = 5;
  channels[1].prevMenu = 1;
  // Return reads message 1, and 4 shows a header without reading it. Then "bbs", the jump name of
  // entry 5 in small letters, leaves for the entry the reader is already in. That sets menu and
  // prevMenu both to 5, which the next visit takes as leave to resume at 4.
  readBoardWith(0, "\r4\rbbs\r");
  EXPECT_EQ(result, -1);
  ASSERT_EQ(channels[1].menu, 5);
  ASSERT_EQ(channels[1].prevMenu, 5);
  EXPECT_EQ(personal.readPointers[0], 2);
  std::string out = readBoardWith(0, ".\r");
  EXPECT_EQ(headers(out).front(), 4);
}

// Fixes the layout of the kept bytes that keptContext also writes by hand: 16-bit values with the
// low byte first, handles at 12 and 14, paths at 16 and 56, command at 96 and argument at 98.
TEST_F(BoardReaderTest, ContextBytesRoundTrip) {
  ReaderContext c;
  c.current = 0x1234;
  c.count = 7;
  c.lastRead = 5;
  c.indexHandle = 9;
  c.dataHandle = -1;
  std::strcpy(c.indexPath, "A.IDX");
  std::strcpy(c.bodyPath, "A.BBS");
  c.command = -1;
  c.argument = 3;
  uint8_t bytes[100];
  c.encode(bytes);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 7);
  EXPECT_EQ(bytes[12], 9);
  EXPECT_EQ(bytes[14], 0xFF);
  EXPECT_EQ(bytes[15], 0xFF);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 16)), "A.IDX");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 56)), "A.BBS");
  EXPECT_EQ(bytes[96], 0xFF);
  EXPECT_EQ(bytes[98], 3);
  ReaderContext d = ReaderContext::decode(bytes);
  EXPECT_EQ(d.current, 0x1234);
  // The stored FF FF has to come back as -1 and not as 65535.
  EXPECT_EQ(d.dataHandle, -1);
  EXPECT_EQ(d.indexHandle, 9);
  EXPECT_EQ(d.command, -1);
  EXPECT_EQ(d.index(), "A.IDX");
}

// ---- damaged stores ----

TEST_F(BoardReaderTest, DamagedIndexIsShownAsFarAsItIsSound) {
  RawRecord sound;
  sound.title = "sound";
  sound.writerId = "TARO";
  sound.textOffset = 0;
  sound.textLength = 6;
  // The data file has 13 bytes, so this text begins far behind its end and nothing of it can be
  // shown.
  RawRecord pastEnd = sound;
  pastEnd.title = "past end";
  pastEnd.textOffset = 100000;
  // Begins inside the data file but claims almost 4 GB; the text shown has to stop at the file's
  // end, after both lines.
  RawRecord tooLong = sound;
  tooLong.title = "too long";
  tooLong.textLength = 0xFFFFFFF0u;
  // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so the computed end would lie before the start.
  RawRecord wraps = sound;
  wraps.title = "wraps";
  wraps.textOffset = 0xFFFFFFF0u;
  wraps.textLength = 0x20;
  // Fills each text field to its last byte without a terminating zero and has 9 as weekday, which
  // is shown as (?).
  RawRecord full;
  full.title = std::string(51, 'X');
  full.writerId = std::string(10, 'I');
  full.writerName = std::string(20, 'N');
  full.fileName = std::string(13, 'F');
  full.flags = 0x0010;
  full.fileLength = 0xFFFFFFFFu;
  full.stamp[3] = 9;
  // The 60 bytes at the end are less than a record of 128, so the reader must count five messages
  // and not six.
  Bytes index = sound.bytes() + pastEnd.bytes() + tooLong.bytes() + wraps.bytes() + full.bytes() +
                Bytes(60, 'Z');
  writeFile(indexFile("BBS1"), index);
  writeFile(dataFile("BBS1"), "first\nsecond\n");
  std::string out = visit("\r\r\r\r\rT\rDOW 5\rY\r0\r\r");
  EXPECT_EQ(headers(out), (Headers{1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_TRUE(has(out, "[5/5]"));
  EXPECT_TRUE(has(out, "first\nsecond\n---< メッセージ終了 >---"));
  EXPECT_TRUE(has(out, "Title:" + std::string(51, 'X') + "\r\n"));
  EXPECT_TRUE(has(out, "from " + std::string(10, 'I') + "[" + std::string(20, 'N') + "]"));
  EXPECT_TRUE(has(out, "(?)"));
  // All five messages end normally, also those whose text could not be read.
  EXPECT_EQ(countOf(out, "---< メッセージ終了 >---"), 5u);
  // The attachment said to run far beyond the data file: what is there.
  EXPECT_EQ(readFile(work(1, 2)), "first\nsecond\n");
}

// ---- several writers at once ----

TEST_F(BoardReaderTest, SimultaneousWritersLoseAndMixNothing) {
  SimPort sim2;
  installPortDevice(1, &sim2);
  ASSERT_GE(portOpen(1, 7), 0);
  channelCount = 3;
  // The second caller gets a member, rights, personal record and context of its own, so that the
  // two calls share only the board and what guards it.
  MemberRecord hanako{};
  std::strcpy(hanako.id, "HANAKO");
  std::strcpy(hanako.logName, "Hanako");
  uint8_t rights2[128];
  std::memcpy(rights2, rightsBuffer, sizeof rights2);
  PersonalRecord personal2{};
  uint8_t area2[100] = {};
  ChannelContext& ch2 = channels[2];
  ch2.member = &hanako;
  ch2.logName = hanako.logName;
  ch2.lineOptions = 0x0001;
  ch2.rights = rights2;
  ch2.userData = &personal2;
  ch2.readerContext = area2;
  ch2.menu = channels[1].menu = 5;
  ch2.prevMenu = channels[1].prevMenu = 1;

  // Texts long enough that the editor writes several buffers and the
  // appends copy several blocks, so that the two calls interleave.
  auto script = [](const std::string& who, std::vector<std::string>& texts) {
    std::string input;
    for (int k = 0; k < 3; ++k) {
      std::string title = who + " " + std::to_string(k);
      // input is what the caller types and text what must be stored: lines end with Return alone
      // in the one and with CR LF in the other. A text of taro has 40 lines of 45 or 46 bytes,
      // 1830 in all.
      std::string text;
      input += "W\r" + title + "\r";
      for (int line = 0; line < 40; ++line) {
        std::string l = title + " line " + std::to_string(line) + std::string(30, static_cast<char>('a' + k));
        input += l + "\r";
        text += l + "\r\n";
      }
      input += "/ES\r";
      texts.push_back(text);
    }
    return input + ".\r";
  };
  std::vector<std::string> taroTexts, hanakoTexts;
  std::string input1 = script("taro", taroTexts), input2 = script("hanako", hanakoTexts);
  // The simulated ports know no flow control: input is handed over in
  // pieces, whenever the receive ring has room for one.
  auto feed = [](SimPort& port, int number, std::string& rest) {
    // Hands over nothing while the port still has input waiting or the ring holds more than 256
    // bytes. What was sent is cut from rest, so repeated calls work through the whole script.
    if (rest.empty() || port.pendingInput() != 0 || portRxCount(number) > 256) return;
    size_t n = std::min<size_t>(rest.size(), 256);
    port.queueInput(rest.substr(0, n));
    rest.erase(0, n);
  };

  bool done1 = false, done2 = false;
  // Emptied first because the assignment below builds the new kernel before it would destroy the
  // old one, and two would exist for a moment.
  kernel.reset();
  kernel = std::make_unique<TaskKernel>(ticks, reactor);
  kernel->createTask([&] {
    readBoard(0);
    done1 = true;
    // The task goes on sleeping after the visit; the done flag is what tells the test that the
    // reader has returned.
    for (;;) sleepTicks(1000);
  });
  // readBoard is not told its channel: the task created first serves channel 1 and this one
  // channel 2.
  kernel->createTask([&] {
    readBoard(0);
    done2 = true;
    for (;;) sleepTicks(1000);
  });
  kernel->startKernel();
  bool bothDone = runUntil(
      [&] {
        feed(sim, 0, input1);
        feed(sim2, 1, input2);
        return done1 && done2;
      },
      60000);
  EXPECT_TRUE(bothDone) << ::testing::PrintToString(sim.outputText().substr(sim.outputText().size() > 300 ? sim.outputText().size() - 300 : 0))
                        << ::testing::PrintToString(sim2.outputText().substr(sim2.outputText().size() > 300 ? sim2.outputText().size() - 300 : 0));
  if (!bothDone) {
    // The tasks use variables of this function, such as personal2 and the done flags, and the
    // driver refers to sim2. Both are taken down before the function returns, the tasks first.
    kernel.reset();
    resetSerialDriver();
    return;
  }

  ASSERT_EQ(recordsIn("BBS1"), 6u);
  Bytes index = indexBytes("BBS1");
  Bytes data = readFile(dataFile("BBS1"));
  size_t expectedEnd = 0;
  int taro = 0, hanako2 = 0;
  for (size_t k = 0; k < 6; ++k) {
    // The order of the six records depends on how the calls interleaved, so each record is
    // recognised by its title: "hanako 2" has to carry HANAKO's third text and ID.
    std::string title = titleOf("BBS1", k);
    uint32_t offset = field32(index, k, kOffTextOffset), length = field32(index, k, kOffTextLength);
    std::string text = data.substr(offset, length);
    bool isTaro = title.rfind("taro ", 0) == 0;
    int n = title.back() - '0';
    const std::string& expected = isTaro ? taroTexts[static_cast<size_t>(n)] : hanakoTexts[static_cast<size_t>(n)];
    EXPECT_EQ(text, expected) << title;
    EXPECT_EQ(index.substr(k * 128 + 59, isTaro ? 5 : 7), isTaro ? std::string("TARO\0", 5) : std::string("HANAKO\0", 7));
    (isTaro ? taro : hanako2)++;
    expectedEnd += length;
  }
  EXPECT_EQ(taro, 3);
  EXPECT_EQ(hanako2, 3);
  // The lengths add up to exactly the size of the data file, so there is neither a gap nor a
  // leftover piece between the texts.
  EXPECT_EQ(data.size(), expectedEnd);
  kernel.reset();
  resetSerialDriver();
}

// ---- cost on a very large board ----

uint64_t osCalls = 0;
void countingHook() {
  ++osCalls;
  // Passes the call on to the active kernel, which would not hear of it if the hook only counted.
  if (TaskKernel* k = TaskKernel::active()) k->afterOsCall();
}

TEST_F(BoardReaderTest, PagesCostTheSameOnABoardOf30000Messages) {
  // Writes a board of the given size, runs one fixed script on it and returns the number of
  // operating system calls. The records all point at the same five bytes, so only the length of
  // the index differs.
  auto cost = [this](int messages) {
    Bytes index;
    index.reserve(static_cast<size_t>(messages) * 128);
    RawRecord r;
    r.writerId = "TARO";
    r.textLength = 5;
    for (int k = 1; k <= messages; ++k) {
      r.title = "msg " + std::to_string(k);
      index += r.bytes();
    }
    writeFile(indexFile("BBS1"), index);
    writeFile(dataFile("BBS1"), "text\n");
    channels[1].menu = 5;
    channels[1].prevMenu = 1;
    sim.clearLogs();
    // Lists and steps at both ends of the board. N ends each of the four lists after one page,
    // hence the four questions counted below; a list that ran through would grow with the board.
    deliverInput("\rT 20\rN\rTB\rN\r=0\rT\rN\rTB 20\rN\r=3\r\r.\r");
    startOnChannel1([this] { result = readBoard(0); });
    // Set to 0 after the files are written, so that only the visit is measured.
    osCalls = 0;
    platform::setOsCallHook(&countingHook);
    EXPECT_TRUE(finish(60000));
    platform::setOsCallHook(nullptr);
    EXPECT_EQ(countOf(output(), "続けますか？"), 4u);
    return osCalls;
  };
  uint64_t small = cost(40);
  uint64_t large = cost(30000);
  // Makes sure that the hook was called at all; two zeros would pass the comparison below.
  EXPECT_GT(small, 0u);
  // Exactly equal: even one call more for a longer search through the index would show.
  EXPECT_EQ(large, small);
}


// ---- across calls ----

// Whole calls through the menu engine: the read pointer lives in the
// member's USER.DAT record from one call to the next, and the position the
// reader kept from the earlier call is not taken up by the next one.
class ReaderCallTest : public CallFixture {
 protected:
  uint8_t area[100] = {};

  void SetUp() override {
    CallFixture::SetUp();
    writeMembers({{"TARO", "", "Taro", 1, 0, 0, 0, 0x0004}});
    writeMenu({
        {"Top", 0x00FF, kKindMenu, 0, {1, 2}, 0, "TOP", ""},
        {"Board", 0x00FF, kKindBoard, 0, {}, 0, "BBS", ""},
        {"Bye", 0x00FF, kKindLogout, 0, {}, 0, "BYE", ""},
    });
    std::string rights(128, '\0');
    // The member's level and the board's number are both 0, so the first word of the file is the
    // one that applies.
    putLe16(rights, 0, 0xFF3F);
    writeDataFile("USERLV.DAT", rights);
    // A record has 256 bytes and TARO has the data number 1, so that record is the second one,
    // starting at byte 256.
    writeDataFile("USER.DAT", std::string(2 * 256, '\0'));
    std::string boards = dataDir + "/bbs/";
    std::filesystem::create_directories(boards);
    std::memset(env.boardPath[0], 0, sizeof env.boardPath[0]);
    // Copied without a terminating zero; the memset before supplies it as long as the path is
    // shorter than the field.
    std::memcpy(env.boardPath[0], boards.data(), boards.size());
    boardList = {};
    std::strcpy(boardList[0].baseName, "BBS1");
    std::strcpy(boardList[0].boardName, "Main board");
    boardList[0].opMask = 0x00FF;
    std::string index, data;
    for (int k = 1; k <= 5; ++k) {
      RawRecord r;
      r.title = "msg " + std::to_string(k);
      r.writerId = "TARO";
      // Taken before the text is appended, so the offsets are 0, 8, 16, 24 and 32 for texts of 8
      // bytes.
      r.textOffset = static_cast<uint32_t>(data.size());
      r.textLength = 8;
      data += "text " + std::to_string(k) + "\r\n";
      index += r.bytes();
    }
    writeDataFile("bbs/BBS1.IDX", index);
    writeDataFile("bbs/BBS1.BBS", data);
    channels[1].readerContext = area;
    boardLock = {};
    installBoardReader();
  }

  void TearDown() override {
    // The board list is global and would otherwise still name BBS1 in later tests.
    boardList = {};
    CallFixture::TearDown();
  }

  // Board 0 has the first 16 bits of TARO's record, low byte first.
  uint16_t storedPointer() const {
    std::string user = readDataFile("USER.DAT");
    return static_cast<uint16_t>(static_cast<uint8_t>(user[256]) | (static_cast<uint8_t>(user[257]) << 8));
  }
};

TEST_F(ReaderCallTest, ReadPointerSurvivesTheCallAndTheNextVisitStartsAtIt) {
  const char* prompt = "[1~5]/Command?(?:Help):";
  call({{"User_ID :", "TARO\r"},
        {"[1~2]/Command?(?:help):", "1\r"},
        {prompt, "\r"},
        {prompt, "\r"},
        {prompt, "4\r"},
        {"[4/5]", ""},
        {prompt, "bbs\r"},  // the board's own entry: the visit goes on at 4
        {"[4/5]", ""},
        {prompt, "bye\r"}});
  // Two Returns read messages 1 and 2, which makes the pointer 3. Message 4 was only shown, both
  // before and after the jump, and does not count as read.
  EXPECT_EQ(storedPointer(), 3);

  sim.clearLogs();
  // This visit comes from the top menu, so it begins at 3 from USER.DAT although area may still
  // hold position 4 of the first call.
  call({{"User_ID :", "TARO\r"}, {"[1~2]/Command?(?:help):", "1\r"}, {prompt, "bye\r"}});
  std::vector<int> shown = headerNumbers(output());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 3);
  EXPECT_EQ(storedPointer(), 3);
}

}  // namespace
}  // namespace velt::test
