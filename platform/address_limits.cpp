#include "platform/address_limits.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velt::platform {
namespace {

constexpr uint64_t kAttemptWindowMs = 60000;

bool parseCount(const std::string& text, int& out) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::atoi(text.c_str());
  return true;
}

}  // namespace

AddressLimitSettings parseLimitsConfig(std::string_view text, std::vector<std::string>& errors) {
  AddressLimitSettings settings;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key, value, extra;
    if (!(words >> key)) continue;
    int count = 0;
    bool ok = (words >> value) && !(words >> extra) && parseCount(value, count);
    if (ok && key == "attempts-per-minute") {
      settings.attemptsPerMinute = count;
    } else if (ok && key == "connections-per-address") {
      settings.connectionsPerAddress = count;
    } else {
      errors.push_back("LIMITS.CFG " + std::to_string(number) + " 行目が正しくありません.");
    }
  }
  return settings;
}

AddressLimitSettings loadLimitsConfig(const std::string& envFilePath, std::vector<std::string>& errors) {
  size_t slash = envFilePath.rfind('/');
  std::string path = (slash == std::string::npos ? std::string() : envFilePath.substr(0, slash + 1)) + "LIMITS.CFG";
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return parseLimitsConfig(text.str(), errors);
}

Admission AddressLimits::admit(const std::string& address) {
  uint64_t now = clock_.nowMs();
  forgetIdle();
  PerAddress& a = addresses_[address];
  while (!a.attemptsMs.empty() && now - a.attemptsMs.front() >= kAttemptWindowMs) a.attemptsMs.pop_front();
  a.attemptsMs.push_back(now);
  Admission verdict = Admission::Admitted;
  if (settings_.attemptsPerMinute > 0 && static_cast<int>(a.attemptsMs.size()) > settings_.attemptsPerMinute) {
    verdict = Admission::TooManyAttempts;
  } else if (settings_.connectionsPerAddress > 0 && a.open >= settings_.connectionsPerAddress) {
    verdict = Admission::TooManyConnections;
  }
  if (verdict == Admission::Admitted) {
    ++a.open;
  } else if (onRefused) {
    onRefused(address, verdict);
  }
  return verdict;
}

void AddressLimits::released(const std::string& address) {
  auto it = addresses_.find(address);
  if (it != addresses_.end() && it->second.open > 0) --it->second.open;
}

// Addresses with nothing open and no attempt in the window are dropped, so
// that the table stays as small as the set of recent callers.
void AddressLimits::forgetIdle() {
  uint64_t now = clock_.nowMs();
  for (auto it = addresses_.begin(); it != addresses_.end();) {
    const PerAddress& a = it->second;
    bool recent = !a.attemptsMs.empty() && now - a.attemptsMs.back() < kAttemptWindowMs;
    if (a.open == 0 && !recent) {
      it = addresses_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string_view refusalText(Admission why) {
  switch (why) {
    case Admission::TooManyAttempts: return "\r\nToo many calls from your address; try again later.\r\n";
    case Admission::TooManyConnections: return "\r\nToo many connections from your address.\r\n";
    case Admission::Admitted: break;
  }
  return {};
}

}  // namespace velt::platform
