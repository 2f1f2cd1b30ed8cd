#include "filters/ccitt/ChangingElements.h"
#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace flt {
namespace {

// First position at or after x whose pixel differs from `colour`, or `width`.
uint32_t NextChange(const uint8_t* row, uint64_t lineBytes, uint32_t x, uint32_t width, int colour) {
  const uint8_t flip = colour ? 0xFF : 0x00;
  uint64_t byte = x >> 3;
  uint8_t first = static_cast<uint8_t>((row[byte] ^ flip) & (0xFFu >> (x & 7)));
  if (first) return static_cast<uint32_t>(std::min<uint64_t>(byte * 8 + __builtin_clz(first) - 24, width));
  ++byte;
  const uint64_t flip64 = colour ? ~uint64_t{0} : 0;
  for (; byte + 8 <= lineBytes; byte += 8) {
    uint64_t w = plat::ReadBE64(row + byte) ^ flip64;
    if (w) return static_cast<uint32_t>(std::min<uint64_t>(byte * 8 + __builtin_clzll(w), width));
  }
  for (; byte < lineBytes; ++byte) {
    uint8_t b = static_cast<uint8_t>(row[byte] ^ flip);
    if (b) return static_cast<uint32_t>(std::min<uint64_t>(byte * 8 + __builtin_clz(b) - 24, width));
  }
  return width;
}

void SetBits(uint8_t* row, uint64_t from, uint64_t to) {
  if (from >= to) return;
  uint64_t firstByte = from >> 3, lastByte = (to - 1) >> 3;
  uint8_t headMask = static_cast<uint8_t>(0xFFu >> (from & 7));
  uint8_t tailMask = static_cast<uint8_t>(0xFFu << (7 - ((to - 1) & 7)));
  if (firstByte == lastByte) {
    row[firstByte] |= headMask & tailMask;
    return;
  }
  row[firstByte] |= headMask;
  std::memset(row + firstByte + 1, 0xFF, lastByte - firstByte - 1);
  row[lastByte] |= tailMask;
}

uint64_t Room(uint32_t width) {
  if (width > UINT32_MAX - 16) throw std::bad_alloc();
  return uint64_t{width} + 2 + ChangingElements::kTerminators;
}

}  // namespace

ChangingElements::ChangingElements(uint32_t width)
    : width_(width), capacity_(width + 2), list_(std::make_unique_for_overwrite<uint32_t[]>(Room(width))) {
  SetWhite();
}

void ChangingElements::SetWhite() {
  count_ = 0;
  Terminate();
}

void ChangingElements::Terminate() {
  for (uint32_t i = 0; i < kTerminators; ++i) list_[count_ + i] = width_;
}

void ChangingElements::FromRow(const uint8_t* row) {
  const uint64_t lineBytes = (uint64_t{width_} + 7) / 8;
  count_ = 0;
  uint32_t x = 0;
  int colour = 0;
  while (x < width_) {
    x = NextChange(row, lineBytes, x, width_, colour);
    if (x >= width_) break;
    list_[count_++] = x;
    colour ^= 1;
  }
  Terminate();
}

void ChangingElements::ToRow(uint8_t* row) const {
  const uint64_t lineBytes = (uint64_t{width_} + 7) / 8;
  std::memset(row, 0, lineBytes);
  // A black run that ends with the row has `width` after it among the terminators. Most runs of a
  // drawing are a few pixels: those within the 8 bytes from their first are ORed in as one
  // big-endian word, where the row has those 8 bytes.
  for (uint32_t i = 0; i < count_; i += 2) {
    const uint64_t from = list_[i], to = std::min(list_[i + 1], width_);
    if (from >= to) continue;
    const uint64_t byte = from >> 3, offset = from & 7;
    if (to - from + offset <= 64 && byte + 8 <= lineBytes) {
      const uint64_t run = ~uint64_t{0} << (64 - (to - from)) >> offset;
      plat::WriteBE64(row + byte, plat::ReadBE64(row + byte) | run);
      continue;
    }
    SetBits(row, from, to);
  }
}

}  // namespace flt
