#include "tests/integration/host_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velt::itest {

// <chrono> is avoided throughout: its literal suffixes do not survive the
// Shift-JIS execution character set.
int64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string hostEnvImage(const std::string& dataPath, uint16_t maxLines) {
  std::string img(512, '\0');
  img.replace(200, dataPath.size(), dataPath);
  img[460] = 7;
  img[494] = static_cast<char>(1000 & 0xFF);
  img[495] = static_cast<char>(1000 >> 8);
  img[496] = 120;
  img[500] = static_cast<char>(maxLines & 0xFF);
  img[501] = static_cast<char>(maxLines >> 8);
  return img;
}

HostProcess::~HostProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (inFd_ >= 0) close(inFd_);
}

bool HostProcess::start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                        bool pipeInput) {
  int out[2];
  int in[2] = {-1, -1};
  if (pipe(out) != 0) return false;
  if (pipeInput && pipe(in) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(127);
    int inFd = pipeInput ? in[0] : open("/dev/null", O_RDONLY);
    dup2(inFd, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    if (pipeInput) close(in[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A console that is not UTF-8 passes the Shift-JIS bytes as they are,
    // which is what the tests compare with.
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  outFd_ = out[0];
  fcntl(outFd_, F_SETFL, O_NONBLOCK);
  if (pipeInput) {
    close(in[0]);
    inFd_ = in[1];
  }
  return true;
}

void HostProcess::sendInput(const std::string& bytes) {
  if (inFd_ >= 0 && write(inFd_, bytes.data(), bytes.size()) < 0) {
  }
}

void HostProcess::closeInput() {
  if (inFd_ >= 0) close(inFd_);
  inFd_ = -1;
}

void HostProcess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

void HostProcess::drain(int timeoutMs) {
  if (outFd_ < 0) return;
  pollfd p{outFd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(outFd_, buf, sizeof buf);
    if (n <= 0) break;
    output_.append(buf, static_cast<size_t>(n));
  }
}

bool HostProcess::waitForOutput(const std::string& needle, int timeoutMs) {
  if (!usableNeedle(needle)) return false;
  int64_t end = nowMs() + timeoutMs;
  while (output_.find(needle) == std::string::npos) {
    int64_t left = end - nowMs();
    if (left <= 0) return false;
    drain(static_cast<int>(left > 50 ? 50 : left));
  }
  return true;
}

int HostProcess::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  int64_t end = nowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      drain(0);
      drain(0);
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (nowMs() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    drain(20);
  }
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velt-itest-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory from " + tmpl);
  path_ = buf.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::string cmd = "rm -rf '" + path_ + "'";
  if (system(cmd.c_str()) != 0) {
  }
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

bool waitForFile(const std::string& path, size_t size, int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  for (;;) {
    struct stat st{};
    if (stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) >= size) return true;
    if (nowMs() >= end) return false;
    usleep(20000);
  }
}

bool usableNeedle(const std::string& needle) {
  if (!needle.empty()) return true;
  ADD_FAILURE() << "a wait for the empty text matches at once: name the text to wait for";
  return false;
}

std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

int connectLoopback(int port, int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  for (;;) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    if (nowMs() >= end) return -1;
    usleep(20000);
  }
}

namespace {

// Inodes of the sockets a process has open, from its /proc fd links.
std::vector<std::string> socketInodes(int pid) {
  std::vector<std::string> inodes;
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  for (const std::string& name : listDir(dir)) {
    char target[256];
    ssize_t n = readlink((dir + "/" + name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string link(target, static_cast<size_t>(n));
    if (link.rfind("socket:[", 0) == 0) inodes.push_back(link.substr(8, link.size() - 9));
  }
  return inodes;
}

// Inodes of the sockets listening on `port` in one /proc/net/tcp table.
std::vector<std::string> listeningInodes(const char* table, int port) {
  std::vector<std::string> inodes;
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retrans, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retrans >> uid >> timeout >> inode;
    size_t colon = local.rfind(':');
    if (colon == std::string::npos || state != "0A") continue;
    if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) inodes.push_back(inode);
  }
  return inodes;
}

}  // namespace

bool listensOn(int pid, int port) {
  std::vector<std::string> mine = socketInodes(pid);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    for (const std::string& inode : listeningInodes(table, port)) {
      for (const std::string& m : mine) {
        if (m == inode) return true;
      }
    }
  }
  return false;
}

bool readUntil(int fd, std::string& got, const std::string& needle, int timeoutMs) {
  if (!usableNeedle(needle)) return false;
  int64_t end = nowMs() + timeoutMs;
  while (got.find(needle) == std::string::npos) {
    int64_t left = end - nowMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got.find(needle) != std::string::npos;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// The port stays bound by this process until it ends, so that nobody else
// is handed it meanwhile: another test's freePort(), the kernel's choice of
// a source port for some connect(), or of a port for a bind to port 0 would
// otherwise take it between the pick and the host's bind (which fails
// then), or after a host stopped and before it starts again on the same
// lines. The socket never listens: a connect to the port is refused, and it
// can never connect to itself. It is bound without SO_REUSEADDR, so no
// second reservation can share it, and takes the option once bound, so the
// host (which sets it too) can bind and listen beside it.
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ADD_FAILURE() << "no free loopback port: " << std::strerror(errno);
    if (fd >= 0) close(fd);
    return 0;
  }
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  return ntohs(a.sin_port);  // fd is left open on purpose: it holds the port
}

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace velt::itest
