#include "host/app/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/app/features.h"
#include "host/app/host_output.h"
#include "host/core/background_jobs.h"
#include "host/core/channel.h"
#include "host/core/clock_task.h"
#include "host/core/console_loop.h"
#include "host/core/host_env.h"
#include "host/core/idle_member.h"
#include "host/core/kernel.h"
#include "host/core/line_task.h"
#include "host/core/open_channels.h"
#include "host/menus/call_log.h"
#include "host/menus/run_call.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "platform/reactor.h"
#include "platform/stop_signals.h"
#include "platform/tick_source.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/table_file.h"
#include "shared/notice.h"

namespace velt {

namespace {

// Per-channel buffers, allocated once: the rights (128 bytes) and user data
// of each channel, and the board reader's context.
struct ChannelBuffers {
  uint8_t rights[kMaxChannels][128] = {};
  PersonalRecord userData[kMaxChannels];
  uint8_t reader[kMaxChannels][kReaderContextSize] = {};
};
ChannelBuffers channelBuffers;

// The task body of every line: the host's own call.
void lineTask() { runLineTask(&runCall); }

void setUpChannels() {
  for (int ch = 0; ch < kMaxChannels; ++ch) {
    ChannelContext& c = channels[ch];
    c = ChannelContext{};
    c.lineOptions = env.lineOptions[ch];
    c.statusFlags = env.lineOptions[ch];
    c.member = &idleMember;
    c.logName = idleMember.logName;
    c.lineNote = c.lineNoteBuffer;
    c.rights = channelBuffers.rights[ch];
    c.userData = &channelBuffers.userData[ch];
    c.readerContext = channelBuffers.reader[ch];
  }
}

// The host works on the board's data directory alone: a second host, or
// hostcfg, on the same files would undo its member data. A board already in
// use is reported and the host does not start.
bool holdBoard(platform::BoardLock& lock, platform::BoardLock::Result& result) {
  std::string dir = fixedString(env.dataPath);
  result = lock.acquire(dir);
  if (result != platform::BoardLock::Result::InUse) return true;
  std::string shown = platform::boardLockPath(dir);
  std::string who = lock.holder() ? " (pid " + std::to_string(lock.holder()) + ")" : "";
  consolePutString(("\x1b[31mデータディレクトリ " + shown + " は他のプログラム" + who +
                    "が使っています.\x1b[m\r\n").c_str());
  consolePutString("hekito か hekito-cfg が同じボードで動いていないか確かめてください.\r\n");
  platform::logEvent(platform::kHostEvent, "error",
                     "board in use: " + shown + " is held by another hekito or hekito-cfg" + who + "; not started");
  return false;
}

// The paths of VELT.CFG are relative to where the host runs: started
// elsewhere, it would answer with no members and save nothing.
void warnOfAMissingDataDirectory() {
  char here[4096];
  std::string cwd = ::getcwd(here, sizeof here) ? here : "?";
  std::string detail = "data directory " + platform::boardLockPath(fixedString(env.dataPath)) + " not found in " +
                       cwd + ": no member can log in and nothing is saved (start the host in the board's directory)";
  consolePutString(("\x1b[33m" + detail + "\x1b[m\r\n").c_str());
  platform::logEvent(platform::kHostEvent, "warning", detail);
}

// A data directory the host may not write (a read-only mount, the wrong
// owner) lets callers in, but nothing they do is kept and the stop fails:
// the sysop hears it at the start, not at the first logout.
void warnOfAnUnwritableDataDirectory() {
  std::string dir = platform::boardLockPath(fixedString(env.dataPath));
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0) return;
  std::string detail = "data directory " + dir + " cannot be written (" + std::strerror(errno) +
                       "): nothing the callers do is saved";
  consolePutString(("\x1b[33m" + detail + "\x1b[m\r\n").c_str());
  platform::logEvent(platform::kHostEvent, "warning", detail);
}

// VELT.CFG is one 512-byte image. One cut short (a bad copy, an editor that
// touched it) leaves the settings after its end zero: no lines, no data
// directory, nobody able to log in, and the host would run so without a
// word. The sysop is told what was read.
void warnOfTheEnvironment(const std::string& detail) {
  consolePutString(("\x1b[33m" + detail + "\x1b[m\r\n").c_str());
  platform::logEvent(platform::kHostEvent, "warning", detail);
}

void warnOfAnOddEnvironmentFile(const std::string& path) {
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h < 0) return;
  int64_t size = dos::length(h);
  dos::close(h);
  const std::string file = dos::hostPath(path) + ": ";
  if (size != static_cast<int64_t>(EnvConfig::kSize))
    warnOfTheEnvironment(file + std::to_string(size) + " bytes instead of " + std::to_string(EnvConfig::kSize) + ": " +
                         (size < static_cast<int64_t>(EnvConfig::kSize)
                              ? "every setting after byte " + std::to_string(size) +
                                    " reads as zero (set it up again with hekito-cfg)"
                              : "the bytes after " + std::to_string(EnvConfig::kSize) + " are not read"));
  // The line count decides how many lines answer at all.
  if (env.maxLines == 0)
    warnOfTheEnvironment(file + "the line count is 0: no line answers, only the console (set it in hekito-cfg)");
  else if (env.maxLines > kMaxSerialLines)
    warnOfTheEnvironment(file + "the line count is " + std::to_string(env.maxLines) + ": " +
                         std::to_string(kMaxSerialLines) + " lines open, the most there are");
}

