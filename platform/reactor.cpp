#include "platform/reactor.h"

#include <algorithm>
#include <cerrno>

namespace velt::platform {

void Reactor::add(int fd, short events, Handler handler) {
  for (auto& e : entries_) {
    if (e.fd == fd) {
      e.events = events;
      e.handler = std::move(handler);
      return;
    }
  }
  entries_.push_back({fd, events, std::move(handler)});
}

void Reactor::setEvents(int fd, short events) {
  for (auto& e : entries_)
    if (e.fd == fd) e.events = events;
}

void Reactor::remove(int fd) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [fd](const Entry& e) { return e.fd == fd; }),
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

bool Reactor::poll(int timeoutMs) {
  bool worked = pending_;
  pending_ = false;
  // Services may already have work (bytes staged earlier); look before sleeping.
  if (runServices()) worked = true;
  if (worked) timeoutMs = 0;
  if (dispatch(timeoutMs)) worked = true;
  if (runServices()) worked = true;
  return worked;
}

bool Reactor::look() {
  if (!dispatch(0)) return false;
  runServices();
  return true;
}

bool Reactor::dispatch(int timeoutMs) {
  bool worked = false;
  scratch_.clear();
  for (const auto& e : entries_) scratch_.push_back({e.fd, e.events, 0});
  int n = ::poll(scratch_.data(), scratch_.size(), timeoutMs);
  if (n < 0 && errno != EINTR) n = 0;
  if (n > 0) {
    // Copy first: a handler may change the registrations.
    ready_.clear();
    for (const auto& p : scratch_)
      if (p.revents) ready_.push_back(p);
    for (const auto& p : ready_) {
      for (auto& e : entries_) {
        if (e.fd == p.fd) {
          Handler h = e.handler;
          h(p.revents);
          worked = true;
          break;
        }
      }
    }
  }
  return worked;
}

}  // namespace velt::platform
