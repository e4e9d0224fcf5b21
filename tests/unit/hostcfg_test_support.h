// Support for the utility's screen tests: a BufferConsole with the keys
// queued in advance, and a model of the 80 x 25 PC-98 text screen that plays
// the bytes written back, so a test can read what a row shows and which
// cells are highlighted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "hostcfg/config_data.h"
#include "hostcfg/screen.h"
#include "platform/console.h"
#include "shared/env_config.h"
#include "shared/fixed_string.h"
#include "tests/unit/shared_test_support.h"

namespace velt::hostcfg::testing {

using velt::testing::Bytes;
using velt::testing::readFile;
using velt::testing::TempDir;
using velt::testing::writeFile;

// The keys of the PC-98 keyboard as the utility reads them.
inline const std::string kUp = "\x0b", kDown = "\x0a", kLeft = "\x08", kRight = "\x0c", kEnter = "\r", kEsc = "\x1b";

// The PC-98 console as far as the utility drives it: cursor positioning,
// clear screen, erase to end of line, insert and delete line, backspace,
// the highlight attribute and the cursor switch.
class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  ScreenModel() { clear(); }

  void play(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      uint8_t c = static_cast<uint8_t>(bytes[i]);
      if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end >= bytes.size()) return;
        sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
        continue;
      }
      if (c == 0x08) {
        if (col_ > 0) --col_;
        continue;
      }
      if (c == 0x07) {
        ++bells;
        continue;
      }
      if (c == '\r') {
        col_ = 0;
        continue;
      }
      if (c == '\n') {
        if (row_ < kRows - 1) ++row_;
        continue;
      }
      put(c);
    }
  }

  // The bytes of row r (from 1) with trailing blanks removed.
  std::string row(int r) const {
    std::string s(cells_[static_cast<size_t>(r - 1)].begin(), cells_[static_cast<size_t>(r - 1)].end());
    size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
  }
  // The bytes from column c (from 1) of row r, trailing blanks removed.
  std::string text(int r, int c) const {
    std::string s = row(r);
    return static_cast<size_t>(c - 1) < s.size() ? s.substr(static_cast<size_t>(c - 1)) : std::string();
  }
  bool highlighted(int r, int c) const { return attr_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)]; }
  // The highlighted bytes of row r.
  std::string highlightedText(int r) const {
    std::string s;
    for (int c = 0; c < kColumns; ++c)
      if (attr_[static_cast<size_t>(r - 1)][static_cast<size_t>(c)]) s += cells_[static_cast<size_t>(r - 1)][static_cast<size_t>(c)];
    return s;
  }
  int cursorRow() const { return row_ + 1; }
  int cursorColumn() const { return col_ + 1; }
  bool cursorHidden() const { return cursorHidden_; }
  int bells = 0;

 private:
  void clear() {
    for (auto& r : cells_) r.fill(' ');
    for (auto& r : attr_) r.fill(false);
  }
  void put(uint8_t c) {
    if (col_ >= kColumns) return;
    cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = static_cast<char>(c);
    attr_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = highlight_;
    ++col_;
  }
  void sequence(const std::string& params, char final) {
    if (!params.empty() && params[0] == '>') {
      if (params == ">5") cursorHidden_ = (final == 'h');
      return;
    }
    switch (final) {
      case 'H': {
        int r = 1, c = 1;
        std::sscanf(params.c_str(), "%d;%d", &r, &c);
        row_ = std::clamp(r, 1, kRows) - 1;
        col_ = std::clamp(c, 1, kColumns) - 1;
        break;
      }
      case 'J':
        clear();
        break;
      case 'K':
        for (int c = col_; c < kColumns; ++c) {
          cells_[static_cast<size_t>(row_)][static_cast<size_t>(c)] = ' ';
          attr_[static_cast<size_t>(row_)][static_cast<size_t>(c)] = false;
        }
        break;
      case 'L':
        for (int r = kRows - 1; r > row_; --r) {
          cells_[static_cast<size_t>(r)] = cells_[static_cast<size_t>(r - 1)];
          attr_[static_cast<size_t>(r)] = attr_[static_cast<size_t>(r - 1)];
        }
        cells_[static_cast<size_t>(row_)].fill(' ');
        attr_[static_cast<size_t>(row_)].fill(false);
        break;
      case 'M':
        for (int r = row_; r < kRows - 1; ++r) {
          cells_[static_cast<size_t>(r)] = cells_[static_cast<size_t>(r + 1)];
          attr_[static_cast<size_t>(r)] = attr_[static_cast<size_t>(r + 1)];
        }
        cells_[kRows - 1].fill(' ');
        attr_[kRows - 1].fill(false);
        break;
      case 'm':
        highlight_ = params.find('7') != std::string::npos;
        break;
      default:
        break;
    }
  }

  std::array<std::array<char, kColumns>, kRows> cells_{};
  std::array<std::array<bool, kColumns>, kRows> attr_{};
  int row_ = 0;
  int col_ = 0;
  bool highlight_ = false;
  bool cursorHidden_ = false;
};

// A test with the console on a buffer: keys() queues keys, model() plays
// everything written so far.
class HostcfgScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::consoleBackend();
    platform::setConsoleBackend(&console_);
  }
  void TearDown() override { platform::setConsoleBackend(previous_); }

  void keys(const std::string& k) { console_.keys += k; }
  const std::string& output() const { return console_.output; }
  void clearOutput() { console_.output.clear(); }
  bool keysLeft() const { return !console_.keys.empty(); }
  ScreenModel model() const {
    ScreenModel m;
    m.play(console_.output);
    return m;
  }

  // The screen as it stood before the screen clear that came last before
  // the last time marker (a screen's heading) was written.
  ScreenModel modelBefore(const std::string& marker) const {
    ScreenModel m;
    size_t at = console_.output.rfind(marker);
    if (at != std::string::npos) at = console_.output.rfind("\x1b[2J", at);
    m.play(console_.output.substr(0, at == std::string::npos ? console_.output.size() : at));
    return m;
  }

  platform::BufferConsole console_;
  Screen screen_;

 private:
  platform::ConsoleBackend* previous_ = nullptr;
};

// A screen test on the files of a scratch directory: the environment's
// defaults with its data path there.
class HostcfgDataTest : public HostcfgScreenTest {
 protected:
  void SetUp() override {
    HostcfgScreenTest::SetUp();
    data.env = defaultEnvConfig();
    setFixedString(data.env.dataPath, dir.prefix());
  }
  std::string userFile() { return dir.file("USER.DAT"); }

  TempDir dir;
  ConfigData data;
};

}  // namespace velt::hostcfg::testing
