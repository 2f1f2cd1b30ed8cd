#pragma once
// The bitmap format's RLE8 row code: (count, value) pairs, and escapes 0,0 end of line, 0,1 end of
// bitmap, 0,2 position delta, 0,n literal bytes padded to an even count.

#include <cstdint>
#include <cstring>

namespace rle8 {

// A run of count bytes of value. Runs are mostly short, where the string store that a memset of
// this size becomes costs more than the bytes it writes; whole 16-byte stores do better.
inline void FillRun(uint8_t* out, uint8_t value, int count) {
  uint8_t pattern[16];
  std::memset(pattern, value, sizeof pattern);
  if (count >= 16) {
    for (int i = 0; i + 16 <= count; i += 16) std::memcpy(out + i, pattern, 16);
    std::memcpy(out + count - 16, pattern, 16);
    return;
  }
  if (count & 8) std::memcpy(out, pattern, 8), out += 8;
  if (count & 4) std::memcpy(out, pattern, 4), out += 4;
  if (count & 2) std::memcpy(out, pattern, 2), out += 2;
  if (count & 1) *out = value;
}

// Codes a row of `width` pixels over `lineBytes` pixels (the pixels after `width` repeat the last
// one), ended by end-of-bitmap when `lastInFile`, else end-of-line. `out` holds 2 * lineBytes + 8
// bytes. Returns the bytes written.
uint64_t EncodeRow(const uint8_t* row, uint64_t width, uint64_t lineBytes, bool lastInFile, uint8_t* out);

// Decodes one row into `out` (room for lineBytes pixels) from `source`, which answers Pair(count,
// value) with false at the end of its data, Copy(out, n) with the bytes it holds of n (false when
// fewer) and SkipPad() for the byte after an odd literal. *produced counts the pixels. False on a
// delta, on more than lineBytes pixels, or when the data end inside the row.
template <class Source>
bool DecodeRowFrom(Source& source, uint8_t* out, uint64_t lineBytes, uint64_t* produced) {
  uint64_t n = 0;
  *produced = 0;
  for (;;) {
    uint8_t count, value;
    if (!source.Pair(&count, &value)) return false;
    if (count > 0) {
      if (n + count > lineBytes) return false;
      FillRun(out + n, value, count);
      n += count;
    } else if (value == 0 || value == 1) {
      *produced = n;
      return true;
    } else if (value == 2) {
      return false;
    } else {
      if (n + value > lineBytes || !source.Copy(out + n, value)) return false;
      n += value;
      if ((value & 1) && !source.SkipPad()) return false;
    }
  }
}

// The same from `next`, which yields bytes and false at the end of its data.
template <class NextByte>
bool DecodeRow(NextByte&& next, uint8_t* out, uint64_t lineBytes, uint64_t* produced) {
  struct {
    NextByte& next;
    bool Pair(uint8_t* count, uint8_t* value) { return next(count) && next(value); }
    bool Copy(uint8_t* to, uint64_t n) {
      for (uint64_t i = 0; i < n; ++i)
        if (!next(&to[i])) return false;
      return true;
    }
    bool SkipPad() {
      uint8_t pad;
      return next(&pad);
    }
  } source{next};
  return DecodeRowFrom(source, out, lineBytes, produced);
}

// The same from bytes in memory, [in, end), with `in` left after the row: one bounds check a pair
// and whole copies of literal bytes.
inline bool DecodeRow(const uint8_t*& in, const uint8_t* end, uint8_t* out, uint64_t lineBytes, uint64_t* produced) {
  // The position is the source's own, so that stores to the row cannot seem to change it.
  struct {
    const uint8_t* at;
    const uint8_t* end;
    bool Pair(uint8_t* count, uint8_t* value) {
      if (end - at < 2) return false;
      *count = at[0];
      *value = at[1];
      at += 2;
      return true;
    }
    bool Copy(uint8_t* to, uint64_t n) {
      const uint64_t held = static_cast<uint64_t>(end - at);
      std::memcpy(to, at, n < held ? n : held);
      if (held < n) return false;
      at += n;
      return true;
    }
    bool SkipPad() {
      if (at == end) return false;
      ++at;
      return true;
    }
  } source{in, end};
  const bool decoded = DecodeRowFrom(source, out, lineBytes, produced);
  in = source.at;
  return decoded;
}

}  // namespace rle8
