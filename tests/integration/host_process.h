// Runs a program of the project as a child process for an integration test:
// its own working directory, standard input from a pipe (or /dev/null),
// standard output and error collected, signals and a bounded wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velt::itest {

// Milliseconds on the monotonic clock, for the tests' time limits.
int64_t nowMs();

class HostProcess {
 public:
  HostProcess() = default;
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Starts `program args...` in `workDir`. With `pipeInput` the test can
  // write keys to standard input; otherwise it is /dev/null.
  bool start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
             bool pipeInput = false);
  void sendInput(const std::string& bytes);
  void closeInput();
  void signal(int sig);
  // Reads output until `needle` appears or `timeoutMs` passes.
  bool waitForOutput(const std::string& needle, int timeoutMs);
  // Waits for the exit; returns the exit status, or -1 on time-out (then the
  // process is killed), or 128 + signal when it died of one.
  int wait(int timeoutMs);
  const std::string& output() const { return output_; }
  int pid() const { return pid_; }

 private:
  void drain(int timeoutMs);
  int pid_ = -1;
  int outFd_ = -1;
  int inFd_ = -1;
  std::string output_;
};

// A VELT.CFG image built by hand: the data path at offset 200, maxLines at
// 500, 1000 members and 120 menus.
std::string hostEnvImage(const std::string& dataPath, uint16_t maxLines = 0);

// A fresh temporary directory, removed with its contents on destruction.
// Throws when none can be made, so that no test ever works in "" (which
// would put its files under "/").
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The file's bytes. A file that cannot be read fails the test (and gives
// ""): a missing file must never pass for an empty one.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Waits until the file exists and holds at least `size` bytes; false when
// the time runs out first.
bool waitForFile(const std::string& path, size_t size, int timeoutMs);

// Every wait for text checks its needle with this: an empty one would match
// at once and hide what the test meant to wait for, so it fails the test.
bool usableNeedle(const std::string& needle);
std::vector<std::string> listDir(const std::string& path);

// Connects to 127.0.0.1:port; returns the socket or -1.
int connectLoopback(int port, int timeoutMs = 2000);
// Whether process `pid` holds a TCP socket listening on `port` (IPv4 or
// IPv6). A connect cannot tell: a refused port in the ephemeral range may
// connect to itself, or reach another test's host that was given it.
bool listensOn(int pid, int port);
// Reads from a socket until `needle` appears or the time runs out; appends to `got`.
bool readUntil(int fd, std::string& got, const std::string& needle, int timeoutMs);
// A free loopback TCP port, held for this process until it ends: no other
// process is handed it, whether or not a host listens on it meanwhile.
int freePort();
// What a shell command prints on its standard output.
std::string commandOutput(const std::string& command);

}  // namespace velt::itest
