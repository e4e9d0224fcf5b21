#include "platform/pc98_output.h"

#include <cstdio>

namespace velt::platform {

namespace {

constexpr uint8_t kEsc = 0x1B;
// No sequence the system writes comes near this; a longer one is garbage.
constexpr size_t kMaxParams = 32;
constexpr const char* kClearAndHome = "\x1b[2J\x1b[H";

}  // namespace

Pc98OutputTranslator::Pc98OutputTranslator(AmbiguousWidth width) : text_(width) {}

void Pc98OutputTranslator::feed(const uint8_t* bytes, size_t count, std::string& out) {
  size_t i = 0;
  while (i < count) {
    if (state_ == State::Text && !text_.pending()) {
      // Plain ASCII text passes as it is: one append for the whole run.
      size_t end = i;
      while (end < count && bytes[end] < 0x80 && bytes[end] != kEsc) ++end;
      if (end > i) {
        out.append(reinterpret_cast<const char*>(bytes + i), end - i);
        i = end;
        continue;
      }
    }
    feed(bytes[i++], out);
  }
}

void Pc98OutputTranslator::feed(uint8_t byte, std::string& out) {
  switch (state_) {
    case State::Text:
      if (byte == kEsc) {
        text_.finish(out);  // a lead byte right before ESC has lost its trail byte
        state_ = State::Escape;
        return;
      }
      text_.feed(byte, out);
      return;

    case State::Escape:
      if (byte == '[') {
        params_.clear();
        state_ = State::Csi;
      } else if (byte == '*') {
        out += kClearAndHome;
        state_ = State::Text;
      } else if (byte == '=') {
        state_ = State::PositionRow;
      } else if (byte >= 0x20 && byte <= 0x2F) {
        state_ = State::CharsetSelect;  // "ESC ( x", "ESC ) x" and the like
      } else if (byte == kEsc) {
        // The first ESC led nowhere; this one starts over.
      } else if (byte >= 0x30 && byte <= 0x7E) {
        out += static_cast<char>(kEsc);
        out += static_cast<char>(byte);
        state_ = State::Text;
      } else {
        state_ = State::Text;
        feed(byte, out);
      }
      return;

    case State::Csi:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Text;
        csi(byte, out);
      } else if (byte >= 0x20 && byte <= 0x3F && params_.size() < kMaxParams) {
        params_ += static_cast<char>(byte);
      } else {
        state_ = State::Text;
        feed(byte, out);
      }
      return;

    case State::CharsetSelect:
      state_ = State::Text;
      if (byte < 0x20) feed(byte, out);
      return;

    case State::PositionRow:
      if (byte < 0x20) {
        state_ = State::Text;
        feed(byte, out);
        return;
      }
      row_ = byte;
      state_ = State::PositionColumn;
      return;

    case State::PositionColumn: {
      state_ = State::Text;
      if (byte < 0x20) {
        feed(byte, out);
        return;
      }
      char buf[24];
      std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row_ - 0x1F, byte - 0x1F);
      out += buf;
      return;
    }
  }
}

void Pc98OutputTranslator::finish(std::string& out) {
  state_ = State::Text;
  text_.finish(out);
}

void Pc98OutputTranslator::csi(uint8_t final, std::string& out) {
  if (!params_.empty() && params_[0] == '>') {
    if (final == 'h' || final == 'l') privateMode(final == 'h', out);
    return;  // other ">" sequences are PC-98 only
  }
  if (final == 'm') {
    sgr(out);
    return;
  }
  out += "\x1b[";
  out += params_;
  out += static_cast<char>(final);
  if (final == 'J' && params_ == "2") out += "\x1b[H";
}

void Pc98OutputTranslator::privateMode(bool set, std::string& out) {
  // "ESC [>5h" and friends, possibly several modes separated by ';'.
  size_t start = 1;
  while (start <= params_.size()) {
    size_t end = params_.find(';', start);
    if (end == std::string::npos) end = params_.size();
    std::string mode = params_.substr(start, end - start);
    if (mode == "5") {
      cursorHidden_ = set;
      out += set ? "\x1b[?25l" : "\x1b[?25h";
    }
    // Mode 1 (function-key line), 3 (20/25-line screen) and the rest have
    // no counterpart on a VT100-style terminal.
    start = end + 1;
  }
}

void Pc98OutputTranslator::sgr(std::string& out) {
  // The attribute writer ends its parameters with ';' when no colour
  // follows ("7;m"); a VT100 reads the empty last parameter as "reset" and
  // would undo the reverse, so trailing empty parameters are left out.
  std::string kept = params_;
  while (!kept.empty() && kept.back() == ';') kept.pop_back();
  out += "\x1b[";
  out += kept;
  out += 'm';
}

std::string pc98ToUtf8(const std::string& bytes, AmbiguousWidth width) {
  Pc98OutputTranslator t(width);
  std::string out;
  t.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  t.finish(out);
  return out;
}

}  // namespace velt::platform
