#pragma once
// Byte work of the run-length readers and writers: literal stretches and runs, 1-bit rows turned
// black for white, and planes of a row woven into pixels.
//
// The fast forms store whole 16-byte blocks: bytes after the ones asked for, up to `limit`, may be
// written as well. Callers pass as limit the end of the bytes they write later anyway (the rest of
// the row and of the rows after it in the same buffer), never past their buffer.

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace flt {

// Sets out[0, n) to v; bytes up to `limit` may be written as well.
inline void FillRun(uint8_t* out, size_t n, uint8_t v, const uint8_t* limit) {
#if defined(__x86_64__)
  if (n <= 64 && limit - out >= 64) {
    const __m128i x = _mm_set1_epi8(static_cast<char>(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    if (n > 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), x);
    }
    return;
  }
#else
  if (n <= 16 && limit - out >= 16) {
    std::memset(out, v, 16);
    return;
  }
#endif
  std::memset(out, v, n);
}

// The code bytes a run-length format marks its runs with.
struct CodesFromC0 {  // 0xC0-0xFF
  static bool Is(uint8_t b) { return b >= 0xC0; }
#if defined(__x86_64__)
  static int Mask(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC0))), v));
  }
#endif
};
struct Code80 {  // 0x80 alone
  static bool Is(uint8_t b) { return b == 0x80; }
#if defined(__x86_64__)
  static int Mask(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x80)))); }
#endif
};

// Copies bytes of in[0, inN) that stand for themselves (not Codes) to out, at most outN of them, up
// to the first code byte: how many were copied. Bytes up to `limit` may be written as well.
template <class Codes>
inline size_t CopyLiterals(const uint8_t* in, size_t inN, uint8_t* out, size_t outN, const uint8_t* limit) {
  const size_t most = inN < outN ? inN : outN;
  size_t i = 0;
#if defined(__x86_64__)
  while (inN - i >= 16 && limit - (out + i) >= 16 && i < most) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    const int m = Codes::Mask(v);
    if (m) {
      i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
      return i < most ? i : most;
    }
    i += 16;
  }
  if (i >= most) return most;
#endif
  for (; i < most && !Codes::Is(in[i]); ++i) out[i] = in[i];
  return i;
}

// Copies the 16 bytes at `in` to `out` and returns how many of them, from the first, stand for
// themselves: 16 when none is a code.
template <class Codes>
inline size_t LiteralBlock(const uint8_t* in, uint8_t* out) {
#if defined(__x86_64__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  return static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(Codes::Mask(v)) | 0x10000u));
#else
  std::memcpy(out, in, 16);
  size_t i = 0;
  while (i < 16 && !Codes::Is(in[i])) ++i;
  return i;
#endif
}

// out[i] = ~in[i]; in and out may be the same.
inline void InvertBytes(const uint8_t* in, uint8_t* out, size_t n) {
  size_t i = 0;
#if defined(__x86_64__)
  const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(v, ones));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, in + i, 8);
    w = ~w;
    std::memcpy(out + i, &w, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(~in[i]);
}

// Clears the bits after `width` pixels in the last byte of a packed 1-bit row, which a turned row
// would otherwise deliver as black.
inline void ClearPadding(uint8_t* row, uint64_t width) {
  if (width % 8) row[width / 8] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
}

// Weaves n pixels of three planes (c0, c1, c2) into out as c0 c1 c2 c0 c1 c2 ...; 3n bytes.
inline void InterleavePlanes(const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, uint8_t* out, size_t n) {
  size_t x = 0;
#if defined(__x86_64__)
  // Pixels become 32-bit lanes c0 c1 c2 0; each pair of lanes closes up to 6 bytes, each register
  // to 12, stored 16 bytes wide: the next store covers the 4 extra. The last block stops 16 bytes
  // early so that nothing is written past the row.
  const __m128i zero = _mm_setzero_si128();
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
  const __m128i high40 = _mm_set_epi32(-1, static_cast<int>(0xFF000000), -1, static_cast<int>(0xFF000000));
  const __m128i first6 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
  const __m128i next6 = _mm_set_epi32(0, -1, static_cast<int>(0xFFFF0000), 0);
  auto close = [&](__m128i p, uint8_t* to) {
    const __m128i pairs = _mm_or_si128(_mm_and_si128(p, low32), _mm_and_si128(_mm_srli_epi64(p, 8), high40));
    const __m128i twelve = _mm_or_si128(_mm_and_si128(pairs, first6), _mm_and_si128(_mm_srli_si128(pairs, 2), next6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), twelve);
  };
  for (; x + 16 <= n && 3 * (n - x) >= 48 + 4; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c1 + x));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c2 + x));
    const __m128i ab0 = _mm_unpacklo_epi8(a, b), ab1 = _mm_unpackhi_epi8(a, b);
    const __m128i c0z = _mm_unpacklo_epi8(c, zero), c1z = _mm_unpackhi_epi8(c, zero);
    uint8_t* o = out + 3 * x;
    close(_mm_unpacklo_epi16(ab0, c0z), o);
    close(_mm_unpackhi_epi16(ab0, c0z), o + 12);
    close(_mm_unpacklo_epi16(ab1, c1z), o + 24);
    close(_mm_unpackhi_epi16(ab1, c1z), o + 36);
  }
#endif
  for (; x < n; ++x) {
    out[3 * x] = c0[x];
    out[3 * x + 1] = c1[x];
    out[3 * x + 2] = c2[x];
  }
}

}  // namespace flt
