// The host's command line: the options that choose screen and log, and the
// one environment file argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app/host_output.h"

namespace velt {
namespace {

// Feeds argument lists to parseHostOptions and compares its verdict, options and error text with
// tables of cases. Parsed carries the whole outcome of one call, so each case starts from fresh
// options and nothing leaks into the next.
struct Parsed {
  bool ok;
  HostOptions options;
  std::string error;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "host");
  std::vector<char*> argv;
  // The pointers refer to the strings in args, so the program name has to go in first: a later
  // insert could move the strings and leave argv dangling.
  for (auto& a : args) argv.push_back(a.data());
  Parsed p{};
  p.ok = parseHostOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.error);
  return p;
}

// --log takes its name from the next argument or from after '=', and the environment file may
// stand before or after an option.
TEST(HostOptions, ChooseScreenLogAndEnvironmentFile) {
  struct Case {
    std::vector<std::string> args;
    ScreenMode screen;
    const char* logFile;
    const char* envPath;
  };
  const Case cases[] = {
      {{}, ScreenMode::Auto, "", ""},
      {{"MY.CFG"}, ScreenMode::Auto, "", "MY.CFG"},
      {{"--plain-log", "/srv/bbs/VELT.CFG"}, ScreenMode::Plain, "", "/srv/bbs/VELT.CFG"},
      {{"--console", "--log", "host.log"}, ScreenMode::Console, "host.log", ""},
      {{"--log=a.log", "X.CFG"}, ScreenMode::Auto, "a.log", "X.CFG"},
      {{"X.CFG", "--plain-log"}, ScreenMode::Plain, "", "X.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed p = parse(c.args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.screen, c.screen);
    EXPECT_EQ(p.options.logFile, c.logFile);
    EXPECT_EQ(p.options.envPath, c.envPath);
  }
}

// A --log with nothing after it and a --log= with an empty name give the same error.
TEST(HostOptions, RefusesWhatItDoesNotUnderstand) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--log"}, "--log needs a file name"},
      {{"--log="}, "--log needs a file name"},
      {{"--quiet"}, "unknown option --quiet"},
      {{"A.CFG", "B.CFG"}, "more than one environment file given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed p = parse(c.args);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, c.error);
  }
}

}  // namespace
}  // namespace velt
