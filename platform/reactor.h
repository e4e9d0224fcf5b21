// The host's only blocking point: waits for file-descriptor events (sockets,
// ptys, serial devices, the console's standard input) or a time-out, and
// dispatches them to the handlers that registered them. It plays the part of
// the hardware interrupts: handlers move bytes between the devices and the
// driver's rings, and nothing else blocks the process.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace velt::platform {

// The monotonic clock in nanoseconds: the clock of pollUntil's deadlines.
int64_t monotonicNs();
// The same clock in milliseconds, and what is left of it until deadlineMs
// as a poll() time-out (0 once it has passed).
inline int64_t monotonicMs() { return monotonicNs() / 1000000; }
inline int remainingMs(int64_t deadlineMs) {
  int64_t left = deadlineMs - monotonicMs();
  return left < 0 ? 0 : static_cast<int>(left < (1 << 30) ? left : (1 << 30));
}

class Reactor {
 public:
  Reactor();
  ~Reactor();
  Reactor(const Reactor&) = delete;
  Reactor& operator=(const Reactor&) = delete;

  // Called with the poll revents of the descriptor.
  using Handler = std::function<void(short revents)>;
  // Called after every wait; returns true when it did something that may
  // have made a task runnable (so that the kernel does not go back to sleep).
  using Service = std::function<bool()>;

  // Registers fd for the given poll events. A descriptor is registered once;
  // registering it again replaces its events and handler.
  void add(int fd, short events, Handler handler);
  void setEvents(int fd, short events);
  void remove(int fd);
  // A quick service also runs whenever a task stops to wait
  // (runQuickServices): it may do no more than move bytes already at hand
  // (a backend's staged input to the driver, queued output to a
  // descriptor that takes it), so that it costs no system call when there
  // is nothing to move.
  int addService(Service service, bool quick = false);
  void removeService(int id);

  // Waits up to timeoutMs (0 = just look) for events, dispatches them, then
  // runs the services. Returns true when any handler ran or a service
  // reported work. Handlers may add and remove descriptors.
  bool poll(int timeoutMs);

  // poll() whose wait ends at deadlineNs on the monotonic clock (nanoseconds,
  // as clock_gettime(CLOCK_MONOTONIC) counts them). The deadline is kept in a
  // timer descriptor that is set again only when the deadline changes, so
  // that the many short waits of a busy line (one per block of a transfer,
  // all ending at the same tick) cost the kernel no timer of their own.
  bool pollUntil(int64_t deadlineNs);

  // Looks at the descriptors without waiting and dispatches what is ready;
  // the services run only when a handler did (so what other backends have
  // queued is not pushed out early). Returns true when a handler ran or a
  // service then reported work.
  bool look();

  // Runs the quick services only, without looking at the descriptors.
  // Returns true when one reported work.
  bool runQuickServices();

  // Marks that something happened outside the descriptors (for instance a
  // task queued output): the next poll() reports work without waiting.
  void notify() { pending_ = true; }

 private:
  // One wait for the registered descriptors; true when a handler ran.
  bool dispatch(int timeoutMs);
  // Runs the services around one wait, as poll() does.
  bool pollWith(int timeoutMs, int64_t deadlineNs);
  // Sets the timer descriptor to deadlineNs unless it already is; false
  // when there is no timer descriptor.
  bool armTimer(int64_t deadlineNs);

  struct Entry {
    int fd;
    short events;
    Handler handler;
    bool watched;  // in the epoll set; otherwise (a regular file) looked at with poll()
  };
  Entry* find(int fd);
  std::vector<Entry> entries_;
  // The kernel keeps the set of descriptors: a wait costs the same however
  // many lines are open, and it does not look at each one again.
  int epoll_ = -1;
  int timer_ = -1;              // the deadline of pollUntil, in the epoll set
  int64_t timerDeadline_ = -1;  // what timer_ is set to
  struct ServiceEntry {
    int id;
    bool quick;
    Service service;
  };
  bool runServices();

  std::vector<ServiceEntry> services_;
  std::vector<pollfd> ready_;  // the descriptors one wait found ready
  int nextServiceId_ = 1;
  bool pending_ = false;
};

}  // namespace velt::platform
