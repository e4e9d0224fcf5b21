#include "host/terminal/escape_filter.h"

namespace velt {

namespace {

constexpr char kEscape = 0x1B;

bool isDigitOrSeparator(char c) { return (c >= '0' && c <= '9') || c == ';'; }

// True when the text, which starts with an ESC, begins ESC [ <digits and
// ';'> m.
bool colourSequenceAt(const char* text) {
  if (text[1] != '[') return false;
  const char* p = text + 2;
  while (isDigitOrSeparator(*p)) ++p;
  return *p == 'm';
}

}  // namespace

int keepOnlyColourEscapes(char* text) {
  int out = 0;
  for (int in = 0; text[in] != '\0'; ++in) {
    if (text[in] == kEscape && !colourSequenceAt(text + in)) continue;
    text[out++] = text[in];
  }
  text[out] = '\0';
  return out;
}

}  // namespace velt
