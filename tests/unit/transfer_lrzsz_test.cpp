// The engines against real terminal-side programs (lrzsz's sx, sb, rx, rb),
// connected through a socket pair, on a real-time kernel. Where the peer's
// own pauses allow it, the tick runs four times faster than the host's, so
// that the fixed pauses (300 ticks before a YMODEM request) take little
// time; every wait is bounded.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "host/core/kernel.h"
#include "host/transfer/transfer.h"
#include "platform/dos_file.h"
#include "shared_test_support.h"
#include "tests/peer_programs.h"

namespace velt {
namespace {

using testing::Bytes;

// (<chrono> does not build with the Shift-JIS execution character set.)
constexpr int64_t kNsPerSecond = 1000000000;

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A real clock whose ticks come `speed` times as often as the host's.
class FastTickSource : public platform::TickSource {
 public:
  explicit FastTickSource(int speed) : nsPerTick_(1000000000 / platform::kTicksPerSecond / speed), start_(monotonicNs()) {}
  uint64_t elapsedTicks() override { return static_cast<uint64_t>((monotonicNs() - start_) / nsPerTick_); }
  uint64_t elapsedMicros() override { return static_cast<uint64_t>((monotonicNs() - start_) / 1000); }
  void idleWait(platform::Reactor& reactor, uint64_t ticks) override {
    int64_t now = monotonicNs() - start_;
    int64_t next = (now / nsPerTick_ + static_cast<int64_t>(ticks < 1 ? 1 : ticks)) * nsPerTick_;
    int ms = static_cast<int>((next - now + 999999) / 1000000);
    reactor.poll(ms < 1 ? 1 : ms);
  }

 private:
  int64_t nsPerTick_;
  int64_t start_;
};

// The line as a socket: the reactor's handler moves what arrives into a
// queue, as the serial interrupt fills the receive ring.
class SocketLine : public TransferLine {
 public:
  SocketLine(platform::Reactor& reactor, int fd) : reactor_(reactor), fd_(fd) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    reactor_.add(fd_, POLLIN, [this](short) { drain(); });
  }
  ~SocketLine() override {
    if (!eof_) reactor_.remove(fd_);
  }
  int pollByte() override {
    if (input_.empty()) drain();
    if (input_.empty()) return -1;
    int b = input_.front();
    input_.pop_front();
    return b;
  }
  void sendRaw(const uint8_t* bytes, size_t count) override {
    size_t done = 0;
    while (done < count && !eof_) {
      // MSG_NOSIGNAL: a peer that has exited must not kill the test.
      ssize_t n = ::send(fd_, bytes + done, count - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        yield();  // the other side has not read yet
      }
    }
  }
  bool lineLost() override {
    if (input_.empty()) drain();
    return eof_ && input_.empty();
  }
  void showLine(const char*) override {}

 private:
  void drain() {
    if (eof_) return;
    uint8_t buffer[4096];
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        input_.insert(input_.end(), buffer, buffer + n);
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        eof_ = true;
        reactor_.remove(fd_);
      }
      return;
    }
  }

  platform::Reactor& reactor_;
  int fd_;
  std::deque<uint8_t> input_;
  bool eof_ = false;
};

struct LrzszFixture : ::testing::Test {
  testing::TempDir dir;
  pid_t child = -1;
  int hostFd = -1;
  int exitStatus = -1;

  void SetUp() override {
    VELT_NEED_LRZSZ();
  }
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (hostFd >= 0) close(hostFd);
  }

  // Starts the program in the test directory with the socket as its
  // standard input and output.
  void start(std::vector<std::string> argv) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(dir.prefix().c_str()) != 0) _exit(120);
      dup2(sv[1], 0);
      dup2(sv[1], 1);
      int err = open("peer.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(121);
    }
    close(sv[1]);
    hostFd = sv[0];
  }

  // Waits (at most a few seconds) for the program to end; its exit status.
  int finish() {
    int64_t deadline = monotonicNs() + 5 * kNsPerSecond;
    int status = 0;
    while (monotonicNs() < deadline) {
      pid_t r = waitpid(child, &status, WNOHANG);
      if (r == child) {
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

  // Runs the engine on a real-time kernel whose ticks come `speed` times as
  // fast as the host's; false when it did not return in time.
  bool runEngine(const std::function<void(TransferLine&)>& engine, int speed = 4, int seconds = 8) {
    FastTickSource ticks(speed);
    platform::Reactor reactor;
    bool done = false;
    {
      SocketLine line(reactor, hostFd);
      TaskKernel kernel(ticks, reactor);
      kernel.createTask([&] {
        engine(line);
        done = true;
      });
      kernel.startKernel();
      int64_t deadline = monotonicNs() + seconds * kNsPerSecond;
      while (!done && monotonicNs() < deadline) pollWait(1);
      kernel.stopKernel();
    }
    return done;
  }

  std::string log() {
    std::string text;
    dos::readWholeFile(dir.file("peer.log"), text);
    return text;
  }
};

Bytes content(size_t n) { return testing::patternBytes(n, 3); }

TEST_F(LrzszFixture, XmodemUploadFromSx) {
  Bytes data = content(3000);
  testing::writeFile(dir.file("src.bin"), data);
  start({"/usr/bin/sx", "-q", "src.bin"});
  int result = 99;
  ASSERT_TRUE(runEngine([&](TransferLine& line) {
    int fd = dos::create(dir.file("UP.BIN"));
    result = receiveXmodem(line, fd);
    dos::close(fd);
  })) << log();
  EXPECT_EQ(result, kTransferDone) << log();
  EXPECT_EQ(finish(), 0) << log();
  Bytes stored = testing::readFile(dir.file("UP.BIN"));
  ASSERT_EQ(stored.size(), 24u * 128);
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 3000), data);
}

