/*
 * Sets up a serial line for tests out of a socat child process and a host configured to use one
 * end of it. SerialDemoBoard writes the demo configuration, turns channel 1 into the serial line,
 * plugs the cable in if asked and then starts the host. greeted() and runOnDevice() work at the
 * caller's end once that is up.
 */
#include "tests/integration/serial_cable.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace velt::itest {

namespace {
constexpr size_t kLineOptionsAt = 420;  // VELT.CFG: the lineOptions word of channel 0

bool linked(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;  // the link and what it names
}
}  // namespace

SocatCable::SocatCable(std::string hostEnd, std::string callerEnd)
    : hostEnd_(std::move(hostEnd)), callerEnd_(std::move(callerEnd)) {}

bool SocatCable::plugIn() {
  // A cable already plugged in is left as it is; pull() clears pid_ so that a new socat can start.
  if (pid_ > 0) return true;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    std::string a = "pty,raw,echo=0,link=" + hostEnd_;
    std::string b = "pty,raw,echo=0,link=" + callerEnd_;
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    execl("/usr/bin/socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // socat makes its links some time after the fork, so both are polled for up to 5 seconds. On a
  // timeout pid_ stays set, and pull() still ends the process.
  for (int64_t end = nowMs() + 5000; nowMs() < end; usleep(20000))
    if (linked(hostEnd_) && linked(callerEnd_)) return true;
  return false;
}

void SocatCable::pull(int sig) {
  if (pid_ <= 0) return;
  kill(pid_, sig);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Each early return leaves ready_ false, which is how a failed step reaches the test.
SerialDemoBoard::SerialDemoBoard(bool direct, const std::string& options, Cable cable)
    : cable_(dir_.file("ttyHost"), dir_.file("ttyCaller")) {
  if (!writeDemoBoard(dir_, "tcp", "sjis", "", ports_)) return;
  writeFile(dir_.file("LINES.CFG"), "1 serial " + cable_.hostEnd() + " " + options + "\n2 tcp 127.0.0.1:" +
                                        std::to_string(ports_[2]) + " sjis\n3 tcp 127.0.0.1:" +
                                        std::to_string(ports_[3]) + " sjis\n");
  std::string cfg = readFile(dir_.file("VELT.CFG"));
  if (cfg.size() != 512) return;
  // Byte 422 of the 512, the third of the option word, is overwritten whole: 1 for a direct line,
  // 0 for a modem.
  cfg[kLineOptionsAt + 2] = direct ? 0x01 : 0x00;
  writeFile(dir_.file("VELT.CFG"), cfg);
  if (cable == Cable::Plugged && !cable_.plugIn()) return;
  ready_ = host_.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir_.path()) && host_.waitForOutput("ch.3", 10000);
}

bool greeted(PtyCaller& caller, int timeoutMs) {
  for (int64_t end = nowMs() + timeoutMs; nowMs() < end;) {
    // Time is checked only before each Return, so the last try can run past timeoutMs.
    caller.send("\r");
    if (caller.expect("User_ID :", 1000)) return true;
  }
  return false;
}

}  // namespace velt::itest

namespace velt::itest {

int runOnDevice(const std::string& device, const std::vector<std::string>& argv, const std::string& dir,
                int timeoutMs) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Opened before chdir, so a relative device path still counts from the caller's directory;
    // O_NOCTTY keeps the device from becoming the controlling terminal.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    int null = ::open("/dev/null", O_WRONLY);
    if (fd < 0 || chdir(dir.c_str()) != 0) _exit(120);
    dup2(fd, 0);
    dup2(fd, 1);
    if (null >= 0) dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path, and the null entry ends the list.
    execv(args[0], args.data());
    _exit(121);
  }
  for (int64_t end = nowMs() + timeoutMs; nowMs() < end; usleep(20000)) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Out of time: the child is killed and reaped, so it no longer holds the device when -1 is
  // returned.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

}  // namespace velt::itest
