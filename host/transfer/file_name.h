// File names that come from the other side of a transfer (a YMODEM header, a
// typed name) end up in message records and, on the console, in a path under
// a configured directory. These helpers keep such a name a plain base name.
#pragma once

#include <cstddef>

namespace velt::transfer {

constexpr size_t kMaxNameLength = 12;

// True for a non-empty name of at most 12 bytes with no path separator ('/'
// or '\\'), no drive colon, no "..", no control byte, and not starting with
// a dot.
bool validName(const char* name);

// Reduces a raw name of at most rawWidth bytes (it may lack its terminator)
// to a name that validName accepts, in out (13 bytes, zero-terminated): the
// part after the last '/', '\\' or ':', without control bytes, with runs of
// dots shortened to one and leading dots dropped, cut to 12 bytes without
// splitting a double-byte character. A name with nothing left becomes
// "NONAME".
void safeBaseName(const char* raw, size_t rawWidth, char* out);

}  // namespace velt::transfer
