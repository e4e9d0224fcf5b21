// bench_boards: what the board reader and the mail job cost on large stores.
// Prints, not a test:
//   1. The board reader on channel 1 (a task kernel on the virtual clock, a
//      simulated port under serial port 0): host CPU per command for entering
//      a board, showing one header and listing one page of titles (T) near
//      the start and near the end, on a board of 300 and one of 30 000
//      messages, both written through appendMessage. Each figure is the
//      median of several visits, with the largest in brackets, and the
//      number of file and clock services the command made.
//   2. The mail job (through the console loop's job frame) over 250 members
//      with 100 mails each, inboxes and sent lists written directly from
//      MessageRecord::encode: wall time, CPU time and peak memory of a
//      process that runs only the job.
// Usage: bench_boards [VISITS]   (default 7)
// (bench_boards --mail-job-only DIR is how it starts the job's process.)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/boards/board_reader.h"
#include "host/boards/compaction.h"
#include "host/boards/mail_job.h"
#include "host/boards/message_store.h"
#include "host/core/background_jobs.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "platform/console.h"
#include "platform/os_call.h"
#include "platform/reactor.h"
#include "platform/tick_source.h"
#include "shared/member_records.h"
#include "shared/message_record.h"
#include "tests/unit/support/board_dirs.h"
#include "tests/unit/support/sim_port.h"

