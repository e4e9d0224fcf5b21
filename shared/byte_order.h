// Little-endian field access for the fixed-size records of the data files.
// Every record type encodes and decodes its fields through these helpers at
// explicit byte offsets, so the layout in memory never matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velt::bytes {

inline uint16_t getU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }

inline void putU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void putU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void putI32(uint8_t* p, int32_t v) { putU32(p, static_cast<uint32_t>(v)); }

// Byte arrays (strings, stamps, reserved areas) are copied as they stand.
template <typename T, size_t N>
void getBytes(T (&field)[N], const uint8_t* p) {
  static_assert(sizeof(T) == 1, "byte fields only");
  std::memcpy(field, p, N);
}

template <typename T, size_t N>
void putBytes(uint8_t* p, const T (&field)[N]) {
  static_assert(sizeof(T) == 1, "byte fields only");
  std::memcpy(p, field, N);
}

// Arrays of 16-bit words (read pointers, rights words, option words).
template <size_t N>
void getWords(uint16_t (&field)[N], const uint8_t* p) {
  for (size_t i = 0; i < N; ++i) field[i] = getU16(p + 2 * i);
}

template <size_t N>
void putWords(uint8_t* p, const uint16_t (&field)[N]) {
  for (size_t i = 0; i < N; ++i) putU16(p + 2 * i, field[i]);
}

}  // namespace velt::bytes
