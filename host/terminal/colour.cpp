// Colour attributes on the own channel and colour markers in text sent to
// other channels. Colour reaches only members who have ESC-S switched on.
#include <string>

#include "host/terminal/channel_io.h"
#include "host/terminal/terminal_internal.h"

namespace velt {

namespace {

// The colour number of an attribute word's low byte, or nullptr for none
// (0 resets; any value that is not a single known colour sends no number).
const char* colourNumber(uint8_t low) {
  switch (low) {
    case kAttrRed: return "31";
    case kAttrGreen: return "32";
    case kAttrYellow: return "33";
    case kAttrBlue: return "34";
    case kAttrMagenta: return "35";
    case kAttrCyan: return "36";
    default: return nullptr;
  }
}

// The sequence of a colour marker byte 1-6; note 3 is cyan and 4 yellow.
const char* markerSequence(uint8_t marker) {
  static const char* const kSequences[] = {
      "\x1b[31m", "\x1b[32m", "\x1b[36m", "\x1b[33m", "\x1b[35m", "\x1b[m",
  };
  if (marker < kMarkerRed || marker > kMarkerNormal) return nullptr;
  return kSequences[marker - kMarkerRed];
}

}  // namespace

std::string attributeSequence(uint16_t attribute) {
  std::string out = "\x1b[";
  if (attribute & kAttrReverse) out += "7;";
  if (attribute & kAttrBlink) out += "5;";
  if (const char* number = colourNumber(static_cast<uint8_t>(attribute & 0xFF))) out += number;
  out += "m";
  return out;
}

void setAttribute(uint16_t attribute) { putString(attributeSequence(attribute).c_str()); }

void colour(uint16_t attribute) {
  if (terminal::colourOn(currentTask())) setAttribute(attribute);
}

void colourLine(const char* text, uint16_t attribute) {
  colour(attribute);
  pagedString(text);
  colour(kAttrNone);
  pagedString("\r\n");
}

void colourPrompt(const char* text, uint16_t attribute) {
  colour(attribute);
  putString(text);
  if (!(attribute & kAttrKeep)) colour(kAttrNone);
}

void sendMarked(int channel, const char* text) {
  bool colourIsOn = terminal::colourOn(channel);
  for (const char* p = text; *p; ++p) {
    uint8_t byte = static_cast<uint8_t>(*p);
    if (byte >= kMarkerBell) {
      sendByte(channel, byte);
      continue;
    }
    // A marker byte is never sent itself; only its sequence, and only to a
    // member with colour on.
    const char* sequence = markerSequence(byte);
    if (colourIsOn && sequence) sendString(channel, sequence);
  }
}

}  // namespace velt
