#include "platform/line_ssh_key.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velt::platform {
namespace {

constexpr size_t kMaxKeyFileBytes = 16384;

std::string systemError() { return std::strerror(errno); }

// Reads a key file that only its owner may read. Returns false with error
// set; missing is set (and error empty) when there is no file at all.
bool readKeyFile(const std::string& path, std::string& text, bool& missing, std::string& error) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return false;
    }
    error = "ホスト鍵 " + path + " が読めません: " + systemError() + ".";
    return false;
  }
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    error = "ホスト鍵 " + path + " は普通のファイルではありません.";
    ok = false;
  } else if (ok && (st.st_mode & 077) != 0) {
    error = "ホスト鍵 " + path + " が他の利用者にも読めます (chmod 600 で直してください).";
    ok = false;
  } else if (ok && st.st_size > static_cast<off_t>(kMaxKeyFileBytes)) {
    error = "ホスト鍵 " + path + " が壊れています (大きすぎます).";
    ok = false;
  }
  char buffer[4096];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "ホスト鍵 " + path + " が読めません: " + systemError() + ".";
      ok = false;
    }
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxKeyFileBytes) {
      error = "ホスト鍵 " + path + " が壊れています (大きすぎます).";
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

bool writeAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Saves the key's text with mode 0600 under a temporary name first, so
// that no half-written key is ever found at path, and never over a key
// another process made meanwhile.
bool saveKeyFile(const std::string& path, const std::string& text, std::string& error) {
  std::string temp = path + ".new";
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "ホスト鍵 " + path + " を作れません: " + systemError() + ".";
    return false;
  }
  bool ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::link(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) error = "ホスト鍵 " + path + " を作れません: " + systemError() + ".";
  ::unlink(temp.c_str());
  return ok;
}

bool makeKey(const std::string& path, ssh_key& key, std::string& error) {
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
    error = "ホスト鍵を作れません.";
    return false;
  }
  char* text = nullptr;
  if (ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text) != SSH_OK || text == nullptr) {
    error = "ホスト鍵を作れません.";
    return false;
  }
  std::string saved(text);
  ssh_string_free_char(text);
  return saveKeyFile(path, saved, error);
}

bool loadKey(const std::string& path, const std::string& text, ssh_key& key, std::string& error) {
  if (ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
    key = nullptr;
    error = "ホスト鍵 " + path + " が壊れています.";
    return false;
  }
  if (ssh_key_type(key) != SSH_KEYTYPE_ED25519 || !ssh_key_is_private(key)) {
    error = "ホスト鍵 " + path + " は Ed25519 の秘密鍵ではありません.";
    return false;
  }
  return true;
}

}  // namespace

std::string sshFingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) return {};
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ssh_clean_pubkey_hash(&hash);
  if (text == nullptr) return {};
  std::string result(text);
  ssh_string_free_char(text);
  return result;
}

SshServer::~SshServer() {
  if (bind_ != nullptr) ssh_bind_free(bind_);
}

bool SshServer::open(const std::string& keyPath, std::string& error) {
  ssh_init();
  std::string text;
  bool missing = false;
  ssh_key key = nullptr;
  bool ok = readKeyFile(keyPath, text, missing, error);
  if (ok) {
    ok = loadKey(keyPath, text, key, error);
  } else if (missing) {
    ok = makeKey(keyPath, key, error);
    created_ = ok;
  }
  if (ok) {
    fingerprint_ = sshFingerprint(key);
    bind_ = ssh_bind_new();
    ok = bind_ != nullptr;
    if (!ok) error = "SSH を準備できません.";
  }
  if (!ok) {
    if (key != nullptr) ssh_key_free(key);
    return false;
  }
  // No system-wide server configuration: the line behaves the same on
  // every machine.
  bool no = false;
  ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_PROCESS_CONFIG, &no);
  // The bind owns the key from here on.
  if (ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
    ssh_key_free(key);
    error = "SSH にホスト鍵を設定できません.";
    return false;
  }
  return true;
}

}  // namespace velt::platform
