/*
 * Checks how the per-channel line table is built, from defaults through parsing to a backend. The
 * parser starts from the defaults for a speed code, lets each good line replace its channel's
 * entry, closes a channel whose line is bad and appends a message to the caller's error list. The
 * tests therefore look at both results: the table, indexed by channel number, and the list of
 * messages. Loading from disk goes through the same rules once the path has been derived from the
 * environment file's.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/line_backend.h"

namespace velt::platform {
namespace {

// The table has one slot more than there are channels, so that a channel number is its own index;
// slot 0 stays None.
TEST(LinesConfig, DefaultsAreLoopbackTelnetOnePortPerChannel) {
  std::vector<LineConfig> c = defaultLinesConfig(9);
  ASSERT_EQ(c.size(), static_cast<size_t>(kMaxLineChannels + 1));
  EXPECT_EQ(c[0].kind, LineKind::None);
  for (int ch = 1; ch <= 3; ++ch) {
    EXPECT_EQ(c[ch].kind, LineKind::Telnet);
    // Ports count up from 2323: channel 1 gets 2323, channel 3 gets 2325.
    EXPECT_EQ(c[ch].address, "127.0.0.1:" + std::to_string(2322 + ch));
    EXPECT_EQ(c[ch].charset, LineCharset::Utf8);
    EXPECT_FALSE(c[ch].explicitBitRate);
  }
  EXPECT_EQ(c[1].bitRate, 38400u);  // 75 x 2^9
  // The speed code sets channel 1 only; channel 2 keeps the fixed default although code 9 was
  // passed.
  EXPECT_EQ(c[2].bitRate, kDefaultBitRate);
  // 75 x 2^2 = 300.
  EXPECT_EQ(defaultLinesConfig(2)[1].bitRate, 300u);
}

TEST(LinesConfig, ReadsKindsAddressesAndOptions) {
  std::string text =
      "# channel  kind    address            options\n"
      "1          telnet  127.0.0.1:2323     utf8\n"
      "\n"
      "   # an indented comment\n"
      "2\ttcp\t0.0.0.0:2324\tsjis   # trailing comment\r\n"
      "3          serial  /dev/ttyUSB0       38400 rtscts\n"
      "12         serial  /dev/ttyS0         XonXoff\n"
      "4          pty     /tmp/velt-line4\n"
      "5          TCP     2330  4800 utf8\n"
      "6          telnet  [::1]:2331 SJIS\n"
      "8          ssh     0.0.0.0:2222\n"
      "9          SSH     2223 sjis 19200\n"
      "10         telnet  2224 auto\n"
      "11         ssh     2225 sjis AUTO\n";
  std::vector<std::string> errors;
  std::vector<LineConfig> c = parseLinesConfig(text, 7, errors);
  // The message after << is evaluated only when the check fails, so errors[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(errors.empty()) << errors[0];

  EXPECT_EQ(c[1].kind, LineKind::Telnet);
  EXPECT_EQ(c[1].address, "127.0.0.1:2323");
  EXPECT_EQ(c[1].charset, LineCharset::Utf8);
  // Speed code 7 gives 75 x 2^7 = 9600, used because the line names no rate.
  EXPECT_EQ(c[1].bitRate, 9600u);  // from the speed code
  EXPECT_EQ(c[1].sourceLine, 2);

  EXPECT_EQ(c[2].kind, LineKind::Tcp);
  EXPECT_EQ(c[2].address, "0.0.0.0:2324");
  EXPECT_EQ(c[2].charset, LineCharset::Sjis);
  // Line numbers start at 1 and count blank and comment lines too: heading 1, channel 1 on 2,
  // blank 3, comment 4, this one 5. The same line also proves that tabs, a trailing comment and a
  // CR before the newline are accepted.
  EXPECT_EQ(c[2].sourceLine, 5);

  EXPECT_EQ(c[3].kind, LineKind::Serial);
  EXPECT_EQ(c[3].address, "/dev/ttyUSB0");
  EXPECT_EQ(c[3].bitRate, 38400u);
  EXPECT_TRUE(c[3].explicitBitRate);
  EXPECT_TRUE(c[3].rtsCts);
  EXPECT_FALSE(c[3].xonXoff);
  // Option names ignore case, and each flow control flag is set on its own.
  EXPECT_TRUE(c[12].xonXoff);
  EXPECT_FALSE(c[12].rtsCts);
  EXPECT_EQ(c[3].charset, LineCharset::Sjis);  // not telnet: Shift-JIS unless told

  EXPECT_EQ(c[4].kind, LineKind::Pty);
  EXPECT_EQ(c[4].address, "/tmp/velt-line4");
  EXPECT_EQ(c[4].charset, LineCharset::Sjis);

  EXPECT_EQ(c[5].kind, LineKind::Tcp);
  // A bare port is kept as written; the parser adds no host to it.
  EXPECT_EQ(c[5].address, "2330");
  EXPECT_EQ(c[5].bitRate, 4800u);
  EXPECT_EQ(c[5].charset, LineCharset::Utf8);

  EXPECT_EQ(c[6].charset, LineCharset::Sjis);

  EXPECT_EQ(c[8].kind, LineKind::Ssh);
  EXPECT_EQ(c[8].address, "0.0.0.0:2222");
  EXPECT_EQ(c[8].charset, LineCharset::Utf8);  // a terminal line, as telnet
  EXPECT_EQ(c[9].kind, LineKind::Ssh);
  EXPECT_EQ(c[9].address, "2223");
  EXPECT_EQ(c[9].charset, LineCharset::Sjis);
  EXPECT_EQ(c[9].bitRate, 19200u);
  EXPECT_FALSE(c[9].autoCharset);
  // auto: the caller's terminal is asked; utf8 or sjis beside it is the
  // answer when it says nothing.
  EXPECT_TRUE(c[10].autoCharset);
  EXPECT_EQ(c[10].charset, LineCharset::Utf8);
  EXPECT_TRUE(c[11].autoCharset);
  EXPECT_EQ(c[11].charset, LineCharset::Sjis);

  // Channels the file does not name keep their defaults.
  EXPECT_EQ(c[7].kind, LineKind::Telnet);
  // 2322 + 7 = 2329. A sourceLine of 0 marks an entry that came from the defaults, not from the
  // text.
  EXPECT_EQ(c[7].address, "127.0.0.1:2329");
  EXPECT_EQ(c[7].sourceLine, 0);
}

TEST(LinesConfig, BadLinesAreReportedWithTheirNumberAndStayClosed) {
  struct Case {
    std::string line;
    int channel;  // the channel left closed, 0 when the number itself is bad
    std::string reason;
  };
  using namespace std::string_literals;
  // The entries with an s suffix need it: a plain literal converted to std::string would end at
  // its first NUL. Control characters show up in messages in caret form, NUL as ^@ and 0x01 as ^A,
  // so the expected text stays printable.
  const Case cases[] = {
      {"0 telnet 127.0.0.1:2323", 0, "回線番号 0 が正しくありません"},
      {"18 telnet 127.0.0.1:2323", 0, "回線番号 18 が正しくありません"},
      {"x telnet 127.0.0.1:2323", 0, "回線番号 x が正しくありません"},
      {"2", 2, "種類がありません"},
      {"2 modem 127.0.0.1:2323", 2, "種類 modem が正しくありません"},
      {"2 telnet", 2, "アドレスがありません"},
      {"2 telnet 127.0.0.1", 2, "アドレス 127.0.0.1 が正しくありません"},
      {"2 ssh /dev/ttyS0", 2, "アドレス /dev/ttyS0 が正しくありません"},
      {"2 ssh 127.0.0.1:2222 rtscts", 2, "オプション rtscts が正しくありません"},
      {"2 tcp 127.0.0.1:2222 auto", 2, "オプション auto が正しくありません"},
      {"2 tcp 127.0.0.1:70000", 2, "アドレス 127.0.0.1:70000 が正しくありません"},
      {"2 tcp host.example:23", 2, "アドレス host.example:23 が正しくありません"},
      {"2 telnet 127.0.0.1:2323 latin1", 2, "オプション latin1 が正しくありません"},
      {"2 tcp 127.0.0.1:2323 rtscts", 2, "オプション rtscts が正しくありません"},
      {"2 pty /tmp/p xonxoff", 2, "オプション xonxoff が正しくありません"},
      {"2 serial /dev/ttyS0 12345", 2, "通信速度 12345 が正しくありません"},
      {"2 tcp 127.0.0.1:2323 0", 2, "通信速度 0 が正しくありません"},
      // The system would read each of these addresses only up to the NUL.
      {"2 tcp 127.0.0.1\0:2323"s, 2, "アドレス 127.0.0.1^@:2323 が正しくありません"},
      {"2 telnet [::1\0junk]:2323"s, 2, "アドレス [::1^@junk]:2323 が正しくありません"},
      {"2 ssh 127.0.0.1:2323\0"s, 2, "アドレス 127.0.0.1:2323^@ が正しくありません"},
      {"2 te\x01lnet 127.0.0.1:2323"s, 2, "種類 te^Alnet が正しくありません"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> errors;
    // The heading and a good line come first, so the bad line is number 3 in every case.
    std::vector<LineConfig> c = parseLinesConfig("# header\n1 tcp 127.0.0.1:2400\n" + k.line + "\n", 7, errors);
    // Exactly one message per bad line; the assertion also stops the test before errors[0] could
    // be read from an empty list.
    ASSERT_EQ(errors.size(), 1u) << k.line;
    EXPECT_EQ(errors[0], "LINES.CFG 3行目: " + k.reason + ".") << k.line;
    EXPECT_EQ(c[1].kind, LineKind::Tcp) << k.line;  // the good line still counts
    if (k.channel != 0) {
      // Channel 2 would be Telnet by default, so None shows that a bad line closes it instead of
      // falling back.
      EXPECT_EQ(c[k.channel].kind, LineKind::None) << k.line;
    }
    EXPECT_EQ(c[3].kind, LineKind::Telnet) << k.line;  // untouched default
  }
}

// The second mention is reported under its own line number, and it also closes the channel that
// the first, valid line had set up. Neither address wins.
TEST(LinesConfig, AChannelNamedTwiceIsNotOpened) {
  std::vector<std::string> errors;
  std::vector<LineConfig> c =
      parseLinesConfig("1 tcp 127.0.0.1:2400\n2 tcp 127.0.0.1:2401\n1 telnet 127.0.0.1:2402\n", 7, errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "LINES.CFG 3行目: 回線 1 は既に指定されています.");
  EXPECT_EQ(c[1].kind, LineKind::None);
  EXPECT_EQ(c[2].kind, LineKind::Tcp);
}

TEST(LinesConfig, FileBesideTheEnvironmentFile) {
  EXPECT_EQ(linesConfigPath("/srv/bbs/VELT.CFG"), "/srv/bbs/LINES.CFG");
  EXPECT_EQ(linesConfigPath("VELT.CFG"), "LINES.CFG");
  // A backslash counts as a directory separator and comes out as a slash.
  EXPECT_EQ(linesConfigPath("data\\VELT.CFG"), "data/LINES.CFG");

  // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/velt-lines-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string env = std::string(dir) + "/VELT.CFG";
  std::vector<std::string> errors;
  std::vector<LineConfig> c = loadLinesConfig(env, 7, errors);
  EXPECT_TRUE(errors.empty());  // no file: the defaults, silently
  EXPECT_EQ(c[1].address, "127.0.0.1:2323");

  std::string path = std::string(dir) + "/LINES.CFG";
  {
    // The inner block closes the stream, which flushes the text to disk before the file is loaded
    // again.
    std::ofstream f(path, std::ios::binary);
    f << "1 tcp 127.0.0.1:4000 2400\n2 bogus x\n";
  }
  c = loadLinesConfig(env, 7, errors);
  EXPECT_EQ(c[1].kind, LineKind::Tcp);
  EXPECT_EQ(c[1].bitRate, 2400u);
  // The list was still empty after the first load, so the single entry comes from this one.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "LINES.CFG 2行目: 種類 bogus が正しくありません.");
  // rmdir removes only an empty directory, so the file goes first.
  std::remove(path.c_str());
  rmdir(dir);
}

TEST(LinesConfig, AbsentKindGivesAnAbsentPort) {
  Reactor reactor;
  VirtualTickSource ticks;
  TickLineClock clock(ticks);
  // Starts out non-empty to prove that the call clears it when there is nothing to report.
  std::string error = "stale";
  auto line = makeLineBackend(LineConfig{}, 0, reactor, clock, error);
  // A channel without a line still yields an object, one that answers 0xFF to both status reads.
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->present());
  EXPECT_EQ(line->status(), 0xFF);
  EXPECT_EQ(line->signals(), 0xFF);
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace velt::platform
