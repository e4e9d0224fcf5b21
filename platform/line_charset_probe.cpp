#include "platform/line_charset_probe.h"

namespace velt::platform {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxAnswer = 16;  // ESC [ row ; col R with room to spare
constexpr int kUtf8Column = 2;
constexpr int kSjisColumn = 3;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a complete cursor position report at the start of text, 0
// while it may still be one, -1 when it cannot be one. Stores the column.
int reportLength(std::string_view text, int& column) {
  size_t i = 1;
  if (text.size() < 2) return 0;
  if (text[1] != '[') return -1;
  for (int field = 0; field < 2; ++field) {
    ++i;
    size_t digits = i;
    int value = 0;
    while (i < text.size() && isDigit(text[i]) && i - digits < 4) value = value * 10 + (text[i++] - '0');
    if (i >= text.size()) return 0;
    if (i == digits) return -1;
    char end = text[i];
    if (field == 0 && end != ';') return -1;
    if (field == 1 && end != 'R') return -1;
    column = value;
  }
  return static_cast<int>(i + 1);
}

}  // namespace

const char* charsetName(LineCharset charset) { return charset == LineCharset::Utf8 ? "UTF-8" : "SJIS"; }

void CharsetProbe::start(uint64_t nowMs) {
  waiting_ = true;
  late_ = false;
  halfAnswer_ = false;
  deadlineMs_ = nowMs + kCharsetProbeWaitMs;
  column_ = 0;
  held_.clear();
}

bool CharsetProbe::feed(const uint8_t* bytes, size_t count, std::string& other) {
  if (!waiting_) return false;
  return scan(bytes, count, other);
}

void CharsetProbe::feedLate(const uint8_t* bytes, size_t count, std::string& other) {
  if (!late_) {
    other.append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  int column = column_;
  if (scan(bytes, count, other)) late_ = false;
  column_ = column;  // too late to count: the call speaks the fallback
}

void CharsetProbe::endLate(std::string& other) {
  late_ = false;
  // Half an answer whose rest never came is dropped; bytes held since
  // the deadline (a function key cut short) are the caller's.
  if (!halfAnswer_) other += held_;
  halfAnswer_ = false;
  held_.clear();
}

// Takes the answer out of the bytes, the rest goes to other; true once the
// whole answer has come (what followed it is in other too).
bool CharsetProbe::scan(const uint8_t* bytes, size_t count, std::string& other) {
  for (size_t i = 0; i < count; ++i) {
    char c = static_cast<char>(bytes[i]);
    if (held_.empty() && bytes[i] != kEsc) {
      other.push_back(c);
      continue;
    }
    held_.push_back(c);
    if (parse(other)) {
      // What came after the answer is the caller's typing.
      other.append(reinterpret_cast<const char*>(bytes + i + 1), count - i - 1);
      return true;
    }
  }
  return false;
}

// Looks at the held bytes: true once they are a whole answer. Bytes that
// cannot begin one are passed on.
bool CharsetProbe::parse(std::string& other) {
  int column = 0;
  int length = reportLength(held_, column);
  if (length > 0) {
    column_ = column;
    halfAnswer_ = false;
    held_.erase(0, static_cast<size_t>(length));
    other += held_;
    held_.clear();
    return true;
  }
  if (length < 0 || held_.size() > kMaxAnswer) {
    if (halfAnswer_) {
      // What the terminal began before the deadline did not end as an
      // answer: it is dropped all the same (nobody types ESC [ so soon),
      // and the byte that broke it off is looked at afresh.
      halfAnswer_ = false;
      char last = held_.back();
      held_.clear();
      if (static_cast<uint8_t>(last) == kEsc) {
        held_.push_back(last);
      } else {
        other.push_back(last);
      }
      return false;
    }
    // Another escape sequence (a function key): the caller's, not ours.
    other += held_;
    held_.clear();
  }
  return false;
}

LineCharset CharsetProbe::finish(LineCharset fallback, std::string& other) {
  waiting_ = false;
  late_ = column_ == 0;
  // An answer the deadline cut in two (a slow link) stays held for the late
  // watch: its rest may still come, and none of it is typing.
  halfAnswer_ = late_ && !held_.empty();
  if (!halfAnswer_) {
    other += held_;
    held_.clear();
  }
  if (column_ == kUtf8Column) return LineCharset::Utf8;
  if (column_ == kSjisColumn) return LineCharset::Sjis;
  return fallback;
}

}  // namespace velt::platform
