/*
 * Runs a program in a forked child behind a pseudo-terminal and plays its user from the master
 * side. What the program prints is gathered in one buffer by readSome(), which expect() and wait()
 * both call; expect() searches it from a mark that moves past each match. start() has to come
 * first, since the other calls work on the pid and master it sets.
 */
#include "tests/integration/pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "tests/integration/host_process.h"

namespace velt::itest {

PtyProgram::~PtyProgram() {
  // wait() resets pid_ once it has reaped the child, so only a child not yet reaped is killed
  // here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyProgram::start(const std::string& program, const std::string& argument, const std::string& dir) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    // A Shift-JIS locale: the output arrives untranslated, and the terminal
    // is not asked which character set it decodes.
    setenv("LC_ALL", "ja_JP.SJIS", 1);
    setenv("LANG", "ja_JP.SJIS", 1);
    setenv("TERM", "vt100", 1);
    // As from a shell's prompt, whatever the test runner ignores.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    if (argument.empty()) execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    else execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed; wait() then reports 121, or 120 when chdir failed.
    _exit(121);
  }
  return true;
}

void PtyProgram::send(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    // The terminal may take only part of the keys, so the rest goes in further writes; an error
    // drops it silently.
    ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool PtyProgram::expect(const std::string& needle, int timeoutMs) {
  if (!usableNeedle(needle)) return false;
  int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    size_t at = output_.find(needle, consumed_);
    if (at != std::string::npos) {
      // With "Input :" found at 10, the next search starts at 17. A timeout leaves the mark alone,
      // so the same text can still be matched.
      consumed_ = at + needle.size();
      return true;
    }
    int64_t left = deadline - nowMs();
    if (left <= 0 || !readSome(static_cast<int>(left))) return false;
  }
}

void PtyProgram::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

int PtyProgram::wait(int timeoutMs) {
  int64_t deadline = nowMs() + timeoutMs;
  while (nowMs() < deadline) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // An end by signal is told apart by the offset: SIGKILL (9) gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Keeps emptying the terminal, or a program with much left to print would block on it and
    // never exit.
    readSome(20);
  }
  return -1;
}

bool PtyProgram::readSome(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  output_.append(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace velt::itest
