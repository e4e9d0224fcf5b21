// Limits per caller address that every network listener applies before it
// puts a connection through: connection attempts per minute, connections
// open at once, and a ban on an address after repeated failed logins. All
// are off (0) unless LIMITS.CFG beside the environment file turns them on;
// a refused caller hears a short text before its connection ends, and the
// host is told so that the console can note it and the log can say so (a
// flood of refusals as a few lines with their counts). LIMITS.CFG also
// holds the lines' idle time-outs, which the host applies itself.
//
// Every listener calls admit() with the peer's address for each accepted
// socket, released() when an admitted connection ends and failedLogin()
// when its caller fails a login.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/line_backend.h"
#include "platform/refusal_counts.h"

namespace velt::platform {

struct AddressLimitSettings {
  int attemptsPerMinute = 0;      // connection attempts from one address in 60 s; 0 = no limit
  int connectionsPerAddress = 0;  // connections from one address open at once; 0 = no limit
  int failedLogins = 0;           // this many failed logins within the window ban the address; 0 = never
  int failedLoginWindowSeconds = 600;
  int banSeconds = 900;
};

// A line's idle time-out: a caller who sends nothing this long is warned
// and then hung up.
struct IdleTimeout {
  int seconds = 0;          // 0 = none
  bool afterLogin = false;  // also once a member is logged in (else only before)
};

struct LimitsConfig {
  AddressLimitSettings address;
  IdleTimeout idle[kMaxLineChannels + 1];  // by channel
};

// Reads LIMITS.CFG text, one setting a line, '#' starting a comment:
//   attempts-per-minute N        connections-per-address N
//   failed-logins N              failed-login-window SECONDS     ban-seconds SECONDS
//   idle-timeout CHANNEL SECONDS [login]
// A bad line appends a message naming its line number to errors and is
// ignored.
LimitsConfig parseLimitsConfig(std::string_view text, std::vector<std::string>& errors);
// LIMITS.CFG beside the environment file; missing means no limits.
LimitsConfig loadLimitsConfig(const std::string& envFilePath, std::vector<std::string>& errors);

enum class Admission {
  Admitted,
  TooManyAttempts,
  TooManyConnections,
  Banned,
};

class AddressLimits {
 public:
  AddressLimits(LineClock& clock, const AddressLimitSettings& settings) : clock_(clock), settings_(settings) {}

  // A new connection from address (no port). Admitted connections count as
  // open until released().
  Admission admit(const std::string& address);
  void released(const std::string& address);
  // The caller at address failed a login (wrong ID or password).
  void failedLogin(const std::string& address);
  // Told of every refusal (address, reason), for the console.
  std::function<void(const std::string&, Admission)> onRefused;
  // Told of refusals for the log: the first of an address for one reason at
  // once, then at most once a minute per address and reason with the number
  // of refusals since.
  std::function<void(const std::string& address, Admission why, int count)> onRefusalReport;

  // A caller at address heard BUSY on the line listening at lineAddress:
  // the line was taken. Passed on through onBusy at once, then at most once a
  // minute per address and line with the number of refusals since, so that
  // a flood of connections cannot flood the log.
  void busy(const std::string& address, const std::string& lineAddress);
  // Passes on the counts of refusals and BUSY whose minute is over; every
  // line's service calls it.
  void service();
  std::function<void(const std::string& address, const std::string& lineAddress, int count)> onBusy;

 private:
  struct PerAddress {
    std::deque<uint64_t> attemptsMs;
    std::deque<uint64_t> failuresMs;
    uint64_t bannedUntilMs = 0;
    int open = 0;
  };
  bool banned(const PerAddress& a, uint64_t now) const { return now < a.bannedUntilMs; }
  void forgetIdle();

  void reportRefusal(const std::string& address, Admission why, int count) const {
    if (onRefusalReport) onRefusalReport(address, why, count);
  }
  void reportBusy(const std::string& address, const std::string& lineAddress, int count) const {
    if (onBusy) onBusy(address, lineAddress, count);
  }

  LineClock& clock_;
  AddressLimitSettings settings_;
  std::map<std::string, PerAddress> addresses_;
  RefusalCounts<Admission> refusals_;  // by reason
  RefusalCounts<std::string> busy_;    // by the address of the line called
  uint64_t nextScanMs_ = 0;
};

// The text a refused caller gets before the connection closes.
std::string_view refusalText(Admission why);

}  // namespace velt::platform
