// The host key of the SSH lines: one Ed25519 key in the data directory,
// made on the first start and readable only by the host's user. Callers'
// clients remember it, so it must survive restarts unchanged; a key file
// that cannot be used stops the SSH line, never the host.
#pragma once

#include <string>

struct ssh_bind_struct;
struct ssh_key_struct;

namespace velt::platform {

// The server side every SSH connection of one line is accepted with: the
// host key and the protocol settings.
class SshServer {
 public:
  SshServer() = default;
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Reads the key at keyPath, or makes and saves a new one when there is no
  // file. False with error set when the file is unreadable, damaged, of
  // another kind, or readable by other users.
  bool open(const std::string& keyPath, std::string& error);
  ssh_bind_struct* bind() const { return bind_; }
  // "SHA256:..." as OpenSSH's client shows it.
  const std::string& fingerprint() const { return fingerprint_; }
  // The key was made by this open().
  bool created() const { return created_; }

 private:
  ssh_bind_struct* bind_ = nullptr;
  std::string fingerprint_;
  bool created_ = false;
};

// The key's SHA-256 fingerprint; empty when it cannot be computed.
std::string sshFingerprint(ssh_key_struct* key);

}  // namespace velt::platform
