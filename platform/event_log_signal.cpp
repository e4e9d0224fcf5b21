/*
 * Turns SIGUSR1 into a readable descriptor, so that onReopen runs from the reactor instead of
 * inside a signal handler.
 */
#include "platform/event_log_signal.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/reactor.h"

namespace velt::platform {

bool installLogReopenSignal(Reactor& reactor, std::function<void()> onReopen) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  // Blocking comes first: an unblocked SIGUSR1 would take its default action and end the process.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return false;
  reactor.add(fd, POLLIN, [fd, onReopen = std::move(onReopen)](short) {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) onReopen();
  });
  return true;
}

}  // namespace velt::platform
