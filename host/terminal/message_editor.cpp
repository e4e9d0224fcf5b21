// The message line editor.
#include "host/terminal/message_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr size_t kBufferSize = 512;
constexpr uint32_t kIncludeBlock = 1024;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr size_t kLabelPrefix = 4;

constexpr const char* kRuler =
    "----*----+----*----+----*----+----*----+----*----+----*----+----*----+";

// The editor's output buffer: written to the work file whenever it is full,
// before an included file, and at the end.
class OutputBuffer {
 public:
  explicit OutputBuffer(int handle) : handle_(handle) {}

  void append(const char* bytes, size_t count) {
    while (count > 0) {
      size_t n = std::min(count, kBufferSize - fill_);
      std::memcpy(buffer_.data() + fill_, bytes, n);
      fill_ += n;
      bytes += n;
      count -= n;
      if (fill_ == kBufferSize) flush();
    }
  }

  void flush() {
    if (fill_ > 0) write(buffer_.data(), static_cast<uint32_t>(fill_));
    fill_ = 0;
  }

  // A write the work file does not take whole (a full disk) is remembered:
  // the text in the file is then not what was typed, and must not be stored
  // as if it were.
  void write(const void* bytes, uint32_t count) {
    if (handle_ < 0 || dos::write(handle_, bytes, count) != static_cast<int32_t>(count)) failed_ = true;
  }

  int handle() const { return handle_; }
  bool failed() const { return failed_ || handle_ < 0; }

 private:
  std::array<char, kBufferSize> buffer_{};
  size_t fill_ = 0;
  int handle_;
  bool failed_ = false;
};

// The "/E" labels, one per channel: the activity label is a reference that
// the console reads at any time, so it must outlive the editor's frame.
const char* editLabel(const char* activity) {
  static char labels[kMaxChannels][kLabelPrefix * 2 + 3];
  char* label = labels[currentTask() % kMaxChannels];
  // A copy first: the old label may be this very buffer.
  std::string old = activity ? std::string(activity).substr(0, kLabelPrefix + 1) : std::string();
  size_t n = sjisFitLength(old, kLabelPrefix);
  std::snprintf(label, sizeof labels[0], "%.*s/E", static_cast<int>(n), old.data());
  return label;
}

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

void runCommandLine(const char* command) {
  putString("Command>[");
  putString(command);
  pagedLine("]");
  if (runOperatorCommand(command) != 0) colourLine("コマンドが実行できません.", kAttrRed);
}

// Copies a file into the work file, block by block, without the end-of-file
// mark at the end of a block; each block is shown as it goes in.
void includeFile(OutputBuffer& out, const char* name) {
  out.flush();
  int in = dos::open(name, dos::OpenMode::ReadOnly);
  if (in < 0) {
    char text[320];
    std::snprintf(text, sizeof text, "ファイルがオープンできません. (%s)", name);
    colourLine(text, kAttrRed);
    return;
  }
  std::array<uint8_t, kIncludeBlock> block{};
  for (;;) {
    int32_t got = dos::read(in, block.data(), kIncludeBlock);
    if (got < 0) got = 0;
    uint32_t n = static_cast<uint32_t>(got);
    if (n > 0 && block[n - 1] == kEndOfFile) --n;
    if (n > 0) {
      out.write(block.data(), n);
      pagedBlock(block.data(), n);
    }
    if (n < kIncludeBlock) break;
  }
  dos::close(in);
}

// A saved text the work file could not hold whole: the caller hears it and
// the sysop reads it in the event log; the text counts as abandoned.
int textNotKept() {
  colourLine("ディスクに書き込めないため, 本文は保存できませんでした.", kAttrRed);
  platform::logEvent(currentTask(), "error", "cannot write " + dos::hostPath(workFile(kWorkText)) +
                                                 ": the text typed is not stored");
  return -1;
}

enum class Answer { Save, Abandon, Continue, Lost };

// The question after "//".
Answer askEnd() {
  ChannelContext& ch = ownChannel();
  while (ch.endFlags == 0) {
    colourPrompt("[S:終了/C:中止/N:続行]?", kAttrCyan);
    char answer[8] = {};
    getLine(answer, 5);
    if (ch.endFlags != 0) break;
    if (std::strcmp(answer, "S") == 0 || std::strcmp(answer, "s") == 0) return Answer::Save;
    if (std::strcmp(answer, "C") == 0 || std::strcmp(answer, "c") == 0) return Answer::Abandon;
    if (std::strcmp(answer, "N") == 0 || std::strcmp(answer, "n") == 0) return Answer::Continue;
  }
  return Answer::Lost;
}

enum class LineResult { Text, Next, Saved, Abandoned, Lost };

// Classifies a line that begins with "/".
LineResult command(OutputBuffer& out, const char* line) {
  putByte('\r');
  if (equalsNoCase(line, "/ES")) return LineResult::Saved;
  if (std::strcmp(line, "/?") == 0) {
    colourLine(" '//'で終了. '/ES'でSave&終了.'/?'でこのメッセージ.", kAttrYellow);
    return LineResult::Next;
  }
  bool console = currentTask() == 0;
  if (console && line[1] == 'S') {
    runCommandLine(line + 2);
    return LineResult::Next;
  }
  if (console && line[1] == 'U') {
    includeFile(out, line + 2);
    return LineResult::Next;
  }
  if (std::strcmp(line, "//") == 0) {
    switch (askEnd()) {
      case Answer::Save: return LineResult::Saved;
      case Answer::Abandon: return LineResult::Abandoned;
      case Answer::Continue: return LineResult::Next;
      case Answer::Lost: return LineResult::Lost;
    }
  }
  return LineResult::Text;
}

int editLoop(OutputBuffer& out) {
  ChannelContext& ch = ownChannel();
  char line[256];
  while (ch.endFlags == 0) {
    int n = getEditLine(line);
    if (ch.endFlags != 0) break;
    if (line[0] == '/') {
      switch (command(out, line)) {
        case LineResult::Saved: return 0;
        case LineResult::Abandoned: return -1;
        case LineResult::Lost: return -1;
        case LineResult::Next: continue;
        case LineResult::Text: break;
      }
    }
    putString("\r\n");
    out.append(line, static_cast<size_t>(n));
    out.append("\r\n", 2);
  }
  return -1;
}

}  // namespace

int editMessage() {
  ChannelContext& ch = ownChannel();
  const char* before = ch.activity;
  setActivity(editLabel(before));
  ch.statusFlags |= kStatusHoldNotices;
  colourLine("終了は '//'  ヘルプは '/?'  です。", kAttrYellow);
  pagedLine(kRuler);
  OutputBuffer out(createWork(kWorkText));
  int result = editLoop(out);
  out.flush();
  if (out.handle() >= 0) dos::close(out.handle());
  if (result == 0 && out.failed()) result = textNotKept();
  setActivity(before);
  ch.statusFlags &= static_cast<uint16_t>(~kStatusHoldNotices);
  return result;
}

}  // namespace velt
