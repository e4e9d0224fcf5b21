// The operator's commands on files: rewriting a text file of the data
// directory and the console log.
#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/sysop/operator_commands.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/message_editor.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "shared/date_text.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

constexpr int kConsole = 0;
constexpr int kTextNameLimit = 8;
constexpr int kLogPathLimit = 30;
constexpr uint8_t kDosEndOfFile = 0x1A;

// The copy of the new text is made beside the old file and renamed over it
// only when every byte arrived, so a full disk never leaves half a file.
std::string scratchPath(const std::string& path) {
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".~%d", currentTask());
  return path + suffix;
}

// Refuses a name that cannot be a text file before the editor runs, so that
// no typing is lost to a bad name. A file that does not exist yet is tried
// by creating it (and removing it again).
bool nameUsable(const std::string& path) {
  int handle = dos::open(path, dos::OpenMode::ReadOnly);
  if (handle >= 0) {
    dos::close(handle);
    return true;
  }
  handle = dos::create(path);
  if (handle < 0) return false;
  pagedLine("新しいファイルです.");
  dos::close(handle);
  dos::remove(path);
  return true;
}

// Copies work file 1 over the text file. false when it could not be done
// (the old file is then as it was).
bool replaceWithWorkText(const std::string& path) {
  int source = openWork(kWorkText);
  if (source < 0) return false;
  std::string scratch = scratchPath(path);
  int destination = dos::create(scratch);
  if (destination < 0) {
    dos::close(source);
    return false;
  }
  putString("処理中");
  bool copied = copyAll(destination, source) >= 0;
  copied = dos::close(destination) == 0 && copied;
  dos::close(source);
  if (copied && dos::rename(scratch, path) == 0) return true;
  dos::remove(scratch);
  return false;
}

// Opens the log for appending: at its end, or on its last byte when that is
// the DOS end-of-file mark, so the new text replaces the mark.
int openLogFile(const std::string& path) {
  int handle = dos::open(path, dos::OpenMode::ReadWrite);
  if (handle < 0) return dos::create(path);
  int64_t size = dos::seek(handle, 0, dos::SeekFrom::End);
  if (size > 0) {
    uint8_t last = 0;
    dos::seek(handle, size - 1, dos::SeekFrom::Start);
    if (dos::read(handle, &last, 1) == 1 && last == kDosEndOfFile) dos::seek(handle, size - 1, dos::SeekFrom::Start);
    else dos::seek(handle, 0, dos::SeekFrom::End);
  }
  return handle;
}

}  // namespace

std::string textFileName(const char* typed) {
  std::string name;
  for (const char* p = typed; *p; ++p) {
    auto byte = static_cast<uint8_t>(*p);
    // A backslash byte is refused even as the second byte of a double-byte
    // character: the file services turn every backslash into "/".
    if (byte < 0x20 || byte == '/' || byte == '\\' || byte == ':' || byte == '.' || byte == 0x7F) return "";
    name += (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : static_cast<char>(byte);
  }
  return name;
}

std::string defaultLogName(const uint8_t stamp[7]) {
  return dayFileName(stamp, ".LOG");
}

void editTextFile() {
  newLine();
  pagedLine("ファイル名を入力して下さい.");
  colourPrompt("Input:", kAttrCyan);
  inputField(kTextNameLimit);
  char typed[kTextNameLimit + 1] = {};
  getLine(typed, kTextNameLimit);
  if (ownChannel().endFlags != 0) return;
  // The typed name stays a plain name in the data directory.
  std::string name = textFileName(typed);
  std::string path = name.empty() ? "" : buildPath(fixedString(env.dataPath), name + ".TXT");
  if (path.empty() || !nameUsable(path)) {
    colourLine("ファイル名が不正です.", kAttrRed);
    return;
  }
  if (editMessage() == -1) {
    colourLine("中止しました.", kAttrRed);
    return;
  }
  if (!replaceWithWorkText(path)) {
    newLine();
    colourLine("ファイルに書き込めませんでした.", kAttrRed);
    return;
  }
  pagedLine(" ok.");
}

void openConsoleLog() {
  if (currentTask() != kConsole) {
    colourLine("コンソール専用です.", kAttrRed);
    return;
  }
  if (systemFlags & kSysConsoleLog) {
    colourLine("すでにオープンされています.", kAttrRed);
    return;
  }
  newLine();
  pagedLine("ログファイル名を入力して下さい.");
  colourPrompt("File:", kAttrCyan);
  inputField(kLogPathLimit);
  char typed[kLogPathLimit + 1] = {};
  getLine(typed, kLogPathLimit);
  if (ownChannel().endFlags != 0) return;
  // The operator at the console names the log where he wants it: opening
  // that path is what the command is for. It is appended to, never cut.
  std::string path = typed;
  if (path.empty()) {
    path = buildPath(fixedString(env.extPath), defaultLogName(clockStamp));
    pagedLine(("File:" + path).c_str());
  }
  int handle = openLogFile(path);
  if (handle < 0) {
    pagedLine("ログファイルをオープンできません.");
    return;
  }
  pagedLine("ログファイルをオープンしました.");
  logStart(handle);
  systemFlags |= kSysConsoleLog;
}

void closeConsoleLog() {
  if (currentTask() != kConsole) {
    colourLine("コンソール専用です.", kAttrRed);
    return;
  }
  if (!(systemFlags & kSysConsoleLog)) {
    colourLine("ログファイルはオープンされていません.", kAttrRed);
    return;
  }
  logStop();  // the buffered bytes are written and the file is closed
  systemFlags &= static_cast<uint16_t>(~kSysConsoleLog);
  newLine();
  pagedLine("ログファイルをクローズしました.");
}

}  // namespace velt
