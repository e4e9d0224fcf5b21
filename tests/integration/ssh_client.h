// OpenSSH's client as a caller's terminal program: `ssh` runs under a
// pseudo-terminal of the test's own, so it asks the host for a pty and
// puts its own terminal into raw mode, as it does for a person. The test
// reads and types on the terminal's master side. A piped client has a
// socket for its standard input and output instead (`... | ssh -T`), whose
// input the test can end.
#pragma once

#include <string>
#include <vector>

namespace velt::itest {

class SshClient {
 public:
  // Starts ssh to 127.0.0.1:port. Host keys are checked against knownHosts
  // when it is given, and not at all otherwise. extra goes before the
  // destination (options), command after it.
  SshClient(int port, const std::string& knownHosts = "", const std::vector<std::string>& extra = {},
            const std::vector<std::string>& command = {}, bool piped = false);
  ~SshClient();
  SshClient(const SshClient&) = delete;
  SshClient& operator=(const SshClient&) = delete;

  bool started() const { return pid_ > 0; }
  // The terminal's master side (-1 once ssh has closed it).
  int fd() const { return master_; }
  // Waits for the text since the last match; false on time-out or when ssh
  // has ended.
  bool expect(const std::string& text, int timeoutMs = 15000);
  void send(const std::string& bytes);
  // A piped client: its standard input ends (ssh sends the end of file in
  // its session), its output is still read.
  void closeInput();
  // The same for a client that may stop taking keys: gives up after
  // timeoutMs; how many bytes went.
  size_t sendWithin(const std::string& bytes, int timeoutMs);
  // Everything ssh wrote on the terminal so far.
  const std::string& all() const { return got_; }
  // Waits for ssh to end; its exit status, or -1 when it had to be killed.
  int wait(int timeoutMs);
  // What ssh wrote on its standard error.
  std::string errors() const;
  // Waits until ssh has settled: asleep, its CPU time unchanged for a few
  // looks in a row. It is then waiting for something that does not come:
  // it has passed on everything typed that the connection takes and does
  // not get more output to show. False when it has not within timeoutMs.
  bool settled(int timeoutMs);
  // Stops the ssh process (SIGSTOP) or lets it go on: a client that takes
  // nothing from its connection any more, as a suspended one does.
  void freeze(bool on);

 private:
  bool readSome(int timeoutMs);
  int pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  std::string got_;
  size_t mark_ = 0;
  std::string errPath_;
};

// The standard options: no escape character, no agent or forwarding, no
// configuration of the machine's own.
std::vector<std::string> sshCommand(int port, const std::string& knownHosts);

}  // namespace velt::itest
