// The SSH line's own rules on the virtual clock: the host key file, and a
// connection that never opens a session giving the line back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "line_test_support.h"
#include "platform/line_ssh.h"
#include "platform/line_ssh_key.h"

namespace velt::platform {
namespace {

using linetest::Client;
using linetest::LineRig;

class KeyDir {
 public:
  KeyDir() {
    char pattern[] = "/tmp/velt-sshkey-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~KeyDir() { (void)!std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file() const { return path_ + "/SSHHOST.KEY"; }

 private:
  std::string path_;
};

TEST(SshHostKey, MadeOnceOwnerOnlyAndReadBackUnchanged) {
  KeyDir dir;
  std::string error;
  SshServer first;
  ASSERT_TRUE(first.open(dir.file(), error)) << error;
  EXPECT_TRUE(first.created());
  EXPECT_EQ(first.fingerprint().rfind("SHA256:", 0), 0u) << first.fingerprint();
  struct stat st{};
  ASSERT_EQ(stat(dir.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(access((dir.file() + ".new").c_str(), F_OK), 0) << "no temporary file is left";

  SshServer again;
  ASSERT_TRUE(again.open(dir.file(), error)) << error;
  EXPECT_FALSE(again.created());
  EXPECT_EQ(again.fingerprint(), first.fingerprint());

  KeyDir other;
  SshServer elsewhere;
  ASSERT_TRUE(elsewhere.open(other.file(), error)) << error;
  EXPECT_NE(elsewhere.fingerprint(), first.fingerprint());
}

TEST(SshHostKey, UnusableFilesAreRefusedAndLeftAlone) {
  struct Case {
    const char* label;
    std::string content;
    mode_t mode;
    const char* message;
  };
  const Case cases[] = {
      {"damaged", "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n", 0600, "壊れています"},
      {"empty", "", 0600, "壊れています"},
      {"readable by others", "x", 0640, "chmod 600"},
      {"unreadable", "x", 0000, "読めません"},
  };
  for (const Case& c : cases) {
    KeyDir dir;
    { std::ofstream(dir.file()) << c.content; }
    chmod(dir.file().c_str(), c.mode);
    std::string error;
    SshServer server;
    bool root = geteuid() == 0;
    if (c.mode == 0000 && root) continue;  // root reads any file
    EXPECT_FALSE(server.open(dir.file(), error)) << c.label;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.label << ": " << error;
    if (c.mode == 0000) continue;
    std::ifstream in(dir.file());
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, c.content) << c.label;
  }
}

TEST(SshHostKey, DirectoryThatCannotHoldTheKeyIsReported) {
  std::string error;
  SshServer server;
  EXPECT_FALSE(server.open("/nonexistent-velt-dir/SSHHOST.KEY", error));
  EXPECT_NE(error.find("作れません"), std::string::npos) << error;
}

struct SshRig : LineRig {
  KeyDir keys;
  bool openSsh(uint16_t lineOptions) {
    LineConfig config;
    config.kind = LineKind::Ssh;
    config.address = "127.0.0.1:0";
    config.hostKeyPath = keys.file();
    line = makeLineBackend(config, lineOptions, reactor, clock, error);
    line->onLogEvent = [this](const char* keyword, const std::string& detail) {
      logged.push_back(std::string(keyword) + " " + detail);
    };
    return line->present();
  }
  // The next caller gets the server's identification: the line answers.
  bool answersNextCaller() {
    Client next(port());
    std::string banner;
    return pumpUntil([&] {
      banner += next.take();
      return banner.rfind("SSH-2.0-", 0) == 0;
    });
  }
  std::vector<std::string> logged;  // what the line told the event log
};

// A caller who connects and never finishes the handshake holds the line
// only until the open limit; then the next caller is answered, and the log
// says why the connection was dropped.
TEST(SshLineTimers, ConnectionWithoutASessionIsDroppedAtTheOpenLimit) {
  SshRig rig;
  ASSERT_TRUE(rig.openSsh(0x0001)) << rig.error;
  rig.openPort();
  EXPECT_NE(rig.line->openNote().find("SHA256:"), std::string::npos);
  Client silent(rig.port());
  silent.send("SSH-2.0-OpenSSH_9.2p1\r\n");  // and nothing more
  ASSERT_TRUE(rig.pumpUntil([&] { return silent.take().rfind("SSH-2.0-", 0) == 0; }));
  // While it waits, another caller is turned away.
  Client second(rig.port());
  EXPECT_TRUE(rig.pumpUntil([&] {
    second.receive();
    return second.eof;
  }));
  EXPECT_NE(second.input.find("BUSY"), std::string::npos);
  rig.advanceMs(kSshOpenLimitMs - 1000);
  silent.receive();
  EXPECT_FALSE(silent.eof);
  rig.advanceMs(2000);
  EXPECT_TRUE(rig.pumpUntil([&] {
    silent.receive();
    return silent.eof;
  }));
  EXPECT_FALSE(rig.carrier()) << "no call began";
  EXPECT_EQ(rig.logged, std::vector<std::string>{"protocol address=127.0.0.1 ended=ssh-no-session"});
  EXPECT_TRUE(rig.answersNextCaller());
}

// A connection that says nothing at all (no client identification) holds
// the line only until the silent limit, well before the open limit that a
// caller at its client's host key question may need.
TEST(SshLineTimers, SilentConnectionIsDroppedAtTheSilentLimit) {
  SshRig rig;
  ASSERT_TRUE(rig.openSsh(0)) << rig.error;
  rig.openPort();
  Client silent(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return silent.take().rfind("SSH-2.0-", 0) == 0; }));
  rig.advanceMs(kSshSilentLimitMs - 1000);
  silent.receive();
  EXPECT_FALSE(silent.eof);
  rig.advanceMs(2000);
  EXPECT_TRUE(rig.clientUntil(silent, [&] { return silent.eof; }));
  EXPECT_FALSE(rig.ringing()) << "the modem never rang for it";
  EXPECT_EQ(rig.logged, std::vector<std::string>{"protocol address=127.0.0.1 ended=ssh-silent"});
  EXPECT_TRUE(rig.answersNextCaller());
}

// Garbage where the handshake should be: the connection is dropped at
// once and the line takes the next caller.
TEST(SshLineTimers, GarbageHandshakeIsDropped) {
  SshRig rig;
  ASSERT_TRUE(rig.openSsh(0x0001)) << rig.error;
  rig.openPort();
  Client bad(rig.port());
  std::string junk = "SSH-2.0-junk\r\n";
  for (int i = 0; i < 4000; ++i) junk.push_back(static_cast<char>((i * 73 + 5) & 0xFF));
  bad.send(junk);
  EXPECT_TRUE(rig.pumpUntil([&] {
    bad.receive();
    return bad.eof;
  }));
  EXPECT_TRUE(rig.answersNextCaller());
}

}  // namespace
}  // namespace velt::platform
