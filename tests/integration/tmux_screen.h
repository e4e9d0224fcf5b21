// A terminal for a test: tmux, detached, on a socket of its own, running
// one command in a UTF-8 locale; the test reads its screen and types keys.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/integration/host_process.h"

namespace velt::itest {

class Tmux {
 public:
  Tmux(const std::string& command, int columns, int rows, const std::string& name)
      : socket_("velt-" + name + "-" + std::to_string(getpid())) {
    run("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " '" + command + "'");
  }
  ~Tmux() { run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;
  std::string screen() { return commandOutput(prefix() + "capture-pane -p -J 2>/dev/null"); }
  // Looks at the screen every 0.1 s until it shows text, for at most 10 s.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }
  // Keys as tmux's send-keys -l takes them: literally.
  void type(const std::string& keys) { run("send-keys -l '" + keys + "'"); }
  // The terminal changes size, as when a client of another size attaches.
  void resize(int columns, int rows) {
    run("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

 private:
  std::string prefix() const { return "LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null "; }
  void run(const std::string& args) { (void)!system((prefix() + args + " >/dev/null 2>&1").c_str()); }
  std::string socket_;
};

}  // namespace velt::itest
