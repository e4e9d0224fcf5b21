#include "tests/stress/board_callers.h"

#include <time.h>
#include <unistd.h>

#include <memory>

#include "tests/integration/demo_board.h"

namespace velt::stress {

int64_t monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

const Member kCallers[3] = {{"TARO", "taro"}, {"HANAKO", "hanako"}, {"SYSOP", "sysop"}};

void Acknowledged::post(const Post& p) {
  std::lock_guard<std::mutex> guard(mutex_);
  posts_.push_back(p);
}

void Acknowledged::mail(const Mail& m) {
  std::lock_guard<std::mutex> guard(mutex_);
  mails_.push_back(m);
}

std::vector<Acknowledged::Post> Acknowledged::posts() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return posts_;
}

std::vector<Acknowledged::Mail> Acknowledged::mails() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return mails_;
}

BoardCaller::BoardCaller(int number, int port, Acknowledged& log, const std::string& runTag)
    : number_(number), port_(port), log_(log), runTag_(runTag) {}

void BoardCaller::run(const std::atomic<bool>& stop) {
  while (!stop) {
    if (!oneCall(stop) && !stop) ++counts_.failures;
    // A second's pause, as a person makes; the line may still be hanging up
    // and setting up its modem when the next call comes.
    for (int i = 0; i < 5 && !stop; ++i) usleep(200000);
  }
}

namespace {

// A script step: wait for the text, then type.
struct Step {
  const char* expect;
  std::string send;
};

}  // namespace

bool BoardCaller::oneCall(const std::atomic<bool>& stop) {
  // After a call the line hangs up and re-initialises its modem; a caller
  // who comes meanwhile is turned away, and calls again a moment later.
  std::unique_ptr<itest::Caller> connection;
  std::string turnedAway;
  for (int attempt = 0; attempt < 8 && !connection && !stop; ++attempt) {
    connection = std::make_unique<itest::Caller>(port_);
    if (connection->connected() && connection->expect("User_ID :", 10000)) break;
    turnedAway = connection->all();
    // The modem answered while the host was still setting it up, and the
    // host's commands went to the caller as data.
    if (turnedAway.find("AT") != std::string::npos) ++counts_.modemLeaks;
    connection.reset();
    usleep(250000);
  }
  if (!connection) {
    lastFailure_ = "the line never answered: " + turnedAway;
    return false;
  }
  itest::Caller& line = *connection;
  auto run = [&](const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (!line.expect(s.expect, 15000)) {
        lastFailure_ = std::string("never saw ") + s.expect + " after: " + line.unread();
        return false;
      }
      line.send(s.send);
    }
    return true;
  };
  // The store's acknowledgement: "書き込み中" and, once the record is
  // written, " ok.".
  auto stored = [&](const char* what) {
    if (line.expect("書き込み中", 15000) && line.expect(" ok.", 15000)) return true;
    lastFailure_ = std::string(what) + " not stored: " + line.unread();
    return false;
  };
  const Member& me = kCallers[number_];
  const Member& to = kCallers[(number_ + 1) % 3];
  line.send(std::string(me.id) + "\r");
  if (!run({{"PassWord:", std::string(me.password) + "\r"}})) return false;
  // A login with news and mail can fill more than a page: the host then
  // waits for a key without a prompt, as a page pause does.
  bool menu = false;
  for (int page = 0; page < 6 && !menu; ++page) {
    menu = line.expect("Command?", 3000);
    if (!menu) line.send("\r");
  }
  if (!menu) {
    lastFailure_ = "no menu after login: " + line.unread();
    return false;
  }
  ++counts_.calls;

  // A post on the FREE board.
  std::string tag = runTag_ + "-" + std::to_string(number_) + "-" + std::to_string(++sequence_);
  Acknowledged::Post post{"post " + tag, "text of post " + tag + "\r\nsecond line\r\n"};
  line.send("FREE\r");
  if (!run({{"/Command?(?:Help):", "W\r"},
            {"Title:", post.title + "\r"},
            {"です。", "text of post " + tag + "\rsecond line\r/ES\r"}}))
    return false;
  if (!stored("post")) return false;
  log_.post(post);
  ++counts_.posts;

  // A mail to the next caller.
  Acknowledged::Mail mail{to.id, "mail " + tag, "text of mail " + tag + "\r\n"};
  if (!run({{"/Command?(?:Help):", "MSEND\r"},
            {"(Yes/[No]):", "N\r"},
            {"User_ID :", std::string(to.id) + "\r"},
            {"Title:", mail.title + "\r"},
            {"です。", "text of mail " + tag + "\r/ES\r"},
            {"バイナリファイルを登録しますか？(Yes/[No]):", "N\r"}}))
    return false;
  if (!stored("mail")) return false;
  log_.mail(mail);
  ++counts_.mails;
  if (!run({{"(Yes/No):", "N\r"}})) return false;

  // The own mailbox: read the first mail, then log out.
  if (!run({{"Command?", "MREAD\r"}})) return false;
  // The reader's prompt ends in "(?:Help):", the menu's (an empty mailbox)
  // in "(?:help):".
  if (!line.expect("elp):", 15000)) {
    lastFailure_ = "no prompt after MREAD: " + line.unread();
    return false;
  }
  size_t mark = line.all().size() - line.unread().size();
  if (line.all()[mark - 6] == 'H') {
    line.send("1\r");
    if (!line.expect("/Command?(?:Help):", 15000)) {
      lastFailure_ = "mail not shown: " + line.unread();
      return false;
    }
    ++counts_.mailReads;
  }
  line.send("BYE\r");
  if (!line.expect("ご利用ありがとうございました.", 15000)) {
    lastFailure_ = "no logout: " + line.unread();
    return false;
  }
  return true;
}

}  // namespace velt::stress
