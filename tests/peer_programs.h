// Real peer programs some tests run against the host (lrzsz, a telnet
// client, ...). On a developer's machine a missing peer skips the test with a
// message saying what to install; where VELT_REQUIRE_PEERS is set (CI sets
// it) a missing peer fails the test, so a machine whose package install went
// wrong cannot pass without the tests that need the peer.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace velt::peers {

// True when VELT_REQUIRE_PEERS is set to anything but "" or "0".
inline bool required() {
  const char* value = std::getenv("VELT_REQUIRE_PEERS");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// The first of the programs that cannot be executed, or "" when all can.
inline std::string firstMissing(std::initializer_list<const char*> programs) {
  for (const char* program : programs)
    if (access(program, X_OK) != 0) return program;
  return "";
}

}  // namespace velt::peers

// In a test body or SetUp: skips the test (locally) or fails it (with
// VELT_REQUIRE_PEERS set) unless every program path given can be executed.
// `package` names what provides them, for the message.
#define VELT_NEED_PEERS(package, ...)                                                              \
  do {                                                                                             \
    std::string velt_missing_peer = ::velt::peers::firstMissing({__VA_ARGS__});                    \
    if (velt_missing_peer.empty()) break;                                                          \
    if (::velt::peers::required())                                                                 \
      FAIL() << velt_missing_peer << " (" << package << ") is missing and VELT_REQUIRE_PEERS is set"; \
    GTEST_SKIP() << velt_missing_peer << " is missing: install " << package                       \
                 << " (tools/install-deps.sh) to run this test";                                   \
  } while (0)

// lrzsz's XMODEM/YMODEM senders and receivers.
#define VELT_NEED_LRZSZ() VELT_NEED_PEERS("lrzsz", "/usr/bin/sx", "/usr/bin/sb", "/usr/bin/rx", "/usr/bin/rb")
