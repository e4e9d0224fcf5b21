// A program of the project on the slave side of a pseudo-terminal (80 x 25),
// in a Shift-JIS locale so that its output arrives untranslated: the
// configuration utility, or the host with its console, driven with the keys
// an operator types.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

namespace velt::itest {

class PtyProgram {
 public:
  PtyProgram() = default;
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Starts `program [argument]` in dir; an empty argument passes none.
  bool start(const std::string& program, const std::string& argument, const std::string& dir);
  void send(const std::string& keys);
  // Waits for needle in the output not yet consumed, and consumes up to its end.
  bool expect(const std::string& needle, int timeoutMs = 5000);
  void signal(int sig);
  // Exit status, or -1 when the program did not end in time.
  int wait(int timeoutMs);
  const std::string& output() const { return output_; }
  // The pseudo-terminal's modes as the program left them.
  bool terminalModes(termios& modes) const { return tcgetattr(master_, &modes) == 0; }
  // Sets them, as a shell does while the program is stopped.
  bool setTerminalModes(const termios& modes) { return tcsetattr(master_, TCSANOW, &modes) == 0; }

 private:
  bool readSome(int timeoutMs);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  size_t consumed_ = 0;
};

}  // namespace velt::itest
