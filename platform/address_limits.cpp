/*
 * Reads the limits file and keeps, per caller address, the counts that decide whether a new
 * connection is let in. admit counts an admitted connection as open until released is called for
 * it, and failedLogin can set a ban that a later admit sees. These share the entries of
 * addresses_, which forgetIdle thins out at the start of admit. Refusals and busy lines are
 * counted apart, and service has to be called regularly for their pending reports.
 */
#include "platform/address_limits.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velt::platform {
namespace {

constexpr uint64_t kAttemptWindowMs = 60000;
constexpr uint64_t kCountScanMs = 1000;  // how often the refusal counts are looked at

bool parseCount(const std::string& text, int& out) {
  // Six digits at most keep atoi from overflowing: 999999 is the largest value, and a sign or any
  // other character fails.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::atoi(text.c_str());
  return true;
}

}  // namespace

namespace {

// Applies one setting; false when it is not a valid one.
bool applySetting(const std::vector<std::string>& w, LimitsConfig& config) {
  AddressLimitSettings& a = config.address;
  int n = 0;
  if (w.size() == 2 && parseCount(w[1], n)) {
    int* field = w[0] == "attempts-per-minute"       ? &a.attemptsPerMinute
                 : w[0] == "connections-per-address" ? &a.connectionsPerAddress
                 : w[0] == "failed-logins"           ? &a.failedLogins
                 : w[0] == "failed-login-window"     ? &a.failedLoginWindowSeconds
                 : w[0] == "ban-seconds"             ? &a.banSeconds
                                                     : nullptr;
    if (field != nullptr) *field = n;
    return field != nullptr;
  }
  int channel = 0;
  bool login = w.size() == 4 && w[3] == "login";
  // idle is indexed by the channel number itself, so the range is checked before the write.
  // "idle-timeout 1 600 login" sets idle[1] to {600, true}.
  if (w[0] == "idle-timeout" && (w.size() == 3 || login) && parseCount(w[1], channel) && parseCount(w[2], n) &&
      channel >= 1 && channel <= kMaxLineChannels) {
    config.idle[channel] = IdleTimeout{n, login};
    return true;
  }
  return false;
}

}  // namespace

LimitsConfig parseLimitsConfig(std::string_view text, std::vector<std::string>& errors) {
  LimitsConfig config;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    // A bad line is reported and skipped while the others still apply. The number counts blank and
    // comment lines too, so it is the line's place in the file.
    if (!applySetting(w, config)) errors.push_back("LIMITS.CFG " + std::to_string(number) + " 行目が正しくありません.");
  }
  return config;
}

LimitsConfig loadLimitsConfig(const std::string& envFilePath, std::vector<std::string>& errors) {
  size_t slash = envFilePath.rfind('/');
  // Keeping the slash puts the file beside the environment file: "cfg/A" gives "cfg/LIMITS.CFG",
  // and a bare name the current directory.
  std::string path = (slash == std::string::npos ? std::string() : envFilePath.substr(0, slash + 1)) + "LIMITS.CFG";
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return parseLimitsConfig(text.str(), errors);
}

Admission AddressLimits::admit(const std::string& address) {
  uint64_t now = clock_.nowMs();
  // Has to run before the entry is looked up: a new entry has nothing open and no attempts yet,
  // and would be dropped while still referred to below.
  forgetIdle();
  PerAddress& a = addresses_[address];
  while (!a.attemptsMs.empty() && now - a.attemptsMs.front() >= kAttemptWindowMs) a.attemptsMs.pop_front();
  // Recorded before the verdict, so refused attempts count too: with a limit of 3 the fourth call
  // within 60 seconds is refused, and a caller who keeps up that rate stays refused.
  a.attemptsMs.push_back(now);
  Admission verdict = Admission::Admitted;
  if (banned(a, now)) {
    verdict = Admission::Banned;
  } else if (settings_.attemptsPerMinute > 0 && static_cast<int>(a.attemptsMs.size()) > settings_.attemptsPerMinute) {
    verdict = Admission::TooManyAttempts;
  } else if (settings_.connectionsPerAddress > 0 && a.open >= settings_.connectionsPerAddress) {
    verdict = Admission::TooManyConnections;
  }
  if (verdict == Admission::Admitted) {
    ++a.open;
    return verdict;
  }
  if (onRefused) onRefused(address, verdict);
  refusals_.refused(address, verdict, now,
                    [this](const std::string& at, Admission why, int count) { reportRefusal(at, why, count); });
  return verdict;
}

