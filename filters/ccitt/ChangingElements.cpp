#include "filters/ccitt/ChangingElements.h"
#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <array>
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

// Stores the row's 64-bit word `word` (most significant bit first); a word past the row's whole
// words byte by byte, as far as the row goes.
inline void StoreWord(uint8_t* row, uint64_t lineBytes, uint64_t wholeWords, uint64_t word, uint64_t bits) {
  if (word < wholeWords) {
    plat::WriteBE64(row + word * 8, bits);
    return;
  }
  for (uint64_t b = word * 8; b < lineBytes; ++b, bits <<= 8) row[b] = static_cast<uint8_t>(bits >> 56);
}

// The bits from each position of a word (most significant first) to its end.
constexpr std::array<uint64_t, 64> kTails = [] {
  std::array<uint64_t, 64> t{};
  for (int k = 0; k < 64; ++k) t[k] = ~uint64_t{0} >> k;
  return t;
}();

uint64_t Room(uint32_t width) {
  if (width > UINT32_MAX - 16) throw std::bad_alloc();
  return uint64_t{width} + 3 + ChangingElements::kTerminators;
}

}  // namespace

ChangingElements::ChangingElements(uint32_t width)
    : width_(width),
      capacity_(width + 2),
      list_(std::make_unique_for_overwrite<uint32_t[]>(Room(width))),
      data_(list_.get() + 1) {
  list_[0] = 0;
  SetWhite();
}

void ChangingElements::SetWhite() {
  count_ = 0;
  Terminate();
}

void ChangingElements::Terminate() {
  for (uint32_t i = 0; i < kTerminators; ++i) data_[count_ + i] = width_;
}

void ChangingElements::FromRow(const uint8_t* row) {
  const uint64_t lineBytes = (uint64_t{width_} + 7) / 8;
  count_ = 0;
  uint32_t x = 0;
  int colour = 0;
  while (x < width_) {
    x = NextChange(row, lineBytes, x, width_, colour);
    if (x >= width_) break;
    data_[count_++] = x;
    colour ^= 1;
  }
  Terminate();
}

void ChangingElements::ToRow(uint8_t* row) {
  const uint64_t lineBytes = (uint64_t{width_} + 7) / 8, wholeWords = lineBytes / 8;
  // Many changes for the row's length (halftones, dense lettering): the words are made from the
  // changes in them, with no branch a change.
  if (count_ > 2 * ((uint64_t{width_} + 63) / 64)) return ToggledToRow(row);
  std::memset(row, 0, lineBytes);
  // The black runs are gathered into the row's current 64-bit word, which is stored once, when a run
  // starts past it: ORing each run into the row in memory makes every run wait on the store of the
  // one before it, which shares its bytes. A black run that ends with the row has `width` after it
  // among the terminators.
  auto store = [&](uint64_t word, uint64_t bits) { StoreWord(row, lineBytes, wholeWords, word, bits); };
  // The members in locals: the byte stores into the row may alias them as far as the compiler knows.
  const uint32_t* list = data_;
  const uint32_t count = count_, width = width_;
  uint64_t word = 0, bits = 0;
  for (uint32_t i = 0; i < count; i += 2) {
    const uint64_t from = list[i], to = std::min(list[i + 1], width);
    if (from >= to) continue;
    const uint64_t first = from >> 6, last = (to - 1) >> 6;
    if (first != word) {
      if (bits) store(word, bits);
      word = first;
      bits = 0;
    }
    const uint64_t head = ~uint64_t{0} >> (from & 63), tail = ~uint64_t{0} << (63 - ((to - 1) & 63));
    if (last == word) {
      bits |= head & tail;
      continue;
    }
    store(word, bits | head);
    // Whole black words between: never past the row's whole words, as `last` is still to come.
    std::memset(row + (word + 1) * 8, 0xFF, (last - word - 1) * 8);
    word = last;
    bits = tail;
  }
  if (bits) store(word, bits);
}

void ChangingElements::ToggledToRow(uint8_t* row) {
  const uint32_t width = width_;
  const uint64_t lineBytes = (uint64_t{width} + 7) / 8, wholeWords = lineBytes / 8, words = (uint64_t{width} + 63) / 64;
  const uint32_t* list = data_;
  // Changes at the row's end (the closing `width` of a black run), last in the rising list, change
  // nothing.
  uint32_t count = count_;
  while (count > 0 && list[count - 1] >= width) --count;
  // A change turns every pixel from it to its word's end: a word is the exclusive or of such masks,
  // four changes a step, started from the colour that the word before ended with. The masks come
  // from a table: a shift by a count in a register costs a move more a change.
  constexpr uint64_t kAll = ~uint64_t{0};
  const uint64_t* const tail = kTails.data();
  uint64_t carry = 0;
  const uint32_t *p = list, *const stop = list + count;
  for (uint64_t w = 0; w < words; ++w) {
    const uint64_t end = (w + 1) * 64;
    uint64_t v = carry;
    for (; stop - p >= 4 && p[3] < end; p += 4)
      v ^= (tail[p[0] & 63] ^ tail[p[1] & 63]) ^ (tail[p[2] & 63] ^ tail[p[3] & 63]);
    for (; p < stop && *p < end; ++p) v ^= tail[*p & 63];
    carry = 0 - (v & 1);
    // The bits past the width are padding, always 0.
    if (w + 1 == words) v &= kAll << (63 - ((uint64_t{width} - 1) & 63));
    StoreWord(row, lineBytes, wholeWords, w, v);
  }
}

}  // namespace flt
