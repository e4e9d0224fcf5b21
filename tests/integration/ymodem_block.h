// YMODEM blocks as a sender of the test's own writes them, so that a test
// can say in a header what real programs seldom say.
#pragma once

#include <cstdint>
#include <string>

namespace velt::itest {

// One block: up to 128 data bytes after SOH, more (up to 1024) after STX,
// filled with zero bytes (block 0, the header) or 0x1A (data), then the
// CRC, high byte first.
std::string ymodemBlock(uint8_t number, const std::string& data);

}  // namespace velt::itest
