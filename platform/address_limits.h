// Limits per caller address that every network listener applies before it
// puts a connection through: connection attempts per minute and connections
// open at once. All are off (0) unless LIMITS.CFG beside the environment
// file turns them on; a refused caller hears a short text and is closed at
// once, and the host is told so that the console can note it.
//
// Every listener calls admit() with the peer's address for each accepted
// socket and released() when an admitted connection ends.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_backend.h"

namespace velt::platform {

struct AddressLimitSettings {
  int attemptsPerMinute = 0;      // connection attempts from one address in 60 s; 0 = no limit
  int connectionsPerAddress = 0;  // connections from one address open at once; 0 = no limit
};

// Reads LIMITS.CFG text: "attempts-per-minute N" and "connections-per-address N",
// '#' starts a comment. A bad line appends a message naming its line number
// to errors and is ignored.
AddressLimitSettings parseLimitsConfig(std::string_view text, std::vector<std::string>& errors);
// LIMITS.CFG beside the environment file; missing means no limits.
AddressLimitSettings loadLimitsConfig(const std::string& envFilePath, std::vector<std::string>& errors);

enum class Admission {
  Admitted,
  TooManyAttempts,
  TooManyConnections,
};

class AddressLimits {
 public:
  AddressLimits(LineClock& clock, const AddressLimitSettings& settings) : clock_(clock), settings_(settings) {}

  // A new connection from address (no port). Admitted connections count as
  // open until released().
  Admission admit(const std::string& address);
  void released(const std::string& address);
  // Told of every refusal (address, reason), for the console.
  std::function<void(const std::string&, Admission)> onRefused;

 private:
  struct PerAddress {
    std::deque<uint64_t> attemptsMs;
    int open = 0;
  };
  void forgetIdle();

  LineClock& clock_;
  AddressLimitSettings settings_;
  std::map<std::string, PerAddress> addresses_;
};

// The text a refused caller gets before the connection closes.
std::string_view refusalText(Admission why);

}  // namespace velt::platform
