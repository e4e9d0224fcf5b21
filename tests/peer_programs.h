// Real peer programs some tests run against the host (lrzsz, a telnet
// client, ...). A missing peer fails the test with a message saying what to
// install: a machine whose package install went wrong must never pass
// without the tests that need the peer.
#pragma once

#include <unistd.h>

#include <initializer_list>
#include <string>

namespace velt::peers {

// The first of the programs that cannot be executed, or "" when all can.
inline std::string firstMissing(std::initializer_list<const char*> programs) {
  for (const char* program : programs)
    if (access(program, X_OK) != 0) return program;
  return "";
}

}  // namespace velt::peers

// In a test body or SetUp: fails the test unless every program path given
// can be executed. `package` names what provides them, for the message.
#define VELT_NEED_PEERS(package, ...)                                                \
  do {                                                                               \
    std::string velt_missing_peer = ::velt::peers::firstMissing({__VA_ARGS__});      \
    if (velt_missing_peer.empty()) break;                                            \
    FAIL() << velt_missing_peer << " is missing: install " << package                \
           << " (tools/install-deps.sh)";                                            \
  } while (0)

// lrzsz's XMODEM/YMODEM senders and receivers.
#define VELT_NEED_LRZSZ() VELT_NEED_PEERS("lrzsz", "/usr/bin/sx", "/usr/bin/sb", "/usr/bin/rx", "/usr/bin/rb")

// socat, the serial cable of the serial-line tests (two linked pseudo-terminals).
#define VELT_NEED_SOCAT() VELT_NEED_PEERS("socat", "/usr/bin/socat")
