#pragma once
// Numbers in byte strings of a fixed byte order: command blocks and replies (big-endian), file
// headers (either order). The one place the tree turns bytes into numbers and back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace plat {

// `width` bytes (at most 4), most significant first.
inline uint32_t ReadBE(const uint8_t* p, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}
// The same from a byte string that may end early: bytes past its end count as absent.
inline uint32_t ReadBE(std::span<const uint8_t> data, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width && at + i < data.size(); ++i) value = (value << 8) | data[at + i];
  return value;
}
inline void WriteBE(uint8_t* p, size_t width, uint32_t value) {
  for (size_t i = width; i > 0; --i) {
    p[i - 1] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

inline uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t ReadBE24(const uint8_t* p) { return ReadBE(p, 3); }
inline uint32_t ReadBE32(const uint8_t* p) { return ReadBE(p, 4); }
inline uint64_t ReadBE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}
inline void WriteBE64(uint8_t* p, uint64_t value) {
  value = __builtin_bswap64(value);
  std::memcpy(p, &value, sizeof value);
}
inline void WriteBE16(uint8_t* p, uint32_t value) { WriteBE(p, 2, value); }
inline void WriteBE24(uint8_t* p, uint32_t value) { WriteBE(p, 3, value); }
inline void WriteBE32(uint8_t* p, uint32_t value) { WriteBE(p, 4, value); }

inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}
inline void WriteLE16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// In the byte order a file names: most significant first when `bigEndian`.
inline uint16_t Read16(const uint8_t* p, bool bigEndian) { return bigEndian ? ReadBE16(p) : ReadLE16(p); }
inline uint32_t Read32(const uint8_t* p, bool bigEndian) { return bigEndian ? ReadBE32(p) : ReadLE32(p); }
inline void Write16(uint8_t* p, uint32_t value, bool bigEndian) {
  bigEndian ? WriteBE16(p, value) : WriteLE16(p, value);
}
inline void Write32(uint8_t* p, uint32_t value, bool bigEndian) {
  bigEndian ? WriteBE32(p, value) : WriteLE32(p, value);
}

}  // namespace plat
