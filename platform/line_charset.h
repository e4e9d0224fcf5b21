// The callers' character set on a line. The host speaks Shift-JIS and the
// PC-98 console's escape sequences; a caller on a utf8 line gets UTF-8 with
// ANSI sequences (Pc98OutputTranslator) and types UTF-8, which reaches the
// host as Shift-JIS (invalid sequences dropped). On a sjis line bytes pass as
// they are. In binary mode (a file transfer) every byte passes untouched in
// both directions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line_backend.h"

namespace velt::platform {

class Pc98OutputTranslator;
class Utf8ToSjis;

class CallerCharset {
 public:
  explicit CallerCharset(LineCharset charset);
  ~CallerCharset();

  // A byte from the host for the caller.
  void output(uint8_t byte, std::string& out);
  void output(const uint8_t* bytes, size_t count, std::string& out);
  // A byte from the caller for the host.
  void input(uint8_t byte, std::string& out);
  void input(const uint8_t* bytes, size_t count, std::string& out);
  // Binary mode on or off. Text cut off by the switch is ended first (into
  // out, for the caller) so that no half character precedes the file.
  void setBinary(bool on, std::string& out);
  bool binary() const { return binary_; }
  bool translating() const { return charset_ == LineCharset::Utf8 && !binary_; }
  // A new caller: no half sequence carries over.
  void reset();
  // The caller's input so far is dropped: a half sequence is forgotten.
  void resetInput();
  // The caller's terminal turned out to speak this (an `auto` line); also
  // starts afresh as reset() does.
  void select(LineCharset charset);
  LineCharset charset() const { return charset_; }

 private:
  LineCharset charset_;
  bool binary_ = false;
  std::unique_ptr<Pc98OutputTranslator> toCaller_;
  std::unique_ptr<Utf8ToSjis> fromCaller_;
};

}  // namespace velt::platform
