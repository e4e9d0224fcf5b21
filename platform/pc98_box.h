// The PC-98 console's two-byte line-drawing characters (lead byte 0x86) and
// the shape of Unicode box-drawing characters, so that a table drawn for the
// PC-98 screen can be shown on a UTF-8 terminal with its borders joining.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velt::platform {

// The Unicode box-drawing character of the same shape as the PC-98
// line-drawing code (0x86A2-0x86ED), or nothing for any other code.
std::optional<char32_t> pc98BoxCharacter(uint16_t code);

// Weight of the arm that leaves a box-drawing character (U+2500-U+257F) to
// the right.
enum class RightArm { None, Light, Heavy, Same };

RightArm boxRightArm(char32_t cp);

// A two-column cell drawn with a one-column box character needs a second
// column: the line that continues to the right (light or heavy, or the same
// dashed line), or a space when nothing leaves the character to the right.
char32_t boxContinuation(char32_t cp);

// Appends the UTF-8 form of cp.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace velt::platform
