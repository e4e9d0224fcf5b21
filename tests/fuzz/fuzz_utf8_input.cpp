// The caller's character set on a utf8 line: what the caller types (UTF-8,
// invalid sequences included) must reach the host as whole Shift-JIS
// characters, and the host's output (Shift-JIS with the console's escape
// sequences) must translate without fault; binary mode switches in between.
#include "platform/line_charset.h"
#include "shared/sjis_text.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

bool isTrail(uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Whole characters only: every lead byte has its trail byte after it.
void checkWholeSjis(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isSjisLead(static_cast<uint8_t>(text[i]))) continue;
    if (i + 1 >= text.size() || !isTrail(static_cast<uint8_t>(text[i + 1])))
      fuzz::fail("half a Shift-JIS character reached the host");
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  platform::CallerCharset charset(platform::LineCharset::Utf8);
  std::string typed = in.part();
  std::string shown = in.part();
  uint8_t switches = in.byte();

  std::string toHost;
  for (char c : typed) charset.input(static_cast<uint8_t>(c), toHost);
  checkWholeSjis(toHost);

  std::string toCaller;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i == shown.size() / 2 && (switches & 1)) charset.setBinary(true, toCaller);
    charset.output(static_cast<uint8_t>(shown[i]), toCaller);
  }
  charset.setBinary(false, toCaller);
  if (switches & 2) charset.reset();
  std::string after;
  for (char c : in.rest()) charset.input(static_cast<uint8_t>(c), after);
  checkWholeSjis(after);
  return 0;
}
