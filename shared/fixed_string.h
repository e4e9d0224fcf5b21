// Fixed-width string fields of the data files. A field holds a
// zero-terminated Shift-JIS string, but a file may fill the whole width
// without a terminator: reading always stops at the field's width.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "shared/sjis_text.h"

namespace velt {

// The field's text: the bytes up to the first NUL, or the whole width.
inline std::string fixedString(const char* field, size_t width) {
  const void* nul = std::memchr(field, 0, width);
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : width;
  return std::string(field, n);
}

template <size_t N>
std::string fixedString(const char (&field)[N]) {
  return fixedString(field, N);
}

// Stores text in the field: at most width - 1 bytes so a terminator always
// follows, never cutting a double-byte character in half, and the rest of
// the field filled with NULs.
inline void setFixedString(char* field, size_t width, std::string_view text) {
  if (width == 0) return;
  size_t n = sjisFitLength(text, width - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
}

template <size_t N>
void setFixedString(char (&field)[N], std::string_view text) {
  setFixedString(field, N, text);
}

}  // namespace velt
