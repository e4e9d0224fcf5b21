// Helpers shared by the terminal I/O files and not meant for features: the
// member settings the output reads and the text-file macro filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/core/channel.h"

namespace velt::terminal {

// Member settings of the caller on a channel; a channel without a member
// record reads as the idle record (everything off).
bool colourOn(int channel);
uint8_t stopLinesOf(int channel);

// Text-file macros: passes one byte of a text file through the "$" macro
// filter of the own channel (its pending "$" lives in dollarPending).
void macroFilter(uint8_t byte);
// macroFilter over a block, plain runs passed on whole.
void macroBlock(const uint8_t* bytes, size_t count);

}  // namespace velt::terminal
