// bench_call: how quickly a call gets going on the demo board, and what
// three callers sitting at a menu cost. Starts its own host on a fresh demo
// board with free loopback ports, then prints:
//   - connect -> ID prompt, median of 20 calls on a waiting line (the
//     modem's ring and answer, the line task's 25-tick polls of the modem and
//     the call's 60-tick wait after "Connect." are part of it by design);
//   - last password byte -> first menu prompt, median of 20 calls;
//   - host CPU over 10 s with three callers at a menu prompt.
// Usage: bench_call HOST_BINARY MKDEMO_BINARY
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

int connectTo(int port) {
  for (int i = 0; i < 200; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    usleep(20000);
  }
  return -1;
}

// Reads until `needle` has arrived (searching only new text); false on time-out.
bool waitFor(int fd, std::string& got, size_t& mark, const std::string& needle, double seconds = 20) {
  double end = now() + seconds;
  for (;;) {
    size_t at = got.find(needle, mark);
    if (at != std::string::npos) {
      mark = at + needle.size();
      return true;
    }
    double left = end - now();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
}

void sendText(int fd, const std::string& s) {
  if (write(fd, s.data(), s.size()) < 0) {
  }
}

double cpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  f >> ns;
  return ns / 1e9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_call HOST_BINARY MKDEMO_BINARY\n");
    return 2;
  }
  char tmpl[] = "/tmp/velt-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  if (std::system((std::string(argv[2]) + " " + dir + " >/dev/null").c_str()) != 0) return 1;
  int ports[3];
  std::ostringstream lines;
  for (int i = 0; i < 3; ++i) {
    ports[i] = freePort();
    lines << i + 1 << " tcp 127.0.0.1:" << ports[i] << " utf8\n";
  }
  std::ofstream(dir + "/LINES.CFG") << lines.str();

  pid_t host = fork();
  if (host == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(argv[1], argv[1], "VELT.CFG", static_cast<char*>(nullptr));
    _exit(127);
  }
  sleep(2);

  // The prompts arrive in UTF-8 on these lines.
  const std::string idPrompt = "User_ID :";
  const std::string passPrompt = "PassWord:";
  const std::string menuPrompt = "Command?";
  std::vector<double> toId, toMenu;
  for (int call = 0; call < 20; ++call) {
    double start = now();
    int fd = connectTo(ports[0]);
    std::string got;
    size_t mark = 0;
    if (fd < 0 || !waitFor(fd, got, mark, idPrompt)) {
      std::fprintf(stderr, "call %d: no ID prompt\n", call);
      break;
    }
    toId.push_back(now() - start);
    sendText(fd, "TARO\r");
    waitFor(fd, got, mark, passPrompt);
    sendText(fd, "taro\r");
    double sent = now();
    if (!waitFor(fd, got, mark, menuPrompt)) break;
    toMenu.push_back(now() - sent);
    sendText(fd, "BYE\r");
    waitFor(fd, got, mark, "\x01never", 8);  // until the host hangs up
    close(fd);
    // Let the line hang up, re-initialise its modem and wait again, so each
    // call meets a line that is ready.
    sleep(5);
  }
  std::printf("connect -> ID prompt:             median %.3f s over %zu calls\n", median(toId), toId.size());
  std::printf("last password byte -> menu prompt: median %.3f s over %zu calls\n", median(toMenu), toMenu.size());

  int fds[3];
  const char* ids[3][2] = {{"TARO", "taro"}, {"HANAKO", "hanako"}, {"SYSOP", "sysop"}};
  for (int i = 0; i < 3; ++i) {
    fds[i] = connectTo(ports[i]);
    std::string got;
    size_t mark = 0;
    waitFor(fds[i], got, mark, idPrompt);
    sendText(fds[i], std::string(ids[i][0]) + "\r");
    waitFor(fds[i], got, mark, passPrompt);
    sendText(fds[i], std::string(ids[i][1]) + "\r");
    waitFor(fds[i], got, mark, menuPrompt);
  }
  double before = cpuSeconds(host);
  sleep(10);
  double after = cpuSeconds(host);
  std::printf("three callers at a menu prompt:    cpu %.3f %% of one core over 10 s\n", (after - before) / 10 * 100);
  for (int fd : fds) close(fd);
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
