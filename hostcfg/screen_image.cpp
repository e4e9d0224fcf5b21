/*
 * Models the console screen by interpreting the bytes sent to it, and turns the model back into
 * bytes that redraw it. Bytes enter through feed, whose parser state lives in members, so a
 * sequence or double-byte character may be split over two calls. Characters reach the grid by way
 * of place, while finished sequences go to escape. Cells hold an index into a colour table that
 * only grows, and redraw looks the parameters up there again.
 */
#include "hostcfg/screen_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hostcfg/screen.h"
#include "hostcfg/screen_toolkit.h"

namespace velt::hostcfg {

namespace {

// "r;c" of a cursor position (missing or 0 count as 1).
void positionParams(const std::string& params, int& row, int& column) {
  row = std::atoi(params.c_str());
  size_t semi = params.find(';');
  column = semi == std::string::npos ? 1 : std::atoi(params.c_str() + semi + 1);
  row = std::max(row, 1);
  column = std::max(column, 1);
}

}  // namespace

ScreenImage::ScreenImage() : rows_(kRows), colours_{""} {}

void ScreenImage::feed(std::string_view bytes) {
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    // Open sequences and a pending lead byte are dealt with before the switch, because the byte
    // after them has another meaning there: a trail byte may equal a letter or '[' and must not be
    // read as one.
    if (escState_ == 1) {
      escState_ = b == '[' ? 2 : 0;
      params_.clear();
      continue;
    }
    if (escState_ == 2) {
      // Digits, ';' and '>' lie below 0x40, so the first byte from 0x40 to 0x7E ends the sequence:
      // "\x1b[33;7m" collects "33;7" and calls escape('m').
      if (b >= 0x40 && b <= 0x7E) {
        escState_ = 0;
        escape(static_cast<char>(b));
      } else {
        params_ += static_cast<char>(b);
      }
      continue;
    }
    if (lead_ >= 0) {
      int lead = lead_;
      lead_ = -1;
      if (b >= 0x40) {
        putDouble(static_cast<uint8_t>(lead), b);
        continue;
      }
      put(static_cast<uint8_t>(lead));  // not a trail byte: the lead stands alone
    }
    switch (b) {
      case 0x1B:
        escState_ = 1;
        break;
      case '\r':
        column_ = 0;
        break;
      case '\n':
        lineFeed();
        break;
      case 0x08:
        if (column_ > 0) --column_;
        break;
      case 0x07:
        break;
      default:
        if (b < 0x20) break;
        if (isLeadByte(b)) {
          lead_ = b;
          break;
        }
        put(b);
    }
  }
}

void ScreenImage::lineFeed() {
  if (row_ + 1 < kRows) {
    ++row_;
    return;
  }
  rows_.erase(rows_.begin());
  rows_.emplace_back();
}

// Writing over half of a double-byte character blanks its other half, as
// the terminal would no longer show it either.
void ScreenImage::place(int column, uint8_t byte, Half half) {
  Row& row = rows_[static_cast<size_t>(row_)];
  Cell& cell = row[static_cast<size_t>(column)];
  // Neither half blanks a partner of its own kind: when putDouble overwrites a pair in place, the
  // trail would otherwise wipe the lead it has just written.
  if (cell.half == Half::Lead && half != Half::Lead && column + 1 < kColumns)
    row[static_cast<size_t>(column + 1)] = Cell{' ', cell.colour, Half::Single};
  if (cell.half == Half::Trail && half != Half::Trail && column > 0)
    row[static_cast<size_t>(column - 1)] = Cell{' ', cell.colour, Half::Single};
  cell = Cell{byte, colour_, half};
}

void ScreenImage::put(uint8_t byte) {
  // Wrapping waits for the next character: after a write in column 79 column_ is 80, and the
  // cursor goes down only when more text comes.
  if (column_ >= kColumns) {
    column_ = 0;
    lineFeed();
  }
  place(column_++, byte, Half::Single);
}

