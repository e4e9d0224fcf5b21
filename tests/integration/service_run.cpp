#include "tests/integration/service_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"

namespace velt::itest {

const std::vector<std::string> kOneCallEvents = {"host start", "ch.1 open",  "ch.2 open",   "ch.3 open",
                                                 "ch.1 call",  "ch.1 login", "ch.1 logout", "host stop"};

namespace {

// Waits for text in the host's event log: its output, or the log file.
bool waitForLog(HostProcess& process, const std::string& logFile, const std::string& needle, int timeoutMs) {
  if (logFile.empty()) return process.waitForOutput(needle, timeoutMs);
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    // The host creates the file at its start: until then there is nothing to read.
    if (fileExists(logFile) && readFile(logFile).find(needle) != std::string::npos) return true;
    process.waitForOutput("\x01never", 50);  // keeps the pipe drained
  }
  return false;
}

}  // namespace

ServiceRun runServiceCall(const std::string& host, const std::string& mkdemo,
                          const std::vector<std::string>& extraArgs, const std::string& logFile) {
  ServiceRun run;
  TempDir dir;
  std::string board = dir.file("board");
  run.boardMade = system((mkdemo + " '" + board + "' >/dev/null").c_str()) == 0;
  if (!run.boardMade) return run;
  int ports[4] = {};
  std::string lines;
  for (int ch = 1; ch <= 3; ++ch) {
    ports[ch] = freePort();
    lines += std::to_string(ch) + " telnet 127.0.0.1:" + std::to_string(ports[ch]) + " sjis\n";
  }
  writeFile(board + "/LINES.CFG", lines);

  HostProcess process;
  std::vector<std::string> args = extraArgs;
  if (!logFile.empty()) {
    args.push_back("--log");
    args.push_back(logFile);
  }
  args.push_back("VELT.CFG");
  if (!process.start(host, args, board)) return run;
  run.linesOpen = waitForLog(process, logFile, " ch.3 open ", 10000);
  if (run.linesOpen) {
    Caller caller(ports[1]);
    run.loggedIn = logIn(caller, "TARO", "taro");
    if (run.loggedIn) {
      caller.send("BYE\r");
      // The log line comes once the call has ended on the host's side.
      run.loggedOut = waitForLog(process, logFile, " ch.1 logout ", 10000);
    }
    run.transcript = caller.all();
  }
  process.signal(SIGTERM);
  run.status = process.wait(15000);
  run.output = process.output();
  run.log = logFile.empty() ? run.output : readFile(logFile);
  return run;
}

std::vector<EventLine> parseEventLog(const std::string& log, std::vector<std::string>& bad) {
  static const std::regex shape(
      "([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}) (host|ch\\.[0-9]+) "
      "([a-z][a-z-]*)(?: (.*))?");
  static const std::regex sanitizerNote("^==[0-9]+==");
  std::vector<EventLine> lines;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) {
      bad.push_back(log.substr(at));  // a line must end
      break;
    }
    std::string text = log.substr(at, end - at);
    at = end + 1;
    // The sanitizer build's runtime writes its own notes ("==1234==WARNING:
    // ...") to standard error, which the tests collect with the log; they
    // are not the host's. Its real reports end the host with a failure
    // status, which the tests check.
    if (std::regex_search(text, sanitizerNote)) continue;
    std::smatch m;
    if (!std::regex_match(text, m, shape)) {
      bad.push_back(text);
      continue;
    }
    lines.push_back({m[1], m[2], m[3], m[4]});
  }
  return lines;
}

std::vector<std::string> keyWords(const std::vector<EventLine>& lines) {
  std::vector<std::string> words;
  for (const EventLine& l : lines) words.push_back(l.channel + " " + l.keyWord);
  return words;
}

}  // namespace velt::itest

namespace velt::itest {

std::vector<EventLine> checkOneCallRun(const ServiceRun& run) {
  EXPECT_TRUE(run.boardMade);
  EXPECT_TRUE(run.linesOpen) << run.log;
  EXPECT_TRUE(run.loggedIn) << run.transcript;
  EXPECT_TRUE(run.loggedOut) << run.log;
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(run.log, bad);
  EXPECT_TRUE(bad.empty()) << "not log lines:\n" << (bad.empty() ? "" : bad.front()) << "\nlog:\n" << run.log;
  EXPECT_EQ(keyWords(lines), kOneCallEvents) << run.log;
  // The stop line names the signal and who sent it: this test.
  if (!lines.empty()) {
    EXPECT_EQ(lines.back().detail, "signal=SIGTERM pid=" + std::to_string(getpid())) << run.log;
  }
  EXPECT_EQ(run.log.find('\x1b'), std::string::npos);  // no screen painting
  return lines;
}

}  // namespace velt::itest
