// The Debian package as a sysop gets it: built with cpack from this build,
// unpacked into a scratch root, and the installed host run there as a
// service runs it, on a demo board made by the installed tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/integration/host_process.h"
#include "tests/integration/service_run.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

// Runs a shell command; its output goes to `log`.
int shell(const std::string& command, const std::string& log) {
  return system(("(" + command + ") >'" + log + "' 2>&1").c_str());
}

std::string firstDeb(const std::string& dir) {
  for (const std::string& name : listDir(dir))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".deb") return dir + "/" + name;
  return {};
}

// The manual pages are installed compressed by gzip -9n, as Debian's policy
// asks: no uncompressed copy, a gzip header with neither a file name nor a
// time stamp and the best-compression mark, and the page itself inside.
void checkManPages(const std::string& root, const std::string& out) {
  for (const char* page : {"man1/hekito.1", "man1/hekito-cfg.1", "man1/hekito-mkdemo.1", "man5/hekito-lines.cfg.5"}) {
    std::string installed = root + "/usr/share/man/" + page;
    EXPECT_FALSE(fileExists(installed)) << installed;
    std::string header = readFile(installed + ".gz").substr(0, 10);
    ASSERT_EQ(header.size(), 10u) << installed;
    EXPECT_EQ(header.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << page;  // gzip, deflate
    EXPECT_EQ(header[3] & 0x08, 0) << page << ": the original name is stored";
    EXPECT_EQ(header.substr(4, 4), std::string(4, '\0')) << page << ": a time stamp is stored";
    EXPECT_EQ(header[8], 2) << page << ": not compressed with -9";
    std::string source = std::string(VELT_SOURCE_DIR "/man/") + (std::strchr(page, '/') + 1);
    EXPECT_EQ(shell("gzip -dc '" + installed + ".gz' | cmp - '" + source + "'", out), 0) << readFile(out);
  }
}

// The package built with cpack from this build into work/pkg; "" (with a
// failure) when none was made.
std::string buildDeb(const TempDir& work, const std::string& out) {
  EXPECT_EQ(shell("cd '" + work.path() + "' && '" VELT_CPACK_COMMAND "' -G DEB --config '" VELT_BUILD_DIR
                  "/CPackConfig.cmake' -B '" + work.file("pkg") + "'",
                  out),
            0)
      << readFile(out);
  std::string deb = firstDeb(work.file("pkg"));
  EXPECT_FALSE(deb.empty()) << readFile(out);
  return deb;
}

TEST(DebianPackage, InstalledHostRunsAsAServiceOnAFreshDemoBoard) {
  TempDir work;
  std::string out = work.file("out.txt");
  std::string deb = buildDeb(work, out);
  ASSERT_FALSE(deb.empty());

  // What the package declares.
  ASSERT_EQ(shell("dpkg-deb -f '" + deb + "' Package Depends", out), 0) << readFile(out);
  std::string control = readFile(out);
  EXPECT_NE(control.find("Package: hekito"), std::string::npos) << control;
  EXPECT_NE(control.find("libtelnet"), std::string::npos) << control;
  EXPECT_NE(control.find("libssh"), std::string::npos) << control;
  EXPECT_NE(control.find("libc6"), std::string::npos) << control;

  std::string root = work.file("root");
  ASSERT_EQ(shell("dpkg -x '" + deb + "' '" + root + "'", out), 0) << readFile(out);
  for (const char* path : {"usr/bin/hekito", "usr/bin/hekito-cfg", "usr/bin/hekito-mkdemo",
                           "usr/lib/systemd/system/hekito.service", "usr/share/doc/hekito/README.md",
                           "usr/share/doc/hekito/guide.en.md", "usr/share/doc/hekito/guide.ja.md"})
    EXPECT_TRUE(fileExists(root + "/" + path)) << path;
  checkManPages(root, out);
  // The programs come without the build's debug information.
  for (const char* program : {"hekito", "hekito-cfg", "hekito-mkdemo"}) {
    ASSERT_EQ(shell("file -b '" + root + "/usr/bin/" + program + "'", out), 0) << readFile(out);
    EXPECT_NE(readFile(out).find(", stripped"), std::string::npos) << program << ": " << readFile(out);
  }
  // None of the build's own names is installed.
  for (const char* path : {"usr/bin/host", "usr/bin/hostcfg", "usr/bin/mkdemo"})
    EXPECT_FALSE(fileExists(root + "/" + path)) << path;
  std::string unit = readFile(root + "/usr/lib/systemd/system/hekito.service");
  EXPECT_NE(unit.find("\nExecStart=/usr/bin/hekito --plain-log VELT.CFG\n"), std::string::npos) << unit;

  // The installed tool's hint and usage name the installed programs.
  ASSERT_EQ(shell("'" + root + "/usr/bin/hekito-mkdemo' '" + work.file("board") + "'", out), 0) << readFile(out);
  std::string said = readFile(out);
  EXPECT_NE(said.find("Start it with:  cd " + work.file("board") + " && " + root + "/usr/bin/hekito VELT.CFG\n"),
            std::string::npos)
      << said;
  ASSERT_EQ(shell("'" + root + "/usr/bin/hekito' --help", out), 0) << readFile(out);
  EXPECT_EQ(readFile(out).find("usage: hekito [--console"), 0u) << readFile(out);
  ASSERT_EQ(shell("'" + root + "/usr/bin/hekito-cfg' --help", out), 0) << readFile(out);
  EXPECT_EQ(readFile(out), "usage: hekito-cfg [environment file]\n");
  EXPECT_NE(shell("'" + root + "/usr/bin/hekito-mkdemo'", out), 0);
  EXPECT_NE(readFile(out).find("usage: hekito-mkdemo DIR"), std::string::npos) << readFile(out);

  checkOneCallRun(runServiceCall(root + "/usr/bin/hekito", root + "/usr/bin/hekito-mkdemo"));
}

// The package's own scripts through a life of the service: installed, then
// enabled by the sysop, removed (the enabling stays, the unit masked while
// its file is gone), purged (nothing of it is left in /etc). They run as
// dpkg runs them, with the real deb-systemd-helper and systemctl on a
// scratch root (DPKG_ROOT); only the commands that would touch this
// machine's users and directories are stubbed.
TEST(DebianPackage, PurgeTakesAwayTheLinksOfAnEnabledService) {
  VELT_NEED_PEERS("systemd and init-system-helpers", "/usr/bin/systemctl", "/usr/bin/deb-systemd-helper");
  TempDir work;
  std::string out = work.file("out.txt");
  std::string deb = buildDeb(work, out);
  ASSERT_FALSE(deb.empty());
  std::string root = work.file("root"), scripts = work.file("control"), stubs = work.file("stubs");
  ASSERT_EQ(shell("dpkg-deb -e '" + deb + "' '" + scripts + "' && dpkg -x '" + deb + "' '" + root + "'", out), 0)
      << readFile(out);
  ASSERT_EQ(shell("mkdir '" + stubs + "' && cd '" + stubs +
                      "' && for c in getent useradd install systemctl; do printf '#!/bin/sh\\nexit 0\\n' >$c; "
                      "chmod +x $c; done",
                  out),
            0)
      << readFile(out);
  auto run = [&](const std::string& script, const std::string& argument) {
    return shell("DPKG_ROOT='" + root + "' DPKG_MAINTSCRIPT_PACKAGE=hekito DPKG_MAINTSCRIPT_NAME=" + script +
                     " PATH='" + stubs + "':\"$PATH\" sh '" + scripts + "/" + script + "' " + argument,
                 out);
  };
  const std::string wants = root + "/etc/systemd/system/multi-user.target.wants/hekito.service";
  const std::string mask = root + "/etc/systemd/system/hekito.service";
  ASSERT_EQ(run("postinst", "configure"), 0) << readFile(out);
  ASSERT_EQ(shell("/usr/bin/systemctl --root='" + root + "' enable hekito.service", out), 0) << readFile(out);
  const std::string enabled = "/usr/lib/systemd/system/hekito.service\n";
  ASSERT_EQ(commandOutput("readlink '" + wants + "'"), enabled);

  // dpkg takes the package's files away before it runs postrm.
  ASSERT_EQ(shell("rm '" + root + "/usr/lib/systemd/system/hekito.service'", out), 0);
  ASSERT_EQ(run("postrm", "remove"), 0) << readFile(out);
  EXPECT_EQ(commandOutput("readlink '" + wants + "'"), enabled);  // the sysop's choice, for a reinstall
  EXPECT_EQ(commandOutput("readlink '" + mask + "'"), "/dev/null\n");

  ASSERT_EQ(run("postrm", "purge"), 0) << readFile(out);
  EXPECT_EQ(commandOutput("find '" + root + "/etc' -type l"), "");
}

// The unit as `cmake --install` writes it under a prefix of its own, read by
// systemd's own checker: a directive it does not know or a value it cannot
// parse is only a warning to systemd (the unit still loads, without it), so
// any word it says fails the test. ExecStart names the program installed
// under the prefix, which the checker also looks for.
TEST(Install, SystemdFindsNothingToSayAboutTheUnit) {
  VELT_NEED_PEERS("systemd and man-db", "/usr/bin/systemd-analyze", "/usr/bin/man");
  TempDir work;
  std::string out = work.file("out.txt");
  std::string prefix = work.file("prefix");
  ASSERT_EQ(shell("'" VELT_CMAKE_COMMAND "' --install '" VELT_BUILD_DIR "' --prefix '" + prefix + "'", out), 0)
      << readFile(out);
  std::string unit = prefix + "/lib/systemd/system/hekito.service";
  EXPECT_NE(readFile(unit).find("\nExecStart=" + prefix + "/bin/hekito --plain-log VELT.CFG\n"), std::string::npos);
  // The unit's Documentation= pages are looked up with man(1): the ones
  // installed beside it, not whatever this machine has installed.
  EXPECT_EQ(shell("MANPATH='" + prefix + "/share/man' /usr/bin/systemd-analyze verify '" + unit + "'", out), 0)
      << readFile(out);
  EXPECT_EQ(readFile(out), "");
  // systemd's own measure of what the service could do if it were taken
  // over: the unit gives away no privilege, kernel interface or socket
  // family the host does not use ("OK" is below 5 on its scale of 10).
  ASSERT_EQ(shell("/usr/bin/systemd-analyze security --offline=true '" + unit + "'", out), 0) << readFile(out);
  std::string report = readFile(out);
  const std::string level = "Overall exposure level for hekito.service: ";
  size_t at = report.find(level);
  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_LE(std::stod(report.substr(at + level.size())), 4.0) << report.substr(at);
}

}  // namespace
}  // namespace velt::itest
