// bench_call: how quickly a call gets going on the demo board, and what
// three callers sitting at a menu cost. Starts its own host on a fresh demo
// board with free loopback ports, then prints:
//   - connect -> ID prompt, median of 20 calls on a waiting line (the
//     modem's ring and answer, the line task's 25-tick polls of the modem and
//     the call's 60-tick wait after "Connect." are part of it by design);
//   - last password byte -> first menu prompt, median of 20 calls;
//   - host CPU over 10 s with three callers at a menu prompt.
// Usage: bench_call HOST_BINARY MKDEMO_BINARY
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using bench::Line;

double now() { return static_cast<double>(bench::nowUs()) / 1e6; }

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
    ports[i] = bench::freePort();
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
    int fd = bench::connectLoopback(ports[0], 4000);
    Line line(fd);
    if (fd < 0 || !line.expect(idPrompt, 20000)) {
      std::fprintf(stderr, "call %d: no ID prompt\n", call);
      break;
    }
    toId.push_back(now() - start);
    line.send("TARO\r");
    line.expect(passPrompt, 20000);
    line.send("taro\r");
    double sent = now();
    if (!line.expect(menuPrompt, 20000)) break;
    toMenu.push_back(now() - sent);
    line.send("BYE\r");
    line.expect("\x01never", 8000);  // until the host hangs up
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
    fds[i] = bench::connectLoopback(ports[i], 4000);
    Line line(fds[i]);
    line.expect(idPrompt, 20000);
    line.send(std::string(ids[i][0]) + "\r");
    line.expect(passPrompt, 20000);
    line.send(std::string(ids[i][1]) + "\r");
    line.expect(menuPrompt, 20000);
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
