// Scripted callers for the crash and soak runs: members of the demo board
// who post on the FREE board, send mail to each other, read their mail and
// log out, over and over, and note every post and mail the host
// acknowledged (the caller saw the store's " ok."), so that the files can
// be checked against it afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace velt::stress {

// Milliseconds of the monotonic clock. (<chrono> cannot be used: the build
// compiles narrow literals to Shift-JIS, which lacks a character it prints.)
int64_t monotonicMs();

struct Member {
  const char* id;
  const char* password;
};

// The demo board's members who take part, in the order of the callers.
extern const Member kCallers[3];

// What the host acknowledged, shared by the callers' threads.
class Acknowledged {
 public:
  struct Post {
    std::string title, text;
  };
  struct Mail {
    std::string to, title, text;
  };
  void post(const Post& p);
  void mail(const Mail& m);
  std::vector<Post> posts() const;
  std::vector<Mail> mails() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Post> posts_;
  std::vector<Mail> mails_;
};

struct CallerCounts {
  uint64_t calls = 0;       // calls that reached the menu
  uint64_t posts = 0;       // acknowledged posts
  uint64_t mails = 0;       // acknowledged mails
  uint64_t mailReads = 0;   // mailbox visits that showed a mail
  uint64_t failures = 0;    // a prompt that did not come (the host was killed, or a fault)
  uint64_t modemLeaks = 0;  // the caller was sent the host's modem commands
};

// One caller's endless round of calls on the line at port. It stops at the
// end of the current step once stop is set. Titles carry the caller number
// and a running number, so that each post and mail is unique within a run.
class BoardCaller {
 public:
  BoardCaller(int number, int port, Acknowledged& log, const std::string& runTag);
  void run(const std::atomic<bool>& stop);
  // One call: log in, post, mail the next caller, read the own mailbox, log
  // out. False when a prompt did not come. Gives up calling once stop is set.
  bool oneCall(const std::atomic<bool>& stop);
  const CallerCounts& counts() const { return counts_; }
  // The prompt the last failed call waited for, and what it had received.
  const std::string& lastFailure() const { return lastFailure_; }

 private:
  int number_;
  int port_;
  Acknowledged& log_;
  std::string runTag_;
  uint64_t sequence_ = 0;
  CallerCounts counts_;
  std::string lastFailure_;
};

}  // namespace velt::stress
