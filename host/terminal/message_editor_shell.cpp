// Running one operator command from the console while the host goes on.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/terminal/message_editor.h"
#include "platform/console.h"
#include "platform/stop_signals.h"
#include "platform/terminal_console.h"

namespace velt {

namespace {

constexpr uint16_t kPollTicks = 2;
// How long a command gets to end after the SIGHUP a stop of the host sends
// it, before it is killed.
constexpr uint16_t kHangUpTicks = 3 * platform::kTicksPerSecond;

std::string interpreterPath() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "/bin/sh";
}

// Waits for the child without blocking the kernel: the other lines keep
// being served while the command runs. A stop of the host does not wait for
// the operator to leave his shell: the command hears SIGHUP, as from a
// terminal that was closed, and is killed if it is still there after a
// few seconds.
void waitForChild(pid_t pid) {
  uint16_t hungUpAt = 0;
  bool hungUp = false;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return;
    if (r < 0 && errno != EINTR) return;
    if ((systemFlags & kSysStop) && !hungUp) {
      kill(pid, SIGHUP);
      hungUp = true;
      hungUpAt = tickCount();
    } else if (hungUp && static_cast<uint16_t>(tickCount() - hungUpAt) >= kHangUpTicks) {
      kill(pid, SIGKILL);
    }
    sleepTicks(kPollTicks);
  }
}

}  // namespace

int runOperatorCommand(const char* commandLine) {
  std::string shell = interpreterPath();
  std::string command = commandLine ? commandLine : "";
  // The child reports a failed exec through this pipe; a successful exec
  // closes it unseen (close-on-exec), so the parent reads nothing.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  auto* terminal = dynamic_cast<platform::TerminalConsole*>(platform::consoleBackend());
  if (terminal) terminal->suspend();
  pid_t pid = fork();
  if (pid == 0) {
    // The host holds the stop signals back for its own descriptor; the
    // command gets them as any program does (Ctrl-C ends what runs in it).
    platform::restoreSignalDefaults();
    execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  bool started = pid > 0;
  if (started) {
    waitForChild(pid);
    int error = 0;
    ssize_t got;
    do {
      got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got > 0) started = false;
  }
  close(report[0]);
  if (terminal) terminal->resume();
  return started ? 0 : -1;
}

}  // namespace velt
