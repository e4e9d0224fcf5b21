// Per-address limits of the network lines, on a virtual clock.
#include "platform/address_limits.h"

#include <gtest/gtest.h>

namespace velt::platform {
namespace {

struct FakeClock : LineClock {
  uint64_t ms = 1000;
  uint64_t nowMs() override { return ms; }
};

TEST(AddressLimitsTest, AttemptsPerMinuteCountsEveryCallInTheLastSixtySeconds) {
  FakeClock clock;
  AddressLimits limits(clock, {2, 0});
  std::vector<std::string> refused;
  limits.onRefused = [&](const std::string& a, Admission) { refused.push_back(a); };
  EXPECT_EQ(limits.admit("10.0.0.1"), Admission::Admitted);
  clock.ms += 30000;
  EXPECT_EQ(limits.admit("10.0.0.1"), Admission::Admitted);
  EXPECT_EQ(limits.admit("10.0.0.1"), Admission::TooManyAttempts);
  EXPECT_EQ(limits.admit("10.0.0.2"), Admission::Admitted);  // another address has its own count
  clock.ms += 30000;  // the first call is a minute old now
  EXPECT_EQ(limits.admit("10.0.0.1"), Admission::TooManyAttempts);  // the refused one still counts
  clock.ms += 60000;
  EXPECT_EQ(limits.admit("10.0.0.1"), Admission::Admitted);
  EXPECT_EQ(refused, (std::vector<std::string>{"10.0.0.1", "10.0.0.1"}));
}

TEST(AddressLimitsTest, ConnectionsPerAddressUntilReleased) {
  FakeClock clock;
  AddressLimits limits(clock, {0, 2});
  EXPECT_EQ(limits.admit("::1"), Admission::Admitted);
  EXPECT_EQ(limits.admit("::1"), Admission::Admitted);
  EXPECT_EQ(limits.admit("::1"), Admission::TooManyConnections);
  limits.released("::1");
  EXPECT_EQ(limits.admit("::1"), Admission::Admitted);
  clock.ms += 600000;  // open connections are never forgotten
  EXPECT_EQ(limits.admit("::1"), Admission::TooManyConnections);
}

TEST(AddressLimitsTest, NothingIsLimitedByDefault) {
  FakeClock clock;
  AddressLimits limits(clock, {});
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(limits.admit("10.0.0.1"), Admission::Admitted);
}

TEST(AddressLimitsTest, FailedLoginsWithinTheWindowBanTheAddressForAWhile) {
  FakeClock clock;
  AddressLimitSettings settings;
  settings.failedLogins = 3;
  settings.failedLoginWindowSeconds = 60;
  settings.banSeconds = 300;
  AddressLimits limits(clock, settings);
  limits.failedLogin("10.0.0.9");
  limits.failedLogin("10.0.0.9");
  clock.ms += 61000;  // the first two have left the window
  limits.failedLogin("10.0.0.9");
  EXPECT_EQ(limits.admit("10.0.0.9"), Admission::Admitted);
  limits.released("10.0.0.9");
  limits.failedLogin("10.0.0.9");
  limits.failedLogin("10.0.0.9");  // three within a minute
  EXPECT_EQ(limits.admit("10.0.0.9"), Admission::Banned);
  EXPECT_EQ(limits.admit("10.0.0.8"), Admission::Admitted);
  clock.ms += 299000;
  EXPECT_EQ(limits.admit("10.0.0.9"), Admission::Banned);
  clock.ms += 1000;
  EXPECT_EQ(limits.admit("10.0.0.9"), Admission::Admitted);
}

TEST(AddressLimitsTest, ConfigLinesAndErrors) {
  std::vector<std::string> errors;
  auto c = parseLimitsConfig("# limits\nattempts-per-minute 5\n\nconnections-per-address 2 # one each\nbogus 3\n"
                             "attempts-per-minute x\nfailed-logins 4\nfailed-login-window 120\nban-seconds 60\n"
                             "idle-timeout 1 300\nidle-timeout 3 90 login\nidle-timeout 0 10\nidle-timeout 2 10 later\n",
                             errors);
  EXPECT_EQ(c.address.attemptsPerMinute, 5);
  EXPECT_EQ(c.address.connectionsPerAddress, 2);
  EXPECT_EQ(c.address.failedLogins, 4);
  EXPECT_EQ(c.address.failedLoginWindowSeconds, 120);
  EXPECT_EQ(c.address.banSeconds, 60);
  EXPECT_EQ(c.idle[1].seconds, 300);
  EXPECT_FALSE(c.idle[1].afterLogin);
  EXPECT_EQ(c.idle[3].seconds, 90);
  EXPECT_TRUE(c.idle[3].afterLogin);
  EXPECT_EQ(c.idle[2].seconds, 0);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find(" 5 "), std::string::npos);
  EXPECT_NE(errors[1].find(" 6 "), std::string::npos);
  EXPECT_NE(errors[2].find(" 12 "), std::string::npos);
  EXPECT_NE(errors[3].find(" 13 "), std::string::npos);
}

// ---- BUSY refusals: reported, but never one line per connection ----

struct BusyReport {
  std::string address, line;
  int count;
  bool operator==(const BusyReport&) const = default;
};

struct RefusalReport {
  std::string address;
  Admission why;
  int count;
  bool operator==(const RefusalReport&) const = default;
};

struct BusyRig {
  FakeClock clock;
  AddressLimits limits;
  std::vector<BusyReport> reports;
  std::vector<RefusalReport> refusals;
  explicit BusyRig(const AddressLimitSettings& settings = {}) : limits(clock, settings) {
    limits.onBusy = [this](const std::string& a, const std::string& l, int n) { reports.push_back({a, l, n}); };
    limits.onRefusalReport = [this](const std::string& a, Admission why, int n) { refusals.push_back({a, why, n}); };
  }
  // Lets ms pass with the lines' services running every 20 ms.
  void pass(uint64_t ms) {
    for (uint64_t end = clock.ms + ms; clock.ms < end; clock.ms += 20) limits.service();
  }
};

TEST(AddressLimitsTest, BusyFloodIsReportedOnceAMinuteWithItsCount) {
  BusyRig rig;
  const std::string line = "0.0.0.0:2323";
  for (int i = 0; i < 500; ++i) {
    rig.limits.busy("10.0.0.9", line);
    rig.pass(20);  // 500 refusals in 10 s
  }
  // The first at once, the rest not yet.
  EXPECT_EQ(rig.reports, (std::vector<BusyReport>{{"10.0.0.9", line, 1}}));
  rig.pass(60000);
  // A minute after the first line: the count of the others.
  EXPECT_EQ(rig.reports, (std::vector<BusyReport>{{"10.0.0.9", line, 1}, {"10.0.0.9", line, 499}}));
  rig.pass(120000);  // quiet: nothing more
  EXPECT_EQ(rig.reports.size(), 2u);
  rig.limits.busy("10.0.0.9", line);  // after a quiet minute, at once again
  EXPECT_EQ(rig.reports.back(), (BusyReport{"10.0.0.9", line, 1}));
}

TEST(AddressLimitsTest, BusyIsCountedPerAddressAndLine) {
  BusyRig rig;
  rig.limits.busy("10.0.0.1", "a:1");
  rig.limits.busy("10.0.0.2", "a:1");
  rig.limits.busy("10.0.0.1", "b:2");
  rig.limits.busy("10.0.0.1", "a:1");
  EXPECT_EQ(rig.reports, (std::vector<BusyReport>{{"10.0.0.1", "a:1", 1}, {"10.0.0.2", "a:1", 1}, {"10.0.0.1", "b:2", 1}}));
  rig.pass(61000);
  EXPECT_EQ(rig.reports.back(), (BusyReport{"10.0.0.1", "a:1", 1}));
  EXPECT_EQ(rig.reports.size(), 4u);
}

// The i-th of many addresses.
std::string manyAddress(int i) { return "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256); }

// Reports of a flood from 5000 addresses: a line for each address the table
// holds and one for all the others; a minute later every refusal is counted.
template <typename Report>
void expectTheTableThenOthers(BusyRig& rig, const std::vector<Report>& reports) {
  EXPECT_LE(reports.size(), 257u);
  EXPECT_EQ(reports.back().address, "others");
  rig.pass(61000);
  int total = 0;
  for (const Report& r : reports) total += r.count;
  EXPECT_EQ(total, 5000);
}

TEST(AddressLimitsTest, BusyFromManyAddressesIsCountedUnderOneNameBeyondTheTable) {
  BusyRig rig;
  for (int i = 0; i < 5000; ++i) rig.limits.busy(manyAddress(i), "a:1");
  expectTheTableThenOthers(rig, rig.reports);
}

// ---- Refusals by the limits: the same, per address and reason ----

TEST(AddressLimitsTest, RefusalFloodIsReportedOnceAMinuteWithItsCount) {
  AddressLimitSettings settings;
  settings.attemptsPerMinute = 5;
  BusyRig rig(settings);
  int refused = 0;
  rig.limits.onRefused = [&](const std::string&, Admission) { ++refused; };
  for (int i = 0; i < 500; ++i) {
    rig.limits.admit("10.0.0.9");
    rig.pass(20);  // 500 calls in 10 s
  }
  EXPECT_EQ(refused, 495);  // the console hears of each
  EXPECT_EQ(rig.refusals, (std::vector<RefusalReport>{{"10.0.0.9", Admission::TooManyAttempts, 1}}));
  rig.pass(60000);
  EXPECT_EQ(rig.refusals, (std::vector<RefusalReport>{{"10.0.0.9", Admission::TooManyAttempts, 1},
                                                      {"10.0.0.9", Admission::TooManyAttempts, 494}}));
  rig.pass(120000);  // quiet, and the attempts have left the window
  EXPECT_EQ(rig.refusals.size(), 2u);
  for (int i = 0; i < 6; ++i) rig.limits.admit("10.0.0.9");
  EXPECT_EQ(rig.refusals.back(), (RefusalReport{"10.0.0.9", Admission::TooManyAttempts, 1}));
  EXPECT_EQ(rig.refusals.size(), 3u);
}

// Another address, or the same address refused for another reason (a ban
// begins), is a first refusal: logged at once.
TEST(AddressLimitsTest, RefusalsAreCountedPerAddressAndReason) {
  AddressLimitSettings settings;
  settings.attemptsPerMinute = 1;
  settings.failedLogins = 1;
  BusyRig rig(settings);
  rig.limits.admit("10.0.0.1");
  rig.limits.admit("10.0.0.1");
  rig.limits.admit("10.0.0.1");
  rig.limits.admit("10.0.0.2");
  rig.limits.admit("10.0.0.2");
  rig.limits.failedLogin("10.0.0.1");
  rig.limits.admit("10.0.0.1");
  EXPECT_EQ(rig.refusals, (std::vector<RefusalReport>{{"10.0.0.1", Admission::TooManyAttempts, 1},
                                                      {"10.0.0.2", Admission::TooManyAttempts, 1},
                                                      {"10.0.0.1", Admission::Banned, 1}}));
  rig.pass(61000);
  EXPECT_EQ(rig.refusals.back(), (RefusalReport{"10.0.0.1", Admission::TooManyAttempts, 1}));
  EXPECT_EQ(rig.refusals.size(), 4u);
}

TEST(AddressLimitsTest, RefusalsFromManyAddressesAreCountedUnderOneNameBeyondTheTable) {
  AddressLimitSettings settings;
  settings.connectionsPerAddress = 1;
  BusyRig rig(settings);
  for (int i = 0; i < 5000; ++i) {
    rig.limits.admit(manyAddress(i));  // held open
    rig.limits.admit(manyAddress(i));  // refused
  }
  expectTheTableThenOthers(rig, rig.refusals);
}

}  // namespace
}  // namespace velt::platform