// USERID.DAT is rewritten from memory at every save, so what its load left
// out (a record cut short by a damaged disk or a bad copy) would be gone at
// the first logout without a word: the sysop is told where the file as
// found is kept.
void keepWhatTheMemberLoadLeftOut(const std::string& path, int loaded) {
  LeftOut left = keepLeftOut(path, MemberRecord::kSize, loaded);
  if (left.bytes == 0) return;
  std::string copy = dos::hostPath(left.copy);
  const char* kept = left.copied == LeftOut::Copy::Made      ? "is kept as "
                     : left.copied == LeftOut::Copy::Earlier ? "was kept earlier as "
                                                             : "could not be copied to ";
  std::string detail = dos::hostPath(path) + ": " + std::to_string(left.bytes) + " bytes after " +
                       std::to_string(loaded) + " whole members are left out and go at the next save; the file as found " +
                       kept + copy;
  consolePutString(("\x1b[33m" + detail + "\x1b[m\r\n").c_str());
  platform::logEvent(platform::kHostEvent, "warning", detail);
}

// The name the program was started by, for its messages on the terminal.
std::string programName(const char* argv0) {
  std::string path = argv0 && *argv0 ? argv0 : "host";
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void loadHostTables() {
  readVeltLog(env.dataFile(kVeltLogFile), veltLog);
  memberList = MemberList(env.maxMembers);
  keepWhatTheMemberLoadLeftOut(env.dataFile(kUserIdFile), memberList.loadMembers(env.dataFile(kUserIdFile)));
  menuSlots.assign(hostMenuSlots(env.maxMenus), MenuEntry{});
  loadMenuFile(env.dataFile(kMenuFile), menuSlots);
  boardList.fill(BoardEntry{});
  loadBoardList(env.dataFile(kBoardListFile), boardList);
}

bool writeShutdownData() {
  bool allWritten = true;
  dos::clearFailure();
  if (saveVeltLog(env.dataFile(kVeltLogFile), veltLog) != 0) {
    logSaveFailed(kVeltLogFile);
    allWritten = false;
  }
  // Calls still running when the host stops write back their member data,
  // and their member records are saved with the list.
  bool anyLoggedIn = false;
  for (int ch = 0; ch < channelCount; ++ch) {
    ChannelContext& c = channels[ch];
    if (!(c.statusFlags & kStatusLoggedIn) || c.member == &idleMember) continue;
    anyLoggedIn = true;
    if (writeMemberData(env.dataFile(kUserFile), c.member->memberNo, *c.userData) != 0) {
      logMemberDataLost(ch, *c.member, env.dataFile(kUserFile));
      allWritten = false;
    }
  }
  if (!anyLoggedIn && !(systemFlags & kSysMembersChanged)) return allWritten;
  dos::clearFailure();
  if (memberList.saveMembers(env.dataFile(kUserIdFile)) != 0) {
    logSaveFailed(kUserIdFile);
    allWritten = false;
  }
  return allWritten;
}

int hostMain(int argc, char** argv) {
  HostOptions options;
  std::string error;
  const std::string name = programName(argc > 0 ? argv[0] : nullptr);
  if (!parseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s: %s\n%s", name.c_str(), error.c_str(), hostUsage(name).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(hostUsage(name).c_str(), stdout);
    return 0;
  }
  HostOutput output(options);
  if (!output.start(error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return 2;
  }

  EnvLocation where = loadEnvConfig(env, options.envPath, runningProgramPath(argv[0]));
  if (!where.found) {
    consolePutString("環境ファイルがオープンできません.\r\n");
    consolePutString("\x1b[31m環境設定をしてください.\x1b[m\r\n");
    consolePutString(kHostNoticeLine);
    platform::logEvent(platform::kHostEvent, "error",
                       "no environment file: " + (options.envPath.empty() ? std::string(kEnvFileName) : options.envPath));
    return 255;
  }
  envFilePath = where.path;
  platform::BoardLock boardLock;
  platform::BoardLock::Result board;
  if (!holdBoard(boardLock, board)) return kExitBoardInUse;
  platform::logEvent(platform::kHostEvent, "start",
                     std::string("version=") + kHostVersion + " env=" + envFilePath + " pid=" + std::to_string(getpid()));
  warnOfAnOddEnvironmentFile(envFilePath);
  if (board == platform::BoardLock::Result::NoDirectory) warnOfAMissingDataDirectory();
  if (board == platform::BoardLock::Result::Held) warnOfAnUnwritableDataDirectory();
  if (!(env.boardType & 1)) selectBoardLayout();

  setUpChannels();
  loadHostTables();
  installFeatures();

  // The first stop signal is named in the log's stop line: the journal then
  // tells a stop by the service manager (or a sysop's kill) from one at the
  // console or by the operator's command, which have no detail.
  std::string stoppedBy;
  platform::Reactor reactor;
  platform::RealTickSource ticks;
  TaskKernel kernel(ticks, reactor);
  output.attach(reactor);
  platform::installStopSignals(reactor, [&stoppedBy](const platform::StopRequest& request) {
    if (stoppedBy.empty()) stoppedBy = platform::describeStopRequest(request);
    systemFlags |= kSysStop;
  });
  // Quick: the interrupts only move bytes between the backends and the rings.
  reactor.addService([] { return serviceSerialInterrupts(); }, true);

  channelCount = openChannels(env.ch1SpeedCode, reactor, ticks);
  for (int ch = 1; ch < channelCount; ++ch) kernel.createTask(lineTask);
  kernel.createTask(clockTask);
  kernel.startKernel();

  runConsoleLoop(ConsoleHooks{&runCall, &runBackgroundJobs});

  bool saved = writeShutdownData();
  kernel.stopKernel();
  closeChannels();
  // A stop that lost data says so on a line of its own beside the errors
  // that name the files, and by its exit status, so that a service manager
  // and a shell see the stop failed. After the console screen is gone the
  // terminal is told as well: nothing else there shows the log.
  const std::string lost = "not every data file could be written at the stop: exit status " +
                           std::to_string(kExitDataNotSaved);
  if (!saved) platform::logEvent(platform::kHostEvent, "error", lost);
  platform::logEvent(platform::kHostEvent, "stop", stoppedBy);
  const bool screen = output.screen();
  output.stop();
  if (saved) return 0;
  if (screen) std::fprintf(stderr, "%s: %s\n", name.c_str(), lost.c_str());
  return kExitDataNotSaved;
}

}  // namespace velt
