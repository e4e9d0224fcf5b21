// The operator's status screen on the console (80 x 25, PC-98 console
// sequences and line-drawing characters): the heading, the channel table,
// the clock and signal area, the stop box and the channel cursor.
#pragma once

#include <cstdint>

namespace velt {

// The smallest terminal the status screen fits on: the stop box reaches
// row 23, row 25 is never used.
constexpr int kConsoleMinColumns = 80;
constexpr int kConsoleMinRows = 24;

// False when the operator's terminal is known to be smaller than that;
// columns and rows get its size (left alone when there is no terminal to
// ask).
bool screenFits(int& columns, int& rows);

// Row 1 (the title in green reverse) and the key help on row 2.
void drawHeading();

// The channel table from row 3: one row per channel with its state, member
// ID, log name and line note, and the operator-call mark. Sets redrawCount
// to 0; draws nothing while a channel is monitored.
void drawChannelTable();

// The date and time, the lost-interrupt count and each serial line's
// buffer counts and signals. Remembers the second it showed: when the
// second has not moved since, it waits 15 ticks first.
class ClockArea {
 public:
  void draw();

 private:
  uint8_t lastSecond_ = 0xFF;  // none shown yet
};

// The stop question at column 60, rows 20-23. Y and N change the answer,
// CR takes it; the answer starts as No. Returns true for Yes. A terminal
// that becomes too small for it meanwhile ends it with No: an answer
// nobody can see is not taken.
bool stopBox();

// The channel cursor in the table's ch cell, starting at channel 1: cursor
// down (0x0A) and up (0x0B) move it, CR chooses, ESC chooses none, and so
// does a terminal that becomes too small meanwhile. Returns the channel,
// or 0.
int chooseChannel();

// M: choose a channel and echo its output on the console until a key is
// pressed; ESC puts the status screen back.
void monitorChoice();

}  // namespace velt
