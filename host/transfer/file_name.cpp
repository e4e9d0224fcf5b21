#include "host/transfer/file_name.h"

#include <cstring>

namespace velt::transfer {

namespace {

bool isSeparator(unsigned char c) { return c == '/' || c == '\\' || c == ':'; }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
// Shift-JIS lead bytes, as the line editor counts them.
bool isLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }
bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

constexpr char kFallbackName[] = "NONAME";

}  // namespace

bool validName(const char* name) {
  if (name == nullptr || name[0] == '\0' || name[0] == '.') return false;
  size_t length = 0;
  for (const char* p = name; *p; ++p, ++length) {
    auto c = static_cast<unsigned char>(*p);
    if (length >= kMaxNameLength) return false;
    if (isSeparator(c) || isControl(c)) return false;
    if (c == '.' && p[1] == '.') return false;
  }
  return true;
}

void safeBaseName(const char* raw, size_t rawWidth, char* out) {
  size_t end = 0;
  while (end < rawWidth && raw[end] != '\0') ++end;
  // Every '\\' byte counts as a separator, even one that follows a Shift-JIS
  // lead byte: the file services take any backslash as a separator.
  size_t begin = 0;
  for (size_t i = 0; i < end; ++i)
    if (isSeparator(static_cast<unsigned char>(raw[i]))) begin = i + 1;

  size_t n = 0;
  for (size_t i = begin; i < end && n < kMaxNameLength; ++i) {
    auto c = static_cast<unsigned char>(raw[i]);
    if (isControl(c)) continue;
    if (c == '.' && (n == 0 || out[n - 1] == '.')) continue;
    if (isLead(c)) {
      // A lead byte without a proper trail byte is dropped on its own.
      if (i + 1 >= end || !isTrail(static_cast<unsigned char>(raw[i + 1]))) continue;
      // Keep the pair together, or leave both out when only one byte fits.
      if (n + 2 > kMaxNameLength) break;
      out[n++] = static_cast<char>(c);
      out[n++] = raw[++i];
      continue;
    }
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  if (n == 0) std::memcpy(out, kFallbackName, sizeof kFallbackName);
}

}  // namespace velt::transfer
