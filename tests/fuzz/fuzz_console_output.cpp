// The console's two translations on a UTF-8 terminal: the host's output
// (Shift-JIS text with the PC-98 console's escape sequences, in writes of
// varied size) must reach the terminal as valid UTF-8 whatever the bytes,
// and the terminal's key bytes must become whole PC-98 keys.
#include <string>

#include "platform/pc98_keys.h"
#include "platform/pc98_output.h"
#include "shared/sjis_text.h"
#include "tests/fuzz/rig.h"

using namespace velt;
using namespace velt::platform;

namespace {

// Length of the UTF-8 sequence at text[i], or 0 when it is not a valid one.
size_t utf8Length(const std::string& text, size_t i) {
  const uint8_t lead = static_cast<uint8_t>(text[i]);
  if (lead < 0x80) return 1;
  size_t need = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
  } else {
    return 0;
  }
  if (i + need >= text.size()) return 0;
  for (size_t k = 1; k <= need; ++k)
    if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return 0;
  return need + 1;
}

void checkUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8Length(text, i);
    if (n == 0) fuzz::fail("the terminal got bytes that are no UTF-8");
    i += n;
  }
}

bool isTrail(uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  const uint8_t switches = in.byte();
  Pc98OutputTranslator screen(switches & 1 ? AmbiguousWidth::Wide : AmbiguousWidth::Narrow);
  std::string shown;
  for (std::string write = in.part(); !write.empty(); write = in.part()) {
    if (write.size() == 1) {
      screen.feed(static_cast<uint8_t>(write[0]), shown);
    } else {
      screen.feed(reinterpret_cast<const uint8_t*>(write.data()), write.size(), shown);
    }
    if (write[0] == '\x01') break;  // the rest are keys
  }
  screen.finish(shown);
  checkUtf8(shown);

  Pc98KeyDecoder keys(switches & 2);
  std::string decoded;
  for (std::string read = in.part(); !read.empty(); read = in.part()) {
    keys.feed(reinterpret_cast<const uint8_t*>(read.data()), read.size(), decoded);
    if (read[0] == '\x02') keys.flushPending(decoded);
  }
  keys.flushPending(decoded);
  if (keys.pending()) fuzz::fail("a key waits after the flush");
  if (switches & 2) {
    for (size_t i = 0; i < decoded.size(); ++i) {
      if (!velt::isSjisLead(static_cast<uint8_t>(decoded[i]))) continue;
      if (i + 1 >= decoded.size() || !isTrail(static_cast<uint8_t>(decoded[i + 1])))
        fuzz::fail("half a Shift-JIS character from a UTF-8 terminal");
      ++i;
    }
  }
  return 0;
}