void AddressLimits::released(const std::string& address) {
  auto it = addresses_.find(address);
  // Call this for admitted connections only, since refused ones never raised open. The test keeps
  // a surplus call from taking the count below zero.
  if (it != addresses_.end() && it->second.open > 0) --it->second.open;
}

void AddressLimits::failedLogin(const std::string& address) {
  if (settings_.failedLogins <= 0) return;
  uint64_t now = clock_.nowMs();
  uint64_t window = static_cast<uint64_t>(settings_.failedLoginWindowSeconds) * 1000;
  PerAddress& a = addresses_[address];
  while (!a.failuresMs.empty() && now - a.failuresMs.front() >= window) a.failuresMs.pop_front();
  a.failuresMs.push_back(now);
  if (static_cast<int>(a.failuresMs.size()) < settings_.failedLogins) return;
  // Starts the count afresh, so after the ban it takes the full number of failures again. With 5
  // failures and 900 seconds, the fifth within the window bans until now + 900000 ms.
  a.failuresMs.clear();
  a.bannedUntilMs = now + static_cast<uint64_t>(settings_.banSeconds) * 1000;
}

// Addresses with nothing open, no attempt in the window, no failure to
// remember and no ban are dropped, so that the table stays as small as the
// set of recent callers.
void AddressLimits::forgetIdle() {
  uint64_t now = clock_.nowMs();
  uint64_t failWindow = static_cast<uint64_t>(settings_.failedLoginWindowSeconds) * 1000;
  for (auto it = addresses_.begin(); it != addresses_.end();) {
    const PerAddress& a = it->second;
    // The newest time decides: while it is inside the window the entry still matters, however old
    // the front is.
    bool recent = !a.attemptsMs.empty() && now - a.attemptsMs.back() < kAttemptWindowMs;
    bool failed = !a.failuresMs.empty() && now - a.failuresMs.back() < failWindow;
    if (a.open == 0 && !recent && !failed && !banned(a, now)) {
      it = addresses_.erase(it);
    } else {
      ++it;
    }
  }
}

void AddressLimits::busy(const std::string& address, const std::string& lineAddress) {
  busy_.refused(address, lineAddress, clock_.nowMs(),
                [this](const std::string& at, const std::string& line, int count) { reportBusy(at, line, count); });
}

void AddressLimits::service() {
  if (refusals_.empty() && busy_.empty()) return;  // the usual case: no clock read
  uint64_t now = clock_.nowMs();
  // Pending counts are looked at once a second at most, however often service is called.
  if (now < nextScanMs_) return;
  nextScanMs_ = now + kCountScanMs;
  refusals_.service(now, [this](const std::string& at, Admission why, int count) { reportRefusal(at, why, count); });
  busy_.service(now, [this](const std::string& at, const std::string& line, int count) { reportBusy(at, line, count); });
}

std::string_view refusalText(Admission why) {
  switch (why) {
    case Admission::TooManyAttempts: return "\r\nToo many calls from your address; try again later.\r\n";
    case Admission::TooManyConnections: return "\r\nToo many connections from your address.\r\n";
    case Admission::Banned: return "\r\nToo many failed logins from your address; try again later.\r\n";
    case Admission::Admitted: break;
  }
  return {};
}

}  // namespace velt::platform
