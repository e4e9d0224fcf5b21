#include "platform/reactor.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace velt::platform {

namespace {

// poll's event bits and epoll's are the same numbers for everything the
// handlers use (in, out, error, hang-up, peer closed).
epoll_event eventFor(int fd, short events) {
  epoll_event e{};
  e.events = static_cast<uint32_t>(static_cast<unsigned short>(events));
  e.data.fd = fd;
  return e;
}

}  // namespace

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Reactor::Reactor() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_ < 0) return;
  // Edge-triggered: a deadline that has passed ends one wait, and is not
  // reported again by the waits before the next deadline is set.
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLET;
  ev.data.fd = timer_;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &ev) != 0) {
    ::close(timer_);
    timer_ = -1;
  }
}

Reactor::~Reactor() {
  if (timer_ >= 0) ::close(timer_);
  if (epoll_ >= 0) ::close(epoll_);
}

Reactor::Entry* Reactor::find(int fd) {
  for (auto& e : entries_)
    if (e.fd == fd) return &e;
  return nullptr;
}

void Reactor::add(int fd, short events, Handler handler) {
  epoll_event ev = eventFor(fd, events);
  if (Entry* e = find(fd)) {
    e->events = events;
    e->handler = std::move(handler);
    // The descriptor may be a new one under the old number.
    if (e->watched && epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) != 0) epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
    return;
  }
  // A regular file cannot be watched; poll() calls it always ready.
  bool watched = epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0 || errno == EEXIST;
  entries_.push_back({fd, events, std::move(handler), watched});
}

void Reactor::setEvents(int fd, short events) {
  Entry* e = find(fd);
  if (e == nullptr || e->events == events) return;
  e->events = events;
  epoll_event ev = eventFor(fd, events);
  if (e->watched) epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev);
}

void Reactor::remove(int fd) {
  Entry* e = find(fd);
  if (e == nullptr) return;
  if (e->watched) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [fd](const Entry& x) { return x.fd == fd; }),
                 entries_.end());
}

int Reactor::addService(Service service, bool quick) {
  services_.push_back({nextServiceId_, quick, std::move(service)});
  return nextServiceId_++;
}

void Reactor::removeService(int id) {
  services_.erase(std::remove_if(services_.begin(), services_.end(), [id](const auto& s) { return s.id == id; }),
                  services_.end());
}

bool Reactor::runServices() {
  bool worked = false;
  for (auto& s : services_)
    if (s.service()) worked = true;
  return worked;
}

bool Reactor::runQuickServices() {
  bool worked = false;
  for (auto& s : services_)
    if (s.quick && s.service()) worked = true;
  return worked;
}

bool Reactor::poll(int timeoutMs) { return pollWith(timeoutMs, -1); }

bool Reactor::pollUntil(int64_t deadlineNs) { return pollWith(-1, deadlineNs); }

bool Reactor::pollWith(int timeoutMs, int64_t deadlineNs) {
  bool worked = pending_;
  pending_ = false;
  // Services may already have work (bytes staged earlier); look before sleeping.
  if (runServices()) worked = true;
  if (worked) {
    timeoutMs = 0;
  } else if (deadlineNs >= 0 && !armTimer(deadlineNs)) {
    // No timer descriptor: the deadline becomes a time-out, rounded up to
    // whole milliseconds.
    int64_t left = deadlineNs - monotonicNs();
    timeoutMs = left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
  }
  if (dispatch(timeoutMs)) worked = true;
  if (runServices()) worked = true;
  return worked;
}

bool Reactor::armTimer(int64_t deadlineNs) {
  if (timer_ < 0) return false;
  if (deadlineNs == timerDeadline_) return true;
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
  when.it_value.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
  // A zero it_value would disarm the timer instead.
  if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  if (timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr) != 0) return false;
  timerDeadline_ = deadlineNs;
  return true;
}

bool Reactor::look() {
  if (!dispatch(0)) return false;
  runServices();
  return true;
}

bool Reactor::dispatch(int timeoutMs) {
  ready_.clear();
  // The descriptors epoll cannot watch, as poll() sees them.
  for (const auto& e : entries_)
    if (!e.watched) ready_.push_back({e.fd, e.events, 0});
  if (!ready_.empty()) {
    ::poll(ready_.data(), ready_.size(), 0);
    ready_.erase(std::remove_if(ready_.begin(), ready_.end(), [](const pollfd& p) { return p.revents == 0; }),
                 ready_.end());
    if (!ready_.empty()) timeoutMs = 0;
  }
  epoll_event got[32];
  int n = epoll_wait(epoll_, got, 32, timeoutMs);
  if (n < 0) n = 0;  // EINTR: a signal; its descriptor is looked at next time
  // The deadline has passed and its one event is taken: a wait for the same
  // deadline again must set the timer again (it then ends at once).
  for (int i = 0; i < n; ++i)
    if (got[i].data.fd == timer_) timerDeadline_ = -1;
  // In the order of registration, as poll() reports them; a handler may
  // change the registrations, so each is looked up again before it runs.
  for (const auto& e : entries_) {
    if (!e.watched) continue;
    for (int i = 0; i < n; ++i)
      if (got[i].data.fd == e.fd) ready_.push_back({e.fd, e.events, static_cast<short>(got[i].events)});
  }
  bool worked = false;
  for (const auto& p : ready_) {
    Entry* e = find(p.fd);
    if (e == nullptr) continue;
    Handler h = e->handler;
    h(p.revents);
    worked = true;
  }
  return worked;
}

}  // namespace velt::platform
