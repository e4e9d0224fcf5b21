/*
 * Compares and measures Shift-JIS text by stepping over whole characters, so a trail byte is never
 * taken for a letter.
 */
#include "shared/sjis_text.h"

namespace velt {

namespace {

uint8_t foldAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

}  // namespace

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto ca = static_cast<uint8_t>(a[i]);
    auto cb = static_cast<uint8_t>(b[i]);
    // A lead byte at the very end has no partner and is compared as a single byte.
    if (isSjisLead(ca) && i + 1 < a.size()) {
      // A double-byte character: both bytes must be the same in both strings.
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (foldAscii(ca) != foldAscii(cb)) return false;
  }
  return true;
}

size_t sjisFitLength(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    size_t step = (isSjisLead(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    // With a double-byte character at offset 1 and maxBytes 2, 1 + 2 exceeds 2 and the result is
    // 1.
    if (i + step > maxBytes) break;
    i += step;
  }
  return i;
}

}  // namespace velt
