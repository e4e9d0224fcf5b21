// Message line editor: saving and abandoning, commands that are text on a
// serial line, the line limit, the output buffer across its boundary, the
// activity label, a lost line, and the console's include and command.
#include <stdlib.h>
#include <time.h>

#include "host/terminal/message_editor.h"
#include "tests/unit/support/boards_fixture.h"

namespace velt::test {
namespace {

class EditorTest : public BoardsFixture {
 protected:
  int result = 99;

  // Runs the editor on channel 1 with the given input waiting.
  void edit(const std::string& input) {
    deliverInput(input);
    runOnChannel1([this] { result = editMessage(); });
  }
  Bytes text() const { return readFile(work(1, 1)); }
};

TEST_F(EditorTest, SlashSlashThenSSavesTheLinesTyped) {
  edit("first line\rsecond\r//\rS\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text(), "first line\r\nsecond\r\n");
  EXPECT_NE(output().find("終了は '//'  ヘルプは '/?'  です。"), std::string::npos);
  EXPECT_NE(output().find("----*----+----*----+----*----+----*----+----*----+----*----+----*----+"),
            std::string::npos);
  EXPECT_NE(output().find("[S:終了/C:中止/N:続行]?"), std::string::npos);
}

TEST_F(EditorTest, ContinueAfterSlashSlashThenLowerCaseEsSaves) {
  edit("//\rN\rmore\r/es\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text(), "more\r\n");
}

TEST_F(EditorTest, OtherAnswersRepeatTheQuestionAndCAbandons) {
  edit("kept in the file\r//\rx\rc\r");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(countOf(output(), "[S:終了/C:中止/N:続行]?"), 2u);
  EXPECT_EQ(text(), "kept in the file\r\n");
}

TEST_F(EditorTest, SlashLinesThatAreNoCommandsAreText) {
  // On a serial line "/S" and "/U" are text: callers cannot reach the host.
  edit("/S ls\r/U/etc/passwd\r/?x\r/x\r/\r/ES more\r/ES\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text(), "/S ls\r\n/U/etc/passwd\r\n/?x\r\n/x\r\n/\r\n/ES more\r\n");
  EXPECT_EQ(output().find("Command>["), std::string::npos);
}

TEST_F(EditorTest, HelpIsShownAndNotStored) {
  edit("/?\r/ES\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text(), "");
  EXPECT_NE(output().find(" '//'で終了. '/ES'でSave&終了.'/?'でこのメッセージ."), std::string::npos);
}

TEST_F(EditorTest, LineOf255BytesIsStoredAndA256thByteRings) {
  std::string line(255, 'a');
  edit(line + "b\r/ES\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text(), line + "\r\n");
  EXPECT_NE(output().find('\x07'), std::string::npos);
}

TEST_F(EditorTest, TextAcrossTheBufferBoundaryArrivesWhole) {
  // Three lines of 169 bytes and CR LF: 513 bytes, one more than the buffer.
  std::string input, expected;
  for (char c : {'x', 'y', 'z'}) {
    input += std::string(169, c) + "\r";
    expected += std::string(169, c) + "\r\n";
  }
  edit(input + "/ES\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text().size(), 513u);
  EXPECT_EQ(text(), expected);
}

TEST_F(EditorTest, TabAndColourEscapesAreKept) {
  // A request to the reader's terminal (ESC [ c) would answer into the
  // reader's input: it loses its ESC.
  edit("a\tb\x1b[33mc\x1b[m\x1b[c\r/ES\r");
  EXPECT_EQ(text(), "a\tb\x1b[33mc\x1b[m[c\r\n");
}

TEST_F(EditorTest, ActivityAndHeldNoticesLastWhileEditing) {
  struct Case {
    const char* before;
    const char* during;
  };
  for (Case c : {Case{"File/R", "File/E"}, Case{"Menu  ", "Menu/E"}, Case{"BG", "BG/E"}}) {
    SCOPED_TRACE(c.before);
    sim.clearLogs();
    channels[1].activity = c.before;
    startOnChannel1([this] { result = editMessage(); });
    passTicks(20);
    EXPECT_STREQ(channels[1].activity, c.during);
    EXPECT_TRUE(channels[1].statusFlags & kStatusHoldNotices);
    deliverInput("/ES\r");
    ASSERT_TRUE(finish());
    EXPECT_EQ(channels[1].activity, c.before);
    EXPECT_FALSE(channels[1].statusFlags & kStatusHoldNotices);
  }
}

TEST_F(EditorTest, LostLineEndsWithFailureAndKeepsWhatWasTyped) {
  startOnChannel1([this] { result = editMessage(); });
  deliverInput("typed\r");
  passTicks(30);
  channels[1].endFlags |= kEndCarrierLost;
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, -1);
  EXPECT_EQ(text(), "typed\r\n");
  EXPECT_FALSE(channels[1].statusFlags & kStatusHoldNotices);
}

TEST_F(EditorTest, LostLineAtTheEndQuestionAbandons) {
  startOnChannel1([this] { result = editMessage(); });
  deliverInput("x\r//\r");
  passTicks(40);
  channels[1].endFlags |= kEndCarrierLost;
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, -1);
}

// The console's own commands: the editor runs in task 0 (channel 0) with the
// keys in the buffer console, while a watchdog on channel 1 ends the edit
// should the keys run out.
class ConsoleEditorTest : public EditorTest {
 protected:
  bool done = false;

  void TearDown() override {
    unsetenv("COMSPEC");
    EditorTest::TearDown();
  }

  int editOnConsole(const std::string& keys) {
    console.keys = keys;
    done = false;
    startConsoleWatchdog(done);
    int r = editMessage();
    done = true;
    return r;
  }
  Bytes consoleText() const { return readFile(work(0, 1)); }
};

TEST_F(ConsoleEditorTest, IncludeCopiesTheFileWithoutEndMarks) {
  std::string big = dataDir + "/big.txt";
  writeFile(big, pattern(1024, 9) + "tail\x1a");  // a full block, then a short one with its mark
  std::string marked = dataDir + "/marked.txt";
  // A block whose mark shortens it to 1023 bytes is the last one copied.
  writeFile(marked, pattern(1023, 2) + "\x1a" + "after the mark");
  int r = editOnConsole("before\r/U" + big + "\r/U" + marked + "\rafter\r/ES\r");
  EXPECT_EQ(r, 0);
  Bytes expected = "before\r\n" + pattern(1024, 9) + "tail" + pattern(1023, 2) + "after\r\n";
  Bytes got = consoleText();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_NE(console.output.find(pattern(1024, 9).substr(0, 200)), std::string::npos) << "each block is shown";
}

TEST_F(ConsoleEditorTest, IncludeOfAMissingFileShowsItsName) {
  int r = editOnConsole("/U" + dataDir + "/none.txt\rline\r/ES\r");
  EXPECT_EQ(r, 0);
  EXPECT_NE(console.output.find("ファイルがオープンできません. (" + dataDir + "/none.txt)"), std::string::npos);
  EXPECT_EQ(consoleText(), "line\r\n");
}

TEST_F(ConsoleEditorTest, CommandRunsThroughTheInterpreterAndEditingGoesOn) {
  setenv("COMSPEC", "/bin/sh", 1);
  std::string marker = dataDir + "/ran";
  int r = editOnConsole("/Sprintf ok > " + marker + "\rtext\r/ES\r");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(readFile(marker), "ok");
  EXPECT_NE(console.output.find("Command>[printf ok > " + marker + "]"), std::string::npos);
  EXPECT_EQ(consoleText(), "text\r\n");
}

TEST_F(ConsoleEditorTest, CommandThatCannotStartIsReported) {
  setenv("COMSPEC", (dataDir + "/no-such-shell").c_str(), 1);
  int r = editOnConsole("/Secho hi\r/ES\r");
  EXPECT_EQ(r, 0);
  EXPECT_NE(console.output.find("コマンドが実行できません."), std::string::npos);
  EXPECT_EQ(consoleText(), "");
}

TEST_F(ConsoleEditorTest, LowerCaseSAndUAreTextEvenOnTheConsole) {
  int r = editOnConsole("/secho\r/ufile\r/ES\r");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(consoleText(), "/secho\r\n/ufile\r\n");
}

}  // namespace
}  // namespace velt::test
