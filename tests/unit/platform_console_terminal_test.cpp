// The console backend on real descriptors: pipes stand in for a service's
// standard input and output, a pseudo-terminal for the operator's terminal.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/reactor.h"

namespace velt::platform {
namespace {

std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

void put(int fd, const std::string& s) { ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

// Reads what is there now (the descriptor is made non-blocking).
std::string drain(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  return got;
}

// Reads until `count` bytes have come (or nothing comes for a long while).
std::string readBytes(int fd, size_t count) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    char buf[4096];
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Waits until the descriptor has something to read.
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1;
}

std::string readKeys(TerminalConsole& c) {
  std::string keys;
  while (c.keyReady()) keys += static_cast<char>(c.readKey());
  return keys;
}

struct TerminalConsolePipes : ::testing::Test {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  void SetUp() override {
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
  }
  void TearDown() override {
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) ::close(fd);
  }
  TerminalConsole::Options options(ConsoleCharset charset = ConsoleCharset::Raw) {
    TerminalConsole::Options o;
    o.inFd = in[0];
    o.outFd = out[1];
    o.charset = charset;
    o.catchFatalSignals = false;
    return o;
  }
  void closeWriter() {
    ::close(in[1]);
    in[1] = -1;
  }
};

TEST_F(TerminalConsolePipes, KeysFromAPipeAreTranslated) {
  TerminalConsole c(options(ConsoleCharset::Utf8));
  ASSERT_TRUE(c.start());
  EXPECT_FALSE(c.inputIsTerminal());
  EXPECT_FALSE(c.keyReady());
  put(in[1], "L\n\x1b[B\x7f" + u8(u8"あ"));
  EXPECT_TRUE(c.keyReady());
  EXPECT_EQ(c.peekKey(), 'L');
  EXPECT_EQ(readKeys(c), "L\r\x0a\x08\x82\xa0");
  EXPECT_EQ(c.readKey(), -1);
  EXPECT_FALSE(c.inputEnded());
}

TEST_F(TerminalConsolePipes, EndOfInputMeansNoMoreKeysAndNoMoreWatching) {
  Reactor reactor;
  TerminalConsole c(options());
  ASSERT_TRUE(c.start());
  c.attach(reactor);
  put(in[1], "q");
  EXPECT_TRUE(reactor.poll(1000));  // the key wakes the reactor
  EXPECT_EQ(c.readKey(), 'q');
  closeWriter();
  EXPECT_TRUE(reactor.poll(1000));  // the end of the input is noticed once
  EXPECT_TRUE(c.inputEnded());
  EXPECT_FALSE(reactor.poll(0));    // and then nothing is watched: no spin
  EXPECT_FALSE(c.keyReady());
  EXPECT_FALSE(c.waitKey(-1));      // no wait without limit on a closed input
}

TEST_F(TerminalConsolePipes, DevNullHasNoKeys) {
  int null = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  auto o = options();
  o.inFd = null;
  TerminalConsole c(o);
  ASSERT_TRUE(c.start());
  EXPECT_FALSE(c.keyReady());
  EXPECT_TRUE(c.inputEnded());
  c.stop();
  ::close(null);
}

TEST_F(TerminalConsolePipes, RawOutputPassesBytesUnchanged) {
  TerminalConsole c(options(ConsoleCharset::Raw));
  ASSERT_TRUE(c.start());
  EXPECT_FALSE(c.translating());
  std::string bytes = "\x1b[>5h\x86\xa3待機中\r\n";
  c.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(drain(out[0]), bytes);
}

TEST_F(TerminalConsolePipes, Utf8OutputIsTranslatedAcrossWrites) {
  TerminalConsole c(options(ConsoleCharset::Utf8));
  ASSERT_TRUE(c.start());
  EXPECT_TRUE(c.translating());
  std::string bytes = "\x1b[>5h\x86\xb1\x86\xa3\x82\xa0";
  for (char b : bytes) c.write(reinterpret_cast<const uint8_t*>(&b), 1);
  EXPECT_EQ(drain(out[0]), u8(u8"\x1b[?25l┏━━━あ"));
}

TEST_F(TerminalConsolePipes, BuzzerRingsTheBellWhenItStarts) {
  TerminalConsole c(options());
  ASSERT_TRUE(c.start());
  c.buzzer(true);
  c.buzzer(false);
  EXPECT_EQ(drain(out[0]), "\x07");
}

TEST_F(TerminalConsolePipes, FullPipeNeitherBlocksNorLosesBytes) {
  Reactor reactor;
  TerminalConsole c(options());
  ASSERT_TRUE(c.start());
  c.attach(reactor);
  std::string sent;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line " + std::to_string(i) + " of the console screen, long enough to fill a pipe\r\n";
    c.write(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    sent += line;
  }
  EXPECT_GT(c.pendingOutput(), 0u);  // more than a pipe holds
  EXPECT_EQ(c.droppedOutput(), 0u);
  EXPECT_FALSE(reactor.poll(0));     // a full pipe does not wake the reactor
  std::string got;
  while (got.size() < sent.size()) {
    std::string part = drain(out[0]);
    if (part.empty() && !reactor.poll(1000)) break;
    got += part;
  }
  EXPECT_EQ(got, sent);
  EXPECT_EQ(c.pendingOutput(), 0u);
  EXPECT_FALSE(reactor.poll(0));  // nothing left to send: the output is not watched
}

TEST_F(TerminalConsolePipes, OutputPastTheLimitIsDroppedWhole) {
  auto o = options();
  o.outputLimit = 1000;
  TerminalConsole c(o);
  ASSERT_TRUE(c.start());
  std::string block(4096, 'x');
  while (c.droppedOutput() == 0) c.write(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  EXPECT_EQ(c.droppedOutput(), block.size());
  EXPECT_LE(c.pendingOutput(), 1000u);
}

TEST_F(TerminalConsolePipes, VanishedReaderStopsTheOutput) {
  TerminalConsole c(options());
  ASSERT_TRUE(c.start());
  ::close(out[0]);
  out[0] = -1;
  c.write(reinterpret_cast<const uint8_t*>("abc"), 3);  // no SIGPIPE death
  c.write(reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(c.pendingOutput(), 0u);
}

TEST_F(TerminalConsolePipes, OneConsoleAtATime) {
  TerminalConsole a(options());
  TerminalConsole b(options());
  ASSERT_TRUE(a.start());
  EXPECT_FALSE(b.start());
  a.stop();
  EXPECT_TRUE(b.start());
}

TEST_F(TerminalConsolePipes, FatalSignalHandlersAreRemovedAtStop) {
  struct sigaction before {}, during {}, after {};
  sigaction(SIGSEGV, nullptr, &before);
  auto o = options();
  o.catchFatalSignals = true;
  TerminalConsole c(o);
  ASSERT_TRUE(c.start());
  sigaction(SIGSEGV, nullptr, &during);
  EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
  c.stop();
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

// ---------------------------------------------------------------- terminal

struct TerminalConsolePty : ::testing::Test {
  int master = -1;
  int slave = -1;
  termios original{};
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave, &original), 0);
  }
  void TearDown() override {
    ::close(master);
    ::close(slave);
  }
  TerminalConsole::Options options() {
    TerminalConsole::Options o;
    o.inFd = slave;
    o.outFd = slave;
    o.charset = ConsoleCharset::Utf8;
    o.catchFatalSignals = false;
    return o;
  }
  bool raw() {
    termios now{};
    tcgetattr(slave, &now);
    return !(now.c_lflag & (ICANON | ECHO | ISIG)) && !(now.c_iflag & ICRNL) && !(now.c_oflag & OPOST);
  }
  bool restored() {
    termios now{};
    tcgetattr(slave, &now);
    return now.c_lflag == original.c_lflag && now.c_iflag == original.c_iflag && now.c_oflag == original.c_oflag;
  }
};

TEST_F(TerminalConsolePty, RawModeKeysAndTranslatedOutput) {
  TerminalConsole c(options());
  ASSERT_TRUE(c.start());
  EXPECT_TRUE(c.inputIsTerminal());
  EXPECT_TRUE(raw());

  put(master, "\x1b[A");
  ASSERT_TRUE(c.waitKey(5000));
  EXPECT_EQ(c.readKey(), 0x0b);
  put(master, "\r");
  ASSERT_TRUE(c.waitKey(5000));
  EXPECT_EQ(c.readKey(), 0x0d);  // CR is not turned into LF in raw mode
  put(master, "\x03");
  ASSERT_TRUE(c.waitKey(5000));
  EXPECT_EQ(c.readKey(), 0x03);  // Ctrl-C is a key, not a signal

  std::string screen = "\x1b[>5h\x86\xa5\x82\xa0\r\n";
  c.write(reinterpret_cast<const uint8_t*>(screen.data()), screen.size());
  std::string want = u8(u8"\x1b[?25l┃ あ\r\n");  // no CR added: output processing is off
  EXPECT_EQ(readBytes(master, want.size()), want);

  c.stop();
  EXPECT_TRUE(restored());
  std::string reset = "\x1b[m\x1b[?25h";
  EXPECT_EQ(readBytes(master, reset.size()), reset);
}

TEST_F(TerminalConsolePty, RestoreTerminalPutsTheModesBackOnce) {
  TerminalConsole c(options());
  ASSERT_TRUE(c.start());
  ASSERT_TRUE(raw());
  restoreTerminal();
  EXPECT_TRUE(restored());
  restoreTerminal();  // nothing left to do
  c.resume();
  EXPECT_TRUE(raw());
  c.suspend();
  EXPECT_TRUE(restored());
  c.resume();
  c.stop();
  EXPECT_TRUE(restored());
}

// A cursor key that reaches the program in two reads (a serial terminal
// sends byte by byte, a slow link in pieces) is still the cursor key: the
// ESC that ends the first read is not taken for the ESC key.
TEST_F(TerminalConsolePty, CursorKeyInTwoReadsIsOneKey) {
  auto o = options();
  o.sequenceWaitMs = 60000;  // the rest comes within the wait, however slow the machine
  TerminalConsole c(o);
  ASSERT_TRUE(c.start());
  put(master, "\x1b");
  ASSERT_TRUE(readable(slave));
  EXPECT_FALSE(c.keyReady());  // the ESC is read and waits for what follows
  put(master, "[B");
  ASSERT_TRUE(readable(slave));
  ASSERT_TRUE(c.waitKey(5000));
  EXPECT_EQ(readKeys(c), "\x0a");
}

TEST_F(TerminalConsolePty, EscThatNothingFollowsIsTheEscKeyAfterAMoment) {
  auto o = options();
  o.sequenceWaitMs = 20;
  TerminalConsole c(o);
  ASSERT_TRUE(c.start());
  put(master, "\x1b");
  ASSERT_TRUE(c.waitKey(5000));
  EXPECT_EQ(readKeys(c), "\x1b");
}

// The terminal is asked what the locale does not tell: which character set
// it decodes when the locale names none (C), and how wide it shows the
// ambiguous characters once it gets UTF-8 (one character written, then the
// cursor position asked, then the character erased). What it answers
// decides; keys typed around the answers are keys.
struct TerminalAnswers {
  const char* name;
  const char* locale;
  std::string before;                // typed before the first answer
  std::vector<std::string> answers;  // one per question, in order
  std::string after;                 // typed once the console runs
  bool translating;
  std::string keys;
  std::string shown;  // what the heavy vertical line becomes
};

void PrintTo(const TerminalAnswers& c, std::ostream* os) { *os << c.name; }

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class TerminalConsoleAsks : public TerminalConsolePty, public ::testing::WithParamInterface<TerminalAnswers> {
 protected:
  void SetUp() override {
    TerminalConsolePty::SetUp();
    const char* was = std::getenv("LC_ALL");
    savedLocale = was ? was : "";
    hadLocale = was != nullptr;
    setenv("LC_ALL", GetParam().locale, 1);
  }
  void TearDown() override {
    if (hadLocale)
      setenv("LC_ALL", savedLocale.c_str(), 1);
    else
      unsetenv("LC_ALL");
    TerminalConsolePty::TearDown();
  }
  std::string savedLocale;
  bool hadLocale = false;
};

TEST_P(TerminalConsoleAsks, TheTerminalWhatTheLocaleDoesNotTell) {
  const TerminalAnswers& c = GetParam();
  auto o = options();
  o.charset = ConsoleCharset::Auto;
  o.charsetWaitMs = c.answers.empty() ? 200 : 60000;
  TerminalConsole console(o);
  const std::string question = "\x1b[6n";
  std::string asked;
  std::thread terminal([&] {
    for (size_t i = 0; i < c.answers.size(); ++i) {
      while (count(asked, question) <= i) {
        std::string part = readBytes(master, 1);
        if (part.empty()) return;
        asked += part;
      }
      put(master, (i == 0 ? c.before : "") + c.answers[i]);
    }
  });
  ASSERT_TRUE(console.start());
  terminal.join();
  // Every question is erased again once it is over; the last erase may
  // still be on its way through the pseudo-terminal.
  size_t questions = c.answers.empty() ? 1 : c.answers.size();
  while (count(asked, "\r\x1b[K") < questions) {
    std::string part = readBytes(master, 1);
    if (part.empty()) break;
    asked += part;
  }
  EXPECT_EQ(count(asked, question), questions) << asked;
  EXPECT_EQ(count(asked, "\r\x1b[K"), questions) << "every probe erased: " << asked;
  EXPECT_EQ(console.translating(), c.translating);
  put(master, c.after);
  std::string keys;
  while (keys.size() < c.keys.size() && console.waitKey(5000)) keys += readKeys(console);
  EXPECT_EQ(keys, c.keys);
  std::string line = "\x86\xa5";
  console.write(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  EXPECT_EQ(readBytes(master, c.shown.size()), c.shown);
  EXPECT_EQ(drain(master), "");
}

const std::string kNarrow = "\x1b[12;2R", kWide = "\x1b[12;3R";

INSTANTIATE_TEST_SUITE_P(
    Answers, TerminalConsoleAsks,
    ::testing::Values(TerminalAnswers{"Utf8", "C", "", {kNarrow, kNarrow}, "q", true, "q", u8(u8"┃ ")},
                      TerminalAnswers{"Utf8AmbiguousWide", "C", "", {kNarrow, kWide}, "q", true, "q", u8(u8"┃")},
                      TerminalAnswers{"Utf8Locale", "C.UTF-8", "", {kWide}, "q", true, "q", u8(u8"┃")},
                      // Column 3 after "é": two half-width katakana.
                      TerminalAnswers{"ShiftJis", "C", "", {kWide}, "q", false, "q", "\x86\xa5"},
                      TerminalAnswers{"TypedAround", "C", "L", {kNarrow, kNarrow}, "\xe3\x81\x82", true,
                                      "L\x82\xa0", u8(u8"┃ ")},
                      // Nothing within the wait: bytes pass as they are, and the
                      // answer that comes late is not taken for keys.
                      TerminalAnswers{"NoAnswer", "C", "", {}, kNarrow + "x", false, "x", "\x86\xa5"}),
    [](const ::testing::TestParamInfo<TerminalAnswers>& info) { return std::string(info.param.name); });

TEST_F(TerminalConsolePty, ReactorWakesOnKeys) {
  Reactor reactor;
  TerminalConsole c(options());
  ASSERT_TRUE(c.start());
  c.attach(reactor);
  EXPECT_FALSE(reactor.poll(0));
  put(master, "M");
  EXPECT_TRUE(reactor.poll(5000));
  EXPECT_EQ(readKeys(c), "M");
  c.detach();
  put(master, "x");
  EXPECT_FALSE(reactor.poll(0));  // detached: the reactor no longer watches
}

}  // namespace
}  // namespace velt::platform
