// Questions built on getLine, the input field marker and the wait for the
// return key.
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"

namespace velt {

namespace {

constexpr int kYesNoLimit = 10;
constexpr int kNumberLimit = 30;
constexpr int kNumberMax = 32767;  // the answer is a signed 16-bit number

}  // namespace

void resetLineCount() { ownChannel().lineCount = 0; }

void inputField(int width) {
  for (int i = 0; i < width; ++i) putByte('_');
  for (int i = 0; i < width; ++i) putByte('\b');
}

int askYesNo() {
  char line[kYesNoLimit + 1];
  getLine(line, kYesNoLimit);
  switch (line[0]) {
    case '1': case 'Y': case 'y': return 0;
    case '2': case 'N': case 'n': return 1;
    case '3': case 'C': case 'c': return 2;
    default: return -1;
  }
}

int parseNumber(const char* text) {
  // Only leading digits count; a value too large for 16 bits stays at the
  // largest one instead of wrapping round to some small, valid-looking number.
  int value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > kNumberMax) value = kNumberMax;
  }
  if (p == text) return -1;  // empty, or not starting with a digit
  return value;
}

int readNumber() {
  char line[kNumberLimit + 1];
  getLine(line, kNumberLimit);
  return parseNumber(line);
}

void waitReturn() {
  putString("\rリターンキーを押してください.");
  int key;
  do key = awaitLineKey();
  while (key >= 0 && key != '\r');
  putString("\r\n");
}

}  // namespace velt
