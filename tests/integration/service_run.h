// The host run as a service runs it: on a fresh demo board, without a
// terminal (standard input /dev/null, output to a pipe), one member's call,
// then SIGTERM. Shared by the event-log test and the package test, which
// run the build's programs and the installed ones.
#pragma once

#include <string>
#include <vector>

namespace velt::itest {

struct ServiceRun {
  bool boardMade = false;
  bool linesOpen = false;
  bool loggedIn = false;
  bool loggedOut = false;
  int status = -1;         // the host's exit status
  std::string output;      // everything the host wrote
  std::string log;         // its event log
  std::string transcript;  // what the caller saw
};

// mkdemo and host are program paths; extraArgs go before the environment
// file argument. With a logFile the host is told to write its event log
// there ("--log"), and `log` holds that file.
ServiceRun runServiceCall(const std::string& host, const std::string& mkdemo,
                          const std::vector<std::string>& extraArgs = {}, const std::string& logFile = "");

// One line of the event log taken apart.
struct EventLine {
  std::string stamp;
  std::string channel;
  std::string keyWord;
  std::string detail;
};

// Splits the log into lines; a line that is not "stamp channel key-word
// [detail]" with an ISO 8601 stamp goes to `bad`.
std::vector<EventLine> parseEventLog(const std::string& log, std::vector<std::string>& bad);
// "channel key-word" of every line.
std::vector<std::string> keyWords(const std::vector<EventLine>& lines);

// The whole log of runServiceCall: the start, the three lines, the call,
// the login, the logout and the stop.
extern const std::vector<std::string> kOneCallEvents;

// Checks (with gtest assertions) that the run went through, ended with
// status 0, and that its log is exactly kOneCallEvents in well-formed lines
// without an escape sequence, the stop line naming the test's SIGTERM;
// returns the lines.
std::vector<EventLine> checkOneCallRun(const ServiceRun& run);

}  // namespace velt::itest