void ScreenImage::putDouble(uint8_t lead, uint8_t trail) {
  // A pair needs two columns, so at column 79 it moves to the next row whole and that cell stays
  // as it was.
  if (column_ + 1 >= kColumns) {
    column_ = 0;
    lineFeed();
  }
  place(column_, lead, Half::Lead);
  place(column_ + 1, trail, Half::Trail);
  column_ += 2;
}

void ScreenImage::clearAll() {
  for (Row& row : rows_) row.fill(Cell{});
}

void ScreenImage::eraseToEnd() {
  Row& row = rows_[static_cast<size_t>(row_)];
  if (column_ < kColumns && row[static_cast<size_t>(column_)].half == Half::Trail && column_ > 0)
    row[static_cast<size_t>(column_ - 1)] = Cell{};
  for (int c = column_; c < kColumns; ++c) row[static_cast<size_t>(c)] = Cell{};
}

uint8_t ScreenImage::colourIndex(const std::string& params) {
  if (params.empty() || params == "0") return 0;
  for (size_t i = 0; i < colours_.size(); ++i)
    if (colours_[i] == params) return static_cast<uint8_t>(i);
  // Cells keep the index in a uint8_t, so once the table is full a new colour becomes plain
  // instead of taking another colour's index.
  if (colours_.size() >= 255) return 0;
  colours_.push_back(params);
  return static_cast<uint8_t>(colours_.size() - 1);
}

void ScreenImage::escape(char final) {
  switch (final) {
    case 'H':
    case 'f': {
      int row = 1;
      int column = 1;
      positionParams(params_, row, column);
      row_ = std::min(row, kRows) - 1;
      column_ = std::min(column, kColumns) - 1;
      break;
    }
    case 'J':
      if (params_ == "2") clearAll();
      break;
    case 'K':
      eraseToEnd();
      break;
    case 'L':
      rows_.insert(rows_.begin() + row_, Row{});
      rows_.pop_back();
      break;
    case 'M':
      rows_.erase(rows_.begin() + row_);
      rows_.emplace_back();
      break;
    case 'm':
      colour_ = colourIndex(params_);
      break;
    case 'h':
      if (params_ == ">5") cursorShown_ = false;
      break;
    case 'l':
      if (params_ == ">5") cursorShown_ = true;
      break;
    default:
      break;
  }
}

std::string ScreenImage::redraw(int rows) const {
  std::string out = std::string(kHideCursor) + kPlain + kClearScreen;
  char pos[32];
  for (int r = 0; r < std::min(rows, kRows); ++r) {
    const Row& row = rows_[static_cast<size_t>(r)];
    // Trailing blanks are left out only in plain colour, since a blank in reverse video can be
    // seen.
    int last = kColumns - 1;
    while (last >= 0 && row[static_cast<size_t>(last)].byte == ' ' && row[static_cast<size_t>(last)].colour == 0) --last;
    if (last < 0) continue;
    std::snprintf(pos, sizeof pos, "\x1b[%d;1H", r + 1);
    out += pos;
    uint8_t colour = 0;
    for (int c = 0; c <= last; ++c) {
      const Cell& cell = row[static_cast<size_t>(c)];
      if (cell.colour != colour) {
        // Going through plain first keeps attributes from adding up: from "33;7" straight to "31"
        // the 7 would stay in force.
        out += kPlain;
        if (cell.colour != 0) out += "\x1b[" + colours_[cell.colour] + "m";
        colour = cell.colour;
      }
      out += static_cast<char>(cell.byte);
    }
    if (colour != 0) out += kPlain;
  }
  std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", row_ + 1, column_ + 1);
  out += pos;
  if (colour_ != 0) out += "\x1b[" + colours_[colour_] + "m";
  if (cursorShown_) out += kShowCursor;
  return out;
}

std::string ScreenImage::rowText(int row) const {
  if (row < 1 || row > kRows) return {};
  std::string text;
  for (const Cell& cell : rows_[static_cast<size_t>(row - 1)]) text += static_cast<char>(cell.byte);
  // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace velt::hostcfg
