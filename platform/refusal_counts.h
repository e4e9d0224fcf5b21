// Counts the callers a listener turns away, so that a flood of them is a
// few log lines instead of one per connection: the first refusal of an
// address for one cause (a reason, the line it called) is passed on at once,
// the ones after it at most once a minute with their number. A minute
// without one makes the next refusal a first again. Beyond 256 addresses (a
// flood from many) every new address is counted under "others", so the
// table stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace velt::platform {

template <class Cause>
class RefusalCounts {
 public:
  static constexpr uint64_t kReportMs = 60000;  // one report per address and cause at most this often
  static constexpr size_t kMaxAddresses = 256;
  static constexpr const char* kOtherAddresses = "others";

  // One refusal of address for cause at now; report(address, cause, count)
  // is called when it is to be logged.
  template <class Report>
  void refused(const std::string& address, const Cause& cause, uint64_t now, const Report& report) {
    Key key{address, cause};
    if (counts_.size() >= kMaxAddresses && counts_.find(key) == counts_.end()) key.first = kOtherAddresses;
    auto [it, first] = counts_.try_emplace(key);
    if (!first) {
      ++it->second.unreported;
      return;
    }
    it->second.reportedMs = now;
    report(key.first, cause, 1);
  }

  // Reports the counts whose minute is over and forgets the quiet ones.
  template <class Report>
  void service(uint64_t now, const Report& report) {
    for (auto it = counts_.begin(); it != counts_.end();) {
      Count& count = it->second;
      if (now - count.reportedMs < kReportMs) {
        ++it;
      } else if (count.unreported == 0) {
        it = counts_.erase(it);
      } else {
        report(it->first.first, it->first.second, count.unreported);
        count.reportedMs = now;
        count.unreported = 0;
        ++it;
      }
    }
  }

  bool empty() const { return counts_.empty(); }

 private:
  struct Count {
    uint64_t reportedMs = 0;
    int unreported = 0;
  };
  using Key = std::pair<std::string, Cause>;  // caller's address, cause
  std::map<Key, Count> counts_;
};

}  // namespace velt::platform
