#include "platform/pc98_keys.h"

namespace velt::platform {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kUp = 0x0B;
constexpr uint8_t kDown = 0x0A;
constexpr uint8_t kRight = 0x0C;
constexpr uint8_t kLeft = 0x08;
constexpr uint8_t kBackspace = 0x08;
constexpr size_t kMaxParams = 16;
// What the application-mode keypad's "ESC O j" ... "ESC O y" stand for.
constexpr char kKeypad[] = "*+,-./0123456789";

// Cursor keys share their final byte in both the CSI and the SS3 forms.
int cursorKey(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    default:
      return -1;
  }
}

}  // namespace

Pc98KeyDecoder::Pc98KeyDecoder(bool utf8Input) : utf8Input_(utf8Input) {}

bool Pc98KeyDecoder::pending() const { return state_ != State::Ground || utf8_.pending(); }

void Pc98KeyDecoder::flushPending(std::string& keys) {
  if (state_ == State::Escape) keys += static_cast<char>(kEsc);
  state_ = State::Ground;
  params_.clear();
  skip_ = 0;
  utf8_.reset();
}

void Pc98KeyDecoder::feed(const uint8_t* bytes, size_t count, std::string& keys) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    switch (state_) {
      case State::Ground:
        ground(b, keys);
        break;
      case State::Escape:
        if (b == '[') {
          params_.clear();
          state_ = State::Csi;
        } else if (b == 'O') {
          params_.clear();
          state_ = State::Ss3;
        } else if (b == kEsc) {
          keys += static_cast<char>(kEsc);  // ESC ESC: the first one was a key
        } else {
          keys += static_cast<char>(kEsc);  // ESC then another key (Alt+key)
          state_ = State::Ground;
          ground(b, keys);
        }
        break;
      case State::Csi:
        csi(b, keys);
        break;
      case State::CsiLinux:
        state_ = State::Ground;
        if (b < 0x40 || b > 0x7E) ground(b, keys);
        break;
      case State::Mouse:
        if (--skip_ == 0) state_ = State::Ground;
        break;
      case State::Ss3:
        ss3(b, keys);
        break;
    }
  }
}

void Pc98KeyDecoder::csi(uint8_t b, std::string& keys) {
  if (b == '[' && params_.empty()) {
    state_ = State::CsiLinux;  // the Linux console's F1-F5
  } else if (b == 'M' && params_.empty()) {
    state_ = State::Mouse;  // a mouse report: button, column and row follow
    skip_ = 3;
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::Ground;
    csiFinal(b, keys);
  } else if (b >= 0x20 && b <= 0x3F) {
    if (params_.size() < kMaxParams) params_ += static_cast<char>(b);
  } else {
    state_ = State::Ground;  // broken sequence: drop it
    ground(b, keys);
  }
}

// "ESC O" and its final byte, with modifier digits in between on some
// terminals ("ESC O2P").
void Pc98KeyDecoder::ss3(uint8_t b, std::string& keys) {
  if (b >= 0x30 && b <= 0x3F && params_.size() < kMaxParams) {
    params_ += static_cast<char>(b);
    return;
  }
  state_ = State::Ground;
  if (b >= 0x40 && b <= 0x7E)
    ss3Final(b, keys);
  else
    ground(b, keys);
}

void Pc98KeyDecoder::ground(uint8_t b, std::string& keys) {
  bool afterCr = afterCr_;
  afterCr_ = false;
  if (b >= 0x80) {
    if (utf8Input_)
      utf8_.feed(b, keys);
    else
      keys += static_cast<char>(b);
    return;
  }
  utf8_.reset();  // an ASCII byte ends any UTF-8 sequence cut short
  switch (b) {
    case kEsc:
      state_ = State::Escape;
      return;
    case kCr:
      keys += static_cast<char>(kCr);
      afterCr_ = true;
      return;
    case 0x0A:
    case 0x00:
      // CR LF and CR NUL are one Enter; a lone LF is Enter too (0x0A as a
      // key would be cursor down).
      if (afterCr) return;
      if (b == 0x0A) keys += static_cast<char>(kCr);
      else keys += '\0';
      return;
    case 0x7F:
      keys += static_cast<char>(kBackspace);
      return;
    default:
      keys += static_cast<char>(b);
  }
}

void Pc98KeyDecoder::csiFinal(uint8_t final, std::string& keys) {
  int cursor = cursorKey(final);
  if (cursor >= 0) {
    keys += static_cast<char>(cursor);
    return;
  }
  // "ESC [3~" and "ESC [3;5~" (Delete with modifiers).
  if (final == '~' && (params_ == "3" || params_.rfind("3;", 0) == 0)) keys += static_cast<char>(kBackspace);
}

void Pc98KeyDecoder::ss3Final(uint8_t final, std::string& keys) {
  int cursor = cursorKey(final);
  if (cursor >= 0) {
    keys += static_cast<char>(cursor);
    return;
  }
  if (final == 'M') {
    keys += static_cast<char>(kCr);
    afterCr_ = true;
    return;
  }
  // The keypad in application mode (left on by an earlier program) sends
  // its digits and signs this way: they are the keys printed on it.
  if (final >= 'j' && final <= 'y') keys += kKeypad[final - 'j'];
}

std::string pc98Keys(const std::string& raw, bool utf8Input) {
  Pc98KeyDecoder d(utf8Input);
  std::string keys;
  d.feed(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), keys);
  d.flushPending(keys);
  return keys;
}

}  // namespace velt::platform