namespace {

using namespace velt;

double cpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wallNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long peakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// File and clock services made, counted by the hook that also does the
// kernel's switch after each of them.
uint64_t osCalls = 0;
void countingHook() {
  ++osCalls;
  if (TaskKernel* k = TaskKernel::active()) k->afterOsCall();
}

// The host's date in both parts: 14 March 1997, a Friday, noon.
const uint8_t kToday[7] = {97, 3, 14, 5, 12, 0, 0};

std::string makeScratch(const char* stem) {
  std::string tmpl = std::string("/tmp/") + stem + "XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return {};
  return std::string(buf.data()) + "/";
}

std::string makeDir(const std::string& root, const std::string& name) {
  std::string d = root + name + "/";
  std::filesystem::create_directories(d);
  return d;
}

uint64_t fileSize(const std::string& path) {
  std::error_code ec;
  uint64_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

// ---------------------------------------------------------------------------
// 1. The board reader.

// One step of a visit: the keys typed and the text that ends the step.
struct Step {
  const char* label;
  std::string keys;   // empty: the step enters the board
  std::string until;  // empty: the step ends when the reader has returned
};

struct StepFigures {
  std::vector<double> cpu;
  uint64_t calls = 0;  // of the last visit
};

class ReaderBench {
 public:
  explicit ReaderBench(const std::string& root) : root_(root) {
    channels = {};
    channelCount = 2;
    monitorChannel = 0;
    systemFlags = 0;
    std::memset(clockStamp, 0, sizeof clockStamp);
    std::memcpy(clockStamp, kToday, sizeof kToday);
    platform::setConsoleBackend(&console_);
    resetConsoleInput();
    resetSerialDriver();
    installPortDevice(0, &sim_);
    portOpen(0, 7);
    sim_.clearLogs();

    seat_.seat();
    channels[0].logName = channels[0].guestName;

    env = EnvConfig{};
    test::makeBoardDirs(root_);
    menuSlots.assign(16, MenuEntry{});

    kernel_ = std::make_unique<TaskKernel>(ticks_, reactor_);
    reactor_.addService([] { return serviceSerialInterrupts(); });
    kernel_->createTask([this] { channelTask(); });
    kernel_->startKernel();
    platform::setOsCallHook(&countingHook);
  }

  ~ReaderBench() {
    platform::setOsCallHook(nullptr);
    kernel_.reset();
    test::resetBoardTables();
  }

  // Board b in the board list with every right, and its files.
  void defineBoard(int b, const std::string& base) {
    BoardEntry& e = boardList[static_cast<size_t>(b)];
    e = BoardEntry{};
    std::memcpy(e.baseName, base.data(), base.size());
    std::string name = "Board " + base;
    std::memcpy(e.boardName, name.data(), name.size());
    e.opMask = 0x00FF;
    seat_.rights[2 * b] = 0x3F;
    seat_.rights[2 * b + 1] = 0xFF;
  }

  // Appends n messages to board b through appendMessage on channel 1, the
  // text coming from the channel's work file 1 as after the editor.
  bool buildBoard(int b, int n, double& wall, double& cpu) {
    std::string text;
    for (int line = 1; line <= 6; ++line)
      text += "This is line " + std::to_string(line) + " of a message of about four hundred bytes, ok.\r\n";
    std::string work = std::string(env.workPath) + "WORK01.01";
    FILE* f = std::fopen(work.c_str(), "wb");
    if (!f) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::string base = boardBase(b);
    bool ok = true;
    double w0 = wallNow(), c0 = cpuNow();
    runOnChannel([&] {
      for (int k = 1; k <= n && ok; ++k) {
        MessageRecord r;
        std::snprintf(r.title, sizeof r.title, "Message number %d", k);
        if (k % 10 == 0) r.replyTo = static_cast<uint16_t>(k - 1);
        ok = appendMessage(indexPathOf(base), dataPathOf(base), r) == k - 1;
      }
    });
    while (!taskDone_) {
      if (sim_.output().size() > (1u << 20)) sim_.clearLogs();
      yield();
    }
    wall = wallNow() - w0;
    cpu = cpuNow() - c0;
    sim_.clearLogs();
    return ok;
  }

  // One visit of board b, entered with the given read pointer: every step
  // in turn, its CPU time added to figures.
  bool visit(int b, uint16_t readPointer, const std::vector<Step>& steps, std::vector<StepFigures>& figures) {
    ChannelContext& ch = channels[1];
    ch.menu = 5;
    ch.prevMenu = 1;  // chosen from a menu: a fresh visit
    seat_.personal.readPointers[static_cast<size_t>(b)] = readPointer;
    sim_.clearLogs();
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      size_t mark = sim_.output().size();
      uint64_t calls0 = osCalls;
      double c0 = cpuNow();
      if (s.keys.empty()) {
        runOnChannel([b] { readBoard(b); });
      } else {
        sim_.queueInput(s.keys);
        serviceSerialInterrupts();
      }
      bool ok = s.until.empty() ? waitForTask() : waitForText(s.until, mark);
      double c1 = cpuNow();
      if (!ok) {
        std::fprintf(stderr, "bench_boards: step \"%s\" did not end\n", s.label);
        if (std::getenv("BENCH_DUMP")) std::fwrite(sim_.output().data(), 1, sim_.output().size(), stderr);
        return false;
      }
      figures[i].cpu.push_back((c1 - c0) * 1e3);
      figures[i].calls = osCalls - calls0;
    }
    return true;
  }

  const std::vector<uint8_t>& output() const { return sim_.output(); }

 private:
  void channelTask() {
    for (;;) {
      while (!job_) pollWait(1);
      job_();
      job_ = nullptr;
      taskDone_ = true;
    }
  }

  void runOnChannel(std::function<void()> body) {
    taskDone_ = false;
    job_ = std::move(body);
  }

  bool waitForTask(int maxTicks = 60000) {
    uint16_t start = tickCount();
    while (!taskDone_ || portTxRoom(0) != kRingSize) {
      if (static_cast<uint16_t>(tickCount() - start) >= maxTicks) return false;
      yield();
    }
    return true;
  }

  // Waits until text has arrived on the line after byte mark, looking at
  // each new byte once.
  bool waitForText(const std::string& text, size_t mark, int maxTicks = 60000) {
    uint16_t start = tickCount();
    size_t from = mark;
    for (;;) {
      const std::vector<uint8_t>& out = sim_.output();
      if (out.size() >= from + text.size()) {
        auto at = std::search(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), text.begin(), text.end(),
                              [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
        if (at != out.end()) return true;
        from = out.size() - text.size() + 1;
      }
      if (static_cast<uint16_t>(tickCount() - start) >= maxTicks) return false;
      yield();
    }
  }

  std::string root_;
  platform::VirtualTickSource ticks_;
  platform::Reactor reactor_;
  std::unique_ptr<TaskKernel> kernel_;
  test::SimPort sim_;
  platform::BufferConsole console_;
  test::ReaderSeat seat_;
  std::function<void()> job_;
  bool taskDone_ = true;
};

const char* const kPrompt = "]/Command?(?:Help):";

// A visit: where the read pointer stands when the board is entered, and
// what the caller types.
struct Plan {
  bool pointerNearEnd;  // false: 0 (nothing read); true: count - 2
  std::vector<Step> steps;
};

std::vector<Plan> visitPlans() {
  return {
      {false,
       {
           {"enter the board (read pointer 0)", "", kPrompt},
           {"header of message 2 (\"2\")", "2\r", kPrompt},
           {"T page near the start (\"T 20\")", "T 20\r", "続けますか？"},
           {"end the list, header again (\"N\")", "N\r", kPrompt},
           {"header near the end (\"=3\")", "=3\r", kPrompt},
           {"T page from the end (\"T\")", "T\r", "続けますか？"},
           {"end the list, header again (\"N\")", "N\r", kPrompt},
           {"leave (\".\")", ".\r", ""},
       }},
      {true,
       {
           {"enter the board (read pointer count-2)", "", kPrompt},
           {"T page from the end (\"T\")", "T\r", "続けますか？"},
           {"end the list, header again (\"N\")", "N\r", kPrompt},
           {"leave (\".\")", ".\r", ""},
       }},
  };
}

int runReader(const std::string& root, int visits) {
  const int sizes[2] = {300, 30000};
  const std::vector<Plan> plans = visitPlans();
  // figures[board][plan][step]
  std::vector<std::vector<std::vector<StepFigures>>> figures(2);
  for (auto& board : figures)
    for (const Plan& plan : plans) board.emplace_back(plan.steps.size());
  {
    ReaderBench bench(root);
    for (int b = 0; b < 2; ++b) {
      bench.defineBoard(b, b == 0 ? "SMALL" : "LARGE");
      double wall = 0, cpu = 0;
      if (!bench.buildBoard(b, sizes[b], wall, cpu)) {
        std::fprintf(stderr, "bench_boards: appending to board %d failed\n", b);
        return 1;
      }
      std::string base = boardBase(b);
      std::printf("board of %5d messages appended through appendMessage: %.2f s wall, %.2f s CPU; "
                  ".IDX %llu bytes, .BBS %llu bytes\n",
                  sizes[b], wall, cpu, static_cast<unsigned long long>(fileSize(indexPathOf(base))),
                  static_cast<unsigned long long>(fileSize(dataPathOf(base))));
    }
    // Visits alternate between the boards so that both see the same state
    // of caches and allocator.
    for (int v = 0; v < visits; ++v)
      for (size_t p = 0; p < plans.size(); ++p)
        for (int b = 0; b < 2; ++b) {
          uint16_t pointer = plans[p].pointerNearEnd ? static_cast<uint16_t>(sizes[b] - 2) : 0;
          if (!bench.visit(b, pointer, plans[p].steps, figures[static_cast<size_t>(b)][p])) return 1;
        }
  }
  std::printf("\nBoard reader on channel 1, host CPU per command in ms: median of %d visits [largest], "
              "and file/clock services made\n",
              visits);
  std::printf("%-42s %24s %24s\n", "", "300 messages", "30000 messages");
  for (size_t p = 0; p < plans.size(); ++p) {
    for (size_t i = 0; i < plans[p].steps.size(); ++i) {
      char cell[2][64];
      for (int b = 0; b < 2; ++b) {
        const StepFigures& f = figures[static_cast<size_t>(b)][p][i];
        double largest = *std::max_element(f.cpu.begin(), f.cpu.end());
        std::snprintf(cell[b], sizeof cell[b], "%.3f [%.3f] %4llu calls", median(f.cpu), largest,
                      static_cast<unsigned long long>(f.calls));
      }
      std::printf("%-42s %24s %24s\n", plans[p].steps[i].label, cell[0], cell[1]);
    }
  }
  return 0;
}

int benchReader(int visits) {
  std::string root = makeScratch("vbench-bbs-");
  if (root.empty()) return 1;
  int rc = runReader(root, visits);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}

// ---------------------------------------------------------------------------
// 2. The mail job.

// The argument under which main runs only the mail job (on the files under
// the directory that follows).
const char* const kMailJobArgument = "--mail-job-only";

constexpr int kMembers = 250;
constexpr int kMailsEach = 100;
constexpr uint8_t kHoldMonths = 6;
constexpr uint8_t kDeletedHoldMonths = 1;

std::string mailFile(const std::string& dir, int m, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "MAIL%04d.%s", m, ext);
  return dir + name;
}

void appendRecord(std::vector<uint8_t>& file, const MessageRecord& r) {
  std::array<uint8_t, MessageRecord::kSize> raw{};
  r.encode(raw);
  file.insert(file.end(), raw.begin(), raw.end());
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Member r's inbox holds mail i (0..99) from member (r + 1 + i) % 250, so
// every member also sends exactly 100 mails. Mail i is i % 12 months old
// (today is 14 March 1997); every fifth is deleted by its receiver, every
// seventh by its sender, every third is read and every tenth carries a
// 2 KB attachment. This is the record without its place in the data file.
MessageRecord mailRecord(int r, int i) {
  int s = (r + 1 + i) % kMembers;
  int monthsBack = i % 12;
  MessageRecord m;
  std::snprintf(m.title, sizeof m.title, "Mail %d from member %d", i + 1, s);
  m.written = 1;
  m.stamp[0] = static_cast<uint8_t>(monthsBack < 3 ? 97 : 96);
  m.stamp[1] = static_cast<uint8_t>((3 - monthsBack + 12 - 1) % 12 + 1);
  m.stamp[2] = 10;
  m.stamp[3] = 1;
  m.stamp[4] = 9;
  std::snprintf(m.writerId, sizeof m.writerId, "M%04d", s);
  std::snprintf(m.writerName, sizeof m.writerName, "Member %d", s);
  if (i % 5 == 0) m.flags |= kMessageDeleted;
  if (i % 7 == 0) m.flags |= kMessageSenderDeleted;
  if (i % 3 == 0) m.flags |= kMessageRead;
  if (i % 10 == 3) {
    m.flags |= kMessageHasFile;
    std::snprintf(m.fileName, sizeof m.fileName, "FILE%02d.BIN", i);
    m.fileLength = 2048;
  }
  m.linkMember = static_cast<uint16_t>(s);
  return m;
}

// How many inbox and sent-list records the hold periods keep.
void expectedAfterJob(uint64_t& inbox, uint64_t& sent) {
  inbox = sent = 0;
  for (int r = 0; r < kMembers; ++r)
    for (int i = 0; i < kMailsEach; ++i) {
      MessageRecord m = mailRecord(r, i);
      if (inboxRetention(m, kToday, kHoldMonths, kDeletedHoldMonths) == Retention::Keep) ++inbox;
      if (!sentListExpired(m, kToday, kHoldMonths)) ++sent;
    }
}

// Writes every inbox with its data file as it is made; the sent lists are
// collected (3.2 MB) and written at the end.
bool buildMailWorld(const std::string& mailDir, uint64_t& dataBytes) {
  std::vector<std::vector<uint8_t>> sent(kMembers);
  std::vector<uint16_t> sentCount(kMembers, 0);
  dataBytes = 0;
  for (int r = 0; r < kMembers; ++r) {
    std::vector<uint8_t> inbox, data;
    for (int i = 0; i < kMailsEach; ++i) {
      MessageRecord m = mailRecord(r, i);
      std::string text;
      for (int line = 0; line < 5 + i % 7; ++line)
        text += "Mail text line " + std::to_string(line) + " for member " + std::to_string(r) + ".\r\n";
      m.textOffset = static_cast<uint32_t>(data.size());
      m.textLength = static_cast<uint32_t>(text.size());
      data.insert(data.end(), text.begin(), text.end());
      for (uint32_t k = 0; k < m.fileLength; ++k) data.push_back(static_cast<uint8_t>(k * 13 + i));
      int s = m.linkMember;
      m.linkRecord = ++sentCount[s];
      appendRecord(inbox, m);

      MessageRecord copy = m;  // the sender's record names the receiver
      std::snprintf(copy.writerId, sizeof copy.writerId, "M%04d", r);
      std::snprintf(copy.writerName, sizeof copy.writerName, "Member %d", r);
      copy.linkMember = static_cast<uint16_t>(r);
      copy.linkRecord = static_cast<uint16_t>(i + 1);
      appendRecord(sent[s], copy);
    }
    dataBytes += data.size();
    if (!writeBytes(mailFile(mailDir, r, "IDX"), inbox) || !writeBytes(mailFile(mailDir, r, "BBS"), data))
      return false;
  }
  for (int m = 0; m < kMembers; ++m)
    if (!writeBytes(mailFile(mailDir, m, "MIL"), sent[m])) return false;
  return true;
}

// Reads every inbox and sent list after the job: the records left, and the
// links that do not lead to a record linking back.
struct MailCheck {
  uint64_t inbox = 0, sent = 0, brokenLinks = 0;
};

std::vector<MessageRecord> readAll(const std::string& path) {
  std::vector<MessageRecord> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  std::array<uint8_t, MessageRecord::kSize> raw{};
  while (std::fread(raw.data(), 1, raw.size(), f) == raw.size()) out.push_back(MessageRecord::decode(raw));
  std::fclose(f);
  return out;
}

MailCheck checkMailWorld(const std::string& mailDir) {
  std::vector<std::vector<MessageRecord>> inbox(kMembers), sent(kMembers);
  MailCheck c;
  for (int m = 0; m < kMembers; ++m) {
    inbox[m] = readAll(mailFile(mailDir, m, "IDX"));
    sent[m] = readAll(mailFile(mailDir, m, "MIL"));
    c.inbox += inbox[m].size();
    c.sent += sent[m].size();
  }
  auto linksBack = [](const std::vector<std::vector<MessageRecord>>& other, const MessageRecord& r, int self,
                      uint16_t n) {
    if (r.linkRecord == 0) return true;
    if (r.linkMember >= kMembers || r.linkRecord > other[r.linkMember].size()) return false;
    const MessageRecord& p = other[r.linkMember][r.linkRecord - 1u];
    return p.linkMember == self && p.linkRecord == n;
  };
  for (int m = 0; m < kMembers; ++m) {
    for (size_t k = 0; k < inbox[m].size(); ++k)
      if (!linksBack(sent, inbox[m][k], m, static_cast<uint16_t>(k + 1))) ++c.brokenLinks;
    for (size_t k = 0; k < sent[m].size(); ++k)
      if (!linksBack(inbox, sent[m][k], m, static_cast<uint16_t>(k + 1))) ++c.brokenLinks;
  }
  return c;
}

// Runs the mail job the way the console loop does (the job frame from
// runBackgroundJobs, in task 0 of a running kernel), then checks the files.
// Meant for a process of its own, so that ru_maxrss is the job's.
int runMailJobProcess(const std::string& root) {
  long rssBefore = peakRssKb();
  env = EnvConfig{};
  test::setEnvPath(env.dataPath, root);
  test::setEnvPath(env.mailPath, root + "mail/");
  test::setEnvPath(env.workPath, root + "work/");
  env.maxMembers = kMembers;
  env.mailHoldMonths = kHoldMonths;
  env.deletedMailHoldMonths = kDeletedHoldMonths;
  channels = {};
  channelCount = 1;
  channels[0].logName = channels[0].guestName;
  monitorChannel = 0;
  std::memcpy(clockStamp, kToday, sizeof kToday);
  platform::BufferConsole console;
  platform::setConsoleBackend(&console);
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  TaskKernel kernel(ticks, reactor);
  kernel.startKernel();
  platform::setOsCallHook(&countingHook);

  double w0 = wallNow(), c0 = cpuNow();
  rusage r0{};
  getrusage(RUSAGE_SELF, &r0);
  installMailJob();  // as at start-up: also finishes what a stopped host left
  systemFlags = kSysMailJob;
  runBackgroundJobs();
  double wall = wallNow() - w0, cpu = cpuNow() - c0;
  rusage r1{};
  getrusage(RUSAGE_SELF, &r1);
  long rssAfter = peakRssKb();
  uint64_t calls = osCalls;
  platform::setOsCallHook(nullptr);
  kernel.stopKernel();
  platform::setConsoleBackend(nullptr);

  auto seconds = [](const timeval& a, const timeval& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_usec - a.tv_usec) / 1e6;
  };
  std::printf("  job: %.2f s wall, %.2f s CPU (user %.2f s, system %.2f s), %llu file/clock services%s\n", wall,
              cpu, seconds(r0.ru_utime, r1.ru_utime), seconds(r0.ru_stime, r1.ru_stime),
              static_cast<unsigned long long>(calls), (systemFlags & kSysMailJob) ? " (request NOT cleared)" : "");
  std::printf("  peak memory of the job's process (ru_maxrss): %.1f MB (%.1f MB before the job)\n",
              static_cast<double>(rssAfter) / 1024.0, static_cast<double>(rssBefore) / 1024.0);

  uint64_t expectedInbox = 0, expectedSent = 0;
  expectedAfterJob(expectedInbox, expectedSent);
  MailCheck after = checkMailWorld(root + "mail/");
  std::printf("  after: %llu inbox records (hold rules keep %llu), %llu sent-list records (keep %llu), "
              "%llu links that do not lead back\n",
              static_cast<unsigned long long>(after.inbox), static_cast<unsigned long long>(expectedInbox),
              static_cast<unsigned long long>(after.sent), static_cast<unsigned long long>(expectedSent),
              static_cast<unsigned long long>(after.brokenLinks));
  std::fflush(stdout);
  return 0;
}

// Runs body in a child process; true when it exited with 0.
bool inChild(const std::function<int()>& body) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    int rc = body();
    std::fflush(stdout);
    _exit(rc);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int benchMailJob() {
  std::string root = makeScratch("vbench-mail-");
  if (root.empty()) return 1;
  std::string mailDir = makeDir(root, "mail");
  makeDir(root, "work");
  std::printf("Mail job over %d members x %d mails (mailHoldMonths %d, deletedMailHoldMonths %d)\n", kMembers,
              kMailsEach, kHoldMonths, kDeletedHoldMonths);
  // Built and run in children of their own, so that neither the building
  // nor the reader part below counts in the job's peak memory.
  bool built = inChild([&] {
    double w0 = wallNow();
    uint64_t dataBytes = 0;
    if (!buildMailWorld(mailDir, dataBytes)) return 1;
    std::printf("  before: %d inbox and %d sent-list records, %.1f MB of mail data (written in %.2f s)\n",
                kMembers * kMailsEach, kMembers * kMailsEach, static_cast<double>(dataBytes) / 1e6,
                wallNow() - w0);
    return 0;
  });
  // The job runs in a freshly started copy of this program, so that its
  // peak memory is that of a whole process doing nothing else.
  bool ran = built && inChild([&] {
    execl("/proc/self/exe", "bench_boards", kMailJobArgument, root.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ran) std::fprintf(stderr, "bench_boards: %s\n", built ? "the mail job's process failed" : "writing the mail files failed");
  return ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kMailJobArgument) == 0) return runMailJobProcess(argv[2]);
  int visits = argc > 1 ? std::atoi(argv[1]) : 7;
  if (visits < 1) visits = 1;
  // The mail job first, while this process is small: its own process then
  // starts from little more than the program.
  if (benchMailJob() != 0) return 1;
  std::printf("\n");
  return benchReader(visits);
}
