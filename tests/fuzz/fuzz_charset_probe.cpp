// The answer to the character-set question on an auto line: the caller's
// bytes in reads of varied size while the probe waits, then the wait ends
// (an empty read), then reads that come after it, where a late answer is
// still looked for. Every byte that is not the answer (or half of one cut
// off by the wait's end) must reach the host, in order, and a late answer
// changes nothing.
#include <string>

#include "platform/line_charset_probe.h"
#include "tests/fuzz/rig.h"

using namespace velt;
using namespace velt::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  CharsetProbe probe;
  probe.start(0);
  std::string typed, other;
  bool answered = false;
  while (!answered) {
    std::string chunk = in.part();
    if (chunk.empty()) break;
    typed += chunk;
    answered = probe.feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), other);
  }
  LineCharset fallback = in.byte() & 1 ? LineCharset::Utf8 : LineCharset::Sjis;
  LineCharset chosen = probe.finish(fallback, other);
  if (probe.waiting()) fuzz::fail("still waiting after the end");
  if (probe.column() == 2 && chosen != LineCharset::Utf8) fuzz::fail("column 2 is not UTF-8");
  if (probe.column() == 3 && chosen != LineCharset::Sjis) fuzz::fail("column 3 is not Shift-JIS");
  if (other.size() > typed.size()) fuzz::fail("more bytes out than in");
  // Without an answer every byte passes, all but half an answer the end of
  // the wait cut off (an ESC and what followed it), which stays held.
  std::string held = typed.size() >= other.size() ? typed.substr(other.size()) : std::string();
  bool halfAnswer = held.empty() || (held[0] == '\x1b' && held.size() <= 16);
  if (!answered && (typed.compare(0, other.size(), other) != 0 || !halfAnswer))
    fuzz::fail("bytes lost without an answer");

  const int column = probe.column();
  while (!in.empty()) {
    std::string chunk = in.part();
    typed += chunk;
    probe.feedLate(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), other);
  }
  probe.endLate(other);
  if (probe.watchingLate()) fuzz::fail("still watching after the end");
  if (probe.column() != column) fuzz::fail("a late answer changed the column");
  if (other.size() > typed.size()) fuzz::fail("more bytes out than in");
  return 0;
}
