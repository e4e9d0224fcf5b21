#include "tests/integration/ssh_client.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "tests/integration/host_process.h"

namespace velt::itest {
std::vector<std::string> sshCommand(int port, const std::string& knownHosts) {
  std::vector<std::string> argv = {"/usr/bin/ssh", "-F", "/dev/null", "-e", "none", "-a", "-x", "-tt",
                                   "-p", std::to_string(port), "-o", "BatchMode=no", "-o", "LogLevel=ERROR",
                                   "-o", "ConnectTimeout=10", "-o", "NumberOfPasswordPrompts=0"};
  if (knownHosts.empty()) {
    argv.insert(argv.end(), {"-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null"});
  } else {
    argv.insert(argv.end(), {"-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + knownHosts});
  }
  return argv;
}

namespace {

// Starts a child with a socket of the parent's as its standard input and
// output; the parent's end goes to fd. The child's pid, -1 when it failed.
pid_t forkPiped(int& fd) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    return 0;
  }
  close(pair[1]);
  fd = pid < 0 ? -1 : pair[0];
  if (pid < 0) close(pair[0]);
  return pid;
}

}  // namespace

SshClient::SshClient(int port, const std::string& knownHosts, const std::vector<std::string>& extra,
                     const std::vector<std::string>& command, bool piped) {
  std::vector<std::string> argv = sshCommand(port, knownHosts);
  if (piped) std::replace(argv.begin(), argv.end(), std::string("-tt"), std::string("-T"));
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back("caller@127.0.0.1");
  argv.insert(argv.end(), command.begin(), command.end());
  char path[] = "/tmp/velt-ssh-err-XXXXXX";
  int err = mkstemp(path);
  if (err < 0) return;
  errPath_ = path;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_ = piped ? forkPiped(master_) : forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    dup2(err, 2);
    setenv("LANG", "C", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(err);
  if (pid_ < 0) master_ = -1;
}

SshClient::~SshClient() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (!errPath_.empty()) unlink(errPath_.c_str());
}

bool SshClient::readSome(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buf[65536];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) {
    // The terminal's other side has closed: ssh has ended.
    close(master_);
    master_ = -1;
    return false;
  }
  got_.append(buf, static_cast<size_t>(n));
  return true;
}

bool SshClient::expect(const std::string& text, int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  for (;;) {
    size_t at = got_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    int64_t left = end - nowMs();
    if (left <= 0 || !readSome(static_cast<int>(left < 50 ? left : 50))) {
      if (got_.find(text, mark_) != std::string::npos) continue;
      return false;
    }
  }
}

void SshClient::send(const std::string& bytes) {
  size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void SshClient::closeInput() {
  if (master_ >= 0) shutdown(master_, SHUT_WR);
}

size_t SshClient::sendWithin(const std::string& bytes, int timeoutMs) {
  if (master_ < 0) return 0;
  // A blocking write to a terminal waits until all of it has gone.
  int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  int64_t end = nowMs() + timeoutMs;
  size_t done = 0;
  while (done < bytes.size()) {
    pollfd p{master_, POLLOUT, 0};
    int64_t left = end - nowMs();
    if (left <= 0 || poll(&p, 1, static_cast<int>(left < 50 ? left : 50)) < 0) break;
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  fcntl(master_, F_SETFL, flags);
  return done;
}

int SshClient::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  if (status_ >= 0) return status_;
  int64_t end = nowMs() + timeoutMs;
  int status = 0;
  while (nowMs() < end) {
    // Keep the terminal drained, or ssh may block writing to it.
    readSome(20);
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
  }
  return -1;
}

namespace {

// The state letter and the CPU time (utime + stime) of a process from its
// /proc stat line; false when it cannot be read.
bool processActivity(int pid, char& state, long long& cpu) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  size_t name = line.rfind(')');  // the command name may hold spaces
  if (name == std::string::npos) return false;
  std::istringstream fields(line.substr(name + 2));
  std::string skip;
  long long user = 0, system = 0;
  fields >> state;
  for (int i = 0; i < 10; ++i) fields >> skip;  // ppid .. cmajflt
  fields >> user >> system;
  cpu = user + system;
  return static_cast<bool>(fields);
}

}  // namespace

bool SshClient::settled(int timeoutMs) {
  constexpr int kQuietLooks = 5;  // 100 ms apart
  int quiet = 0;
  long long lastCpu = -1;
  for (int64_t end = nowMs() + timeoutMs; quiet < kQuietLooks;) {
    char state = '?';
    long long cpu = 0;
    if (pid_ <= 0 || status_ >= 0 || !processActivity(pid_, state, cpu) || nowMs() >= end) return false;
    // A runnable ssh that gets no CPU time shows 'R': it is not waiting.
    quiet = state == 'S' && cpu == lastCpu ? quiet + 1 : 0;
    lastCpu = cpu;
    usleep(100000);
  }
  return true;
}

void SshClient::freeze(bool on) {
  if (pid_ > 0 && status_ < 0) kill(pid_, on ? SIGSTOP : SIGCONT);
}

std::string SshClient::errors() const { return errPath_.empty() ? std::string() : readFile(errPath_); }

}  // namespace velt::itest
