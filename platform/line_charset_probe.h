// Finds out which character set a caller's terminal decodes, at the start
// of a call on an `auto` line. The probe is one narrow non-ASCII character
// in UTF-8 (é, the bytes C3 A9), which a Shift-JIS terminal shows as two
// half-width katakana: after a carriage return and the probe, a terminal
// asked for its cursor position (ESC [6n) answers column 2 if it decodes
// UTF-8 and column 3 if it decodes Shift-JIS. The probe is then erased. A
// terminal that does not answer within a second gets the line's fallback;
// should its answer still come (a slow link), within some seconds more, it
// is dropped rather than taken for the caller's typing, and so is an answer
// the deadline cut in two, whether or not its rest comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line_backend.h"

namespace velt::platform {

constexpr uint64_t kCharsetProbeWaitMs = 1000;
// How long after the wait a late answer is still looked for.
constexpr uint64_t kCharsetProbeLateMs = 15000;

class CharsetProbe {
 public:
  // The bytes for the caller, sent as they are: the probe and the question.
  static constexpr std::string_view kRequest = "\r\xC3\xA9\x1b[6n";
  // Erases the probe again (the caller is at its line's start).
  static constexpr std::string_view kErase = "\r\x1b[K";

  void start(uint64_t nowMs);
  bool waiting() const { return waiting_; }
  // The caller's bytes while waiting: the answer is taken out, other bytes
  // are appended to other (the caller typed ahead). True once the answer
  // has come or the caller sent too much for one.
  bool feed(const uint8_t* bytes, size_t count, std::string& other);
  bool expired(uint64_t nowMs) const { return waiting_ && nowMs >= deadlineMs_; }
  // Ends the wait: the character set the answer shows, or fallback when
  // there was none (or a column that fits neither). Half an answer stays
  // held for the late watch.
  LineCharset finish(LineCharset fallback, std::string& other);
  // The column the terminal reported; 0 when none.
  int column() const { return column_; }

  // After a wait that ended without an answer: the caller's bytes pass to
  // other, all but one late answer, which is dropped. lateExpired tells
  // when to stop looking; endLate passes on what is still held.
  bool watchingLate() const { return late_; }
  void feedLate(const uint8_t* bytes, size_t count, std::string& other);
  bool lateExpired(uint64_t nowMs) const { return late_ && nowMs >= deadlineMs_ + kCharsetProbeLateMs; }
  void endLate(std::string& other);

 private:
  bool parse(std::string& other);
  bool scan(const uint8_t* bytes, size_t count, std::string& other);

  bool waiting_ = false;
  bool late_ = false;
  uint64_t deadlineMs_ = 0;
  int column_ = 0;
  std::string held_;  // bytes from an escape on, until the answer is complete
  bool halfAnswer_ = false;  // held_ began before the deadline: the terminal's, cut off
};

// The name shown on the console and in the log: "UTF-8" or "SJIS".
const char* charsetName(LineCharset charset);

}  // namespace velt::platform
