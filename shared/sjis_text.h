// Shift-JIS helpers for the text kept in the data files: IDs, passwords and
// command words are compared without regard to ASCII letter case, and the
// trail byte of a double-byte character (which may fall in the ASCII letter
// range) must never be folded or cut off from its lead byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace velt {

// True for the first byte of a double-byte Shift-JIS character.
inline bool isSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// True for a byte that can follow a lead byte as the second of a character.
inline bool isSjisTrail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Compares two Shift-JIS strings, folding ASCII letters only; the bytes of
// double-byte characters must match exactly.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Length of the longest prefix of text no longer than maxBytes that does not
// end in the middle of a double-byte character.
size_t sjisFitLength(std::string_view text, size_t maxBytes);

}  // namespace velt