struct YUploadCase {
  const char* name;
  uint8_t start;
  bool longBlocks;
};

void PrintTo(const YUploadCase& c, std::ostream* os) { *os << c.name; }

class LrzszYmodemUpload : public LrzszFixture, public ::testing::WithParamInterface<YUploadCase> {};

TEST_P(LrzszYmodemUpload, FromSbWithItsBatchEnd) {
  const YUploadCase& c = GetParam();
  Bytes data = content(5000);
  testing::writeFile(dir.file("Src.Bin"), data);
  utimbuf times{};
  times.actime = times.modtime = 800000000;
  utime(dir.file("Src.Bin").c_str(), &times);
  std::vector<std::string> argv = {"/usr/bin/sb", "-q"};
  if (c.longBlocks) argv.push_back("-k");
  argv.push_back("Src.Bin");
  start(argv);
  TransferFileInfo info;
  int header = 99, result = 99;
  ASSERT_TRUE(runEngine([&](TransferLine& line) {
    header = receiveYmodemHeader(line, info, c.start);
    if (header != kTransferDone) return;
    int fd = dos::create(dir.file("UP.BIN"));
    result = receiveYmodemData(line, fd, c.start);
    dos::close(fd);
  })) << log();
  ASSERT_EQ(header, kTransferDone) << log();
  EXPECT_EQ(result, kTransferDone) << log();
  // sb ends its batch with the empty header and exits cleanly only when it
  // was taken.
  EXPECT_EQ(finish(), 0) << log();
  EXPECT_STREQ(info.fileName, "Src.Bin");
  EXPECT_EQ(info.fileLength, 5000u);
  EXPECT_EQ(info.fileTime, 800000000u);
  Bytes stored = testing::readFile(dir.file("UP.BIN"));
  ASSERT_GE(stored.size(), 5000u);
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 5000), data);
}

INSTANTIATE_TEST_SUITE_P(Variants, LrzszYmodemUpload,
                         ::testing::Values(YUploadCase{"Ymodem", 'C', false}, YUploadCase{"Ymodem1k", 'C', true},
                                           YUploadCase{"YmodemG", 'G', true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LrzszFixture, XmodemDownloadToRx) {
  Bytes data = content(1000);
  testing::writeFile(dir.file("DL.BIN"), data);
  start({"/usr/bin/rx", "-q", "got.bin"});
  int result = 99;
  ASSERT_TRUE(runEngine([&](TransferLine& line) {
    int fd = dos::open(dir.file("DL.BIN"), dos::OpenMode::ReadOnly);
    TransferFileInfo info;
    std::strcpy(info.fileName, "DL.BIN");
    info.fileLength = 1000;
    result = sendXmodem(line, fd, info);
    dos::close(fd);
  })) << log();
  EXPECT_EQ(result, kTransferDone) << log();
  EXPECT_EQ(finish(), 0) << log();
  Bytes got = testing::readFile(dir.file("got.bin"));
  // rx keeps whole blocks or drops the trailing fill; either way the data
  // leads and only fill bytes follow.
  ASSERT_GE(got.size(), 1000u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 1000), data);
  for (size_t i = 1000; i < got.size(); ++i) EXPECT_EQ(got[i], 0x1A) << i;
}

TEST_F(LrzszFixture, YmodemDownloadToRbEndsItsBatch) {
  Bytes data = content(2500);
  testing::writeFile(dir.file("DL.BIN"), data);
  start({"/usr/bin/rb", "-q"});
  int result = 99;
  // rb takes about two seconds after the EOT to ask for the next header, so
  // this one runs on the host's own tick: the sender's three-second wait
  // for that request is what is tested.
  ASSERT_TRUE(runEngine(
      [&](TransferLine& line) {
        int fd = dos::open(dir.file("DL.BIN"), dos::OpenMode::ReadOnly);
        TransferFileInfo info;
        std::strcpy(info.fileName, "SENT.BIN");
        info.fileLength = 2500;
        info.fileTime = 900000000;
        result = sendYmodem(line, fd, info);
        dos::close(fd);
      },
      1))
      << log();
  EXPECT_EQ(result, kTransferDone) << log();
  // rb exits cleanly only once the empty header has closed the batch.
  EXPECT_EQ(finish(), 0) << log();
  // Some builds of rb lower-case an all-capital name. The header's length is
  // kept exactly: no fill bytes.
  std::string name = testing::fileExists(dir.file("sent.bin")) ? "sent.bin" : "SENT.BIN";
  EXPECT_EQ(testing::readFile(dir.file(name)), data);
  struct stat st{};
  ASSERT_EQ(stat(dir.file(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 900000000);
}

}  // namespace
}  // namespace velt
