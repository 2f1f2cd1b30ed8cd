#include "filters/jpegcodec/JpegEncoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "filters/jpegcodec/JpegDct.h"
#include "filters/jpegcodec/JpegTarget.h"

namespace jpeg {

namespace {

constexpr size_t kOutputBufferSize = 65536;
// Room past the buffer's end for an MCU's six blocks' bytes (at most 27 bits a coefficient, each
// byte possibly stuffed: 432 bytes a block) and the end of the image.
constexpr size_t kOutputSlack = 4096;

enum ColourTable { kRY, kGY, kBY, kRCb, kGCb, kBCbRCr, kGCr, kBCr };

// Without a branch on 0: 2v + 1 has one more bit than v, and 1 for v = 0. (A branch here would
// guess wrong on a good part of the DC differences.)
inline int BitLength(uint32_t v) { return 63 - __builtin_clzll(2 * uint64_t{v} + 1); }


void CopyText(char* dst, size_t dstSize, const char* src, size_t srcSize) {
  std::memset(dst, 0, dstSize);
  size_t n = strnlen(src, srcSize);
  std::memcpy(dst, src, std::min(n, dstSize - 1));
}

bool IsGreyPalette(const FltFileInfo& info) {
  uint32_t used = info.colorCount == 0 || info.colorCount > 256 ? 256 : info.colorCount;
  for (uint32_t i = 0; i < used; ++i) {
    const FltRgbQuad& p = info.palette[i];
    if (p.red != p.green || p.green != p.blue) return false;
  }
  return true;
}

// 16-bit fixed point; chroma carries 128 + 0.5 (minus one unit) in its offset.
constexpr int32_t kYR = 19595, kYG = 38470, kYB = 7471, kYOffset = 32768;
constexpr int32_t kCbR = -11059, kCbG = -21709, kCbB = 32768;
constexpr int32_t kCrR = 32768, kCrG = -27439, kCrB = -5329;
constexpr int32_t kChromaOffset = 8421375;

void FillColourTables(JpegEncoder& enc) {
  int32_t* t = enc.colourTables.data();
  for (int32_t i = 0; i < 256; ++i) {
    t[kRY * 256 + i] = kYR * i;
    t[kGY * 256 + i] = kYG * i;
    t[kBY * 256 + i] = kYB * i + kYOffset;
    t[kRCb * 256 + i] = kCbR * i;
    t[kGCb * 256 + i] = kCbG * i;
    t[kBCbRCr * 256 + i] = kCbB * i + kChromaOffset;
    t[kGCr * 256 + i] = kCrG * i;
    t[kBCr * 256 + i] = kCrB * i;
  }
  static_assert(kCbB == kCrR, "blue-to-Cb and red-to-Cr share one table");
}

void ScaleQuantTable(const std::array<uint8_t, 64>& base, int scale, JpegEncoder& enc, int table) {
  for (int i = 0; i < 64; ++i) {
    int32_t v = (base[i] * scale + 50) / 100;
    v = std::clamp(v, 1, 255);
    enc.quant[table][i] = static_cast<uint8_t>(v);
    uint32_t d = 8 * static_cast<uint32_t>(v);
    enc.divisors[table][i] = d;
  }
  enc.reciprocals[table] = JpegMakeReciprocals(enc.quant[table]);
}

}  // namespace

// The tables' sums computed directly for blue-green-red rows, where the compiler can vectorise them;
// pixels [from, count).
JPEG_VECTOR_CLONES
void LumaFromBgrPlain(const uint8_t* bgr, uint32_t from, uint32_t count, uint8_t* y) {
  bgr += 3 * size_t{from};
  for (uint32_t x = from; x < count; ++x, bgr += 3)
    y[x] = static_cast<uint8_t>((kYR * bgr[2] + kYG * bgr[1] + kYB * bgr[0] + kYOffset) >> 16);
}

// Chroma of every second pixel, starting with the first; outputs [from, count).
JPEG_VECTOR_CLONES
void ChromaFromBgrPlain(const uint8_t* bgr, uint32_t from, uint32_t count, uint8_t* cb, uint8_t* cr) {
  bgr += 6 * size_t{from};
  for (uint32_t i = from; i < count; ++i, bgr += 6) {
    int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    cb[i] = static_cast<uint8_t>((kCbR * r + kCbG * g + kCbB * b + kChromaOffset) >> 16);
    cr[i] = static_cast<uint8_t>((kCrR * r + kCrG * g + kCrB * b + kChromaOffset) >> 16);
  }
}

#if defined(__x86_64__)
namespace {

// The same sums in 32-bit lanes: byte shuffles put the channels of pixels side by side as 16-bit
// values and pmaddwd multiplies and adds two of them. Factors of 2^15 and more do not fit its
// 16-bit operands: G x 38470 is split into 22086 + 16384 over two products, and B x 32768
// (R x 32768 for Cr) is a shift.
using ShuffleMask = std::array<uint8_t, 16>;

// Lane pairs of four pixels from 12 bytes: (first, second) channel per pixel.
constexpr ShuffleMask PairMask(int first, int second) {
  ShuffleMask m{};
  for (int p = 0; p < 4; ++p) {
    m[4 * p] = static_cast<uint8_t>(3 * p + first);
    m[4 * p + 1] = 0x80;
    m[4 * p + 2] = static_cast<uint8_t>(3 * p + second);
    m[4 * p + 3] = 0x80;
  }
  return m;
}

// Channel `c` of the even pixels 0 and 2 of a 12-byte group into 16-bit lanes 2q and 2q + 1.
constexpr ShuffleMask EvenMask(int c, int q) {
  ShuffleMask m{};
  for (auto& b : m) b = 0x80;
  m[4 * q] = static_cast<uint8_t>(c);
  m[4 * q + 2] = static_cast<uint8_t>(6 + c);
  return m;
}

// EvenMask for each channel and group.
constexpr std::array<std::array<ShuffleMask, 4>, 3> kEven = [] {
  std::array<std::array<ShuffleMask, 4>, 3> m{};
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < 4; ++q) m[c][q] = EvenMask(c, q);
  return m;
}();

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Mask(const ShuffleMask& m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data())); }
inline __m128i Pair16(int16_t a, int16_t b) { return _mm_set_epi16(b, a, b, a, b, a, b, a); }

// Returns the pixels done; every load stays within the row's 3 x count bytes.
__attribute__((target("ssse3")))
uint32_t LumaFromBgrSsse3(const uint8_t* bgr, uint32_t count, uint8_t* y) {
  static constexpr ShuffleMask kRedGreen = PairMask(2, 1), kBlueGreen = PairMask(0, 1);
  const __m128i redGreen = Mask(kRedGreen), blueGreen = Mask(kBlueGreen);
  const __m128i redGreenFactors = Pair16(kYR, kYG - 16384), blueGreenFactors = Pair16(kYB, 16384);
  const __m128i offset = _mm_set1_epi32(kYOffset);
  static_assert(kYG - 16384 + 16384 == kYG && kYG - 16384 < 32768, "green splits into two 16-bit factors");
  uint32_t x = 0;
  // The fourth load of 16 reaches 4 bytes past the 16 pixels.
  for (; 3 * uint64_t{x} + 52 <= 3 * uint64_t{count}; x += 16) {
    __m128i sums[4];
    for (int q = 0; q < 4; ++q) {
      __m128i group = Load(bgr + 3 * size_t{x} + 12 * q);
      __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(group, redGreen), redGreenFactors),
                                  _mm_madd_epi16(_mm_shuffle_epi8(group, blueGreen), blueGreenFactors));
      sums[q] = _mm_srli_epi32(_mm_add_epi32(sum, offset), 16);
    }
    __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), bytes);
  }
  return x;
}

// Cb and Cr of the even pixels, eight at a time; returns the outputs done. `count` even pixels
// lie in at least 6 x count - 3 bytes.
__attribute__((target("ssse3")))
uint32_t ChromaFromBgrSsse3(const uint8_t* bgr, uint32_t count, uint8_t* cb, uint8_t* cr) {
  static_assert(kCbB == 32768 && kCrR == 32768, "the 2^15 factors are shifts");
  const __m128i cbFactors = Pair16(kCbR, kCbG), crFactors = Pair16(kCrG, kCrB);
  const __m128i offset = _mm_set1_epi32(kChromaOffset), zero = _mm_setzero_si128();
  uint32_t i = 0;
  for (; 6 * uint64_t{i} + 52 + 3 <= 6 * uint64_t{count}; i += 8) {
    __m128i channel[3] = {zero, zero, zero};  // blue, green, red of outputs i..i+7
    for (int q = 0; q < 4; ++q) {
      __m128i group = Load(bgr + 6 * size_t{i} + 12 * q);
      for (int c = 0; c < 3; ++c)
        channel[c] = _mm_or_si128(channel[c], _mm_shuffle_epi8(group, Mask(kEven[c][q])));
    }
    const __m128i &b = channel[0], &g = channel[1], &r = channel[2];
    auto sums = [&](__m128i pairsLow, __m128i pairsHigh, __m128i shifted, __m128i factors) {
      __m128i low = _mm_add_epi32(_mm_madd_epi16(pairsLow, factors),
                                  _mm_slli_epi32(_mm_unpacklo_epi16(shifted, zero), 15));
      __m128i high = _mm_add_epi32(_mm_madd_epi16(pairsHigh, factors),
                                   _mm_slli_epi32(_mm_unpackhi_epi16(shifted, zero), 15));
      return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, offset), 16),
                             _mm_srai_epi32(_mm_add_epi32(high, offset), 16));
    };
    __m128i cbWords = sums(_mm_unpacklo_epi16(r, g), _mm_unpackhi_epi16(r, g), b, cbFactors);
    __m128i crWords = sums(_mm_unpacklo_epi16(g, b), _mm_unpackhi_epi16(g, b), r, crFactors);
    __m128i bytes = _mm_packus_epi16(cbWords, crWords);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + i), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + i), _mm_unpackhi_epi64(bytes, bytes));
  }
  return i;
}

JPEG_AVX2_BEGIN
// Sixteen bytes at `low` in the low half, sixteen at `high` in the high half.
inline __m256i LoadHalves(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}
inline __m256i BothHalvesOf(const ShuffleMask& m) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data())));
}
inline __m256i Pair16x2(int16_t a, int16_t b) {
  return _mm256_set_epi16(b, a, b, a, b, a, b, a, b, a, b, a, b, a, b, a);
}

// The SSSE3 form's sums on 32 pixels at a time: the low halves take pixels 0-15 of the 32, the
// high halves 16-31, and the packs then leave the bytes in order. Returns the pixels done.
uint32_t LumaFromBgrAvx2(const uint8_t* bgr, uint32_t count, uint8_t* y) {
  static constexpr ShuffleMask kRedGreen = PairMask(2, 1), kBlueGreen = PairMask(0, 1);
  const __m256i redGreen = BothHalvesOf(kRedGreen), blueGreen = BothHalvesOf(kBlueGreen);
  const __m256i redGreenFactors = Pair16x2(kYR, kYG - 16384), blueGreenFactors = Pair16x2(kYB, 16384);
  const __m256i offset = _mm256_set1_epi32(kYOffset);
  uint32_t x = 0;
  // The last load of 32 reaches 4 bytes past the 32 pixels.
  for (; 3 * uint64_t{x} + 100 <= 3 * uint64_t{count}; x += 32) {
    const uint8_t* p = bgr + 3 * size_t{x};
    __m256i sums[4];
    for (int q = 0; q < 4; ++q) {
      __m256i group = LoadHalves(p + 12 * q, p + 48 + 12 * q);
      __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(group, redGreen), redGreenFactors),
                                     _mm256_madd_epi16(_mm256_shuffle_epi8(group, blueGreen), blueGreenFactors));
      sums[q] = _mm256_srli_epi32(_mm256_add_epi32(sum, offset), 16);
    }
    __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x), bytes);
  }
  return x;
}

// Cb and Cr of sixteen even pixels at a time (outputs 0-7 in the low halves, 8-15 in the high);
// returns the outputs done.
uint32_t ChromaFromBgrAvx2(const uint8_t* bgr, uint32_t count, uint8_t* cb, uint8_t* cr) {
  const __m256i cbFactors = Pair16x2(kCbR, kCbG), crFactors = Pair16x2(kCrG, kCrB);
  const __m256i offset = _mm256_set1_epi32(kChromaOffset), zero = _mm256_setzero_si256();
  uint32_t i = 0;
  for (; 6 * uint64_t{i} + 100 + 3 <= 6 * uint64_t{count}; i += 16) {
    const uint8_t* p = bgr + 6 * size_t{i};
    __m256i channel[3] = {zero, zero, zero};  // blue, green, red
    for (int q = 0; q < 4; ++q) {
      __m256i group = LoadHalves(p + 12 * q, p + 48 + 12 * q);
      for (int c = 0; c < 3; ++c)
        channel[c] = _mm256_or_si256(channel[c], _mm256_shuffle_epi8(group, BothHalvesOf(kEven[c][q])));
    }
    const __m256i &b = channel[0], &g = channel[1], &r = channel[2];
    auto sums = [&](__m256i pairsLow, __m256i pairsHigh, __m256i shifted, __m256i factors) {
      __m256i low = _mm256_add_epi32(_mm256_madd_epi16(pairsLow, factors),
                                     _mm256_slli_epi32(_mm256_unpacklo_epi16(shifted, zero), 15));
      __m256i high = _mm256_add_epi32(_mm256_madd_epi16(pairsHigh, factors),
                                      _mm256_slli_epi32(_mm256_unpackhi_epi16(shifted, zero), 15));
      return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, offset), 16),
                                _mm256_srai_epi32(_mm256_add_epi32(high, offset), 16));
    };
    __m256i cbWords = sums(_mm256_unpacklo_epi16(r, g), _mm256_unpackhi_epi16(r, g), b, cbFactors);
    __m256i crWords = sums(_mm256_unpacklo_epi16(g, b), _mm256_unpackhi_epi16(g, b), r, crFactors);
    // Halves: Cb 0-7 and Cr 0-7, Cb 8-15 and Cr 8-15; the permute puts each plane's together.
    __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(cbWords, crWords), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + i), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + i), _mm256_extracti128_si256(bytes, 1));
  }
  return i;
}
JPEG_AVX2_END

}  // namespace
#endif

void LumaFromBgr(const uint8_t* bgr, uint32_t count, uint8_t* y) {
  uint32_t done = 0;
#if defined(__x86_64__)
  static const bool kSsse3 = __builtin_cpu_supports("ssse3");
  if (JpegHasAvx2()) done = LumaFromBgrAvx2(bgr, count, y);
  if (kSsse3) done += LumaFromBgrSsse3(bgr + 3 * size_t{done}, count - done, y + done);
#endif
  LumaFromBgrPlain(bgr, done, count, y);
}

void ChromaFromBgr(const uint8_t* bgr, uint32_t count, uint8_t* cb, uint8_t* cr) {
  uint32_t done = 0;
#if defined(__x86_64__)
  static const bool kSsse3 = __builtin_cpu_supports("ssse3");
  if (JpegHasAvx2()) done = ChromaFromBgrAvx2(bgr, count, cb, cr);
  if (kSsse3) done += ChromaFromBgrSsse3(bgr + 6 * size_t{done}, count - done, cb + done, cr + done);
#endif
  ChromaFromBgrPlain(bgr, done, count, cb, cr);
}

namespace {

// --- Bit writer -----------------------------------------------------------------------------

bool WriteOut(JpegEncoder& enc, size_t n) {
  if (n == 0) return true;
  if (!enc.sink->Write(enc.out.data(), n)) return false;
  enc.bytesWritten += n;
  return true;
}

// The bit writer's state in locals for the length of a block: written through the byte buffer,
// members would be reloaded after every byte stored. The accumulator fills to 64 bits before any
// byte leaves it, so most codes cost a shift and an or, and eight bytes leave at once.
class BitPacker {
 public:
  explicit BitPacker(JpegEncoder& enc)
      : enc_(enc), acc_(enc.bitAccumulator), free_(64 - enc.bitCountHeld), out_(enc.out.data() + enc.outPos) {}
  ~BitPacker() {
    enc_.bitAccumulator = acc_;
    enc_.bitCountHeld = 64 - free_;
    enc_.outPos = static_cast<size_t>(out_ - enc_.out.data());
  }
  BitPacker(const BitPacker&) = delete;
  BitPacker& operator=(const BitPacker&) = delete;

  // Up to 32 bits, none set above `size`. Only the low 64 - free_ bits of the accumulator count;
  // what lies above them is shifted out before it could be stored.
  void Put(uint64_t bits, int size) {
    if (size < free_) {
      acc_ = (acc_ << size) | bits;
      free_ -= size;
      return;
    }
    int over = size - free_;  // free_ is 1-32 here, so neither shift reaches 64
    Store8((acc_ << free_) | (bits >> over));
    acc_ = bits;
    free_ = 64 - over;
  }

  // Moves complete bytes from the accumulator into the buffer, a 0x00 after every 0xFF.
  void Emit() {
    int held = 64 - free_;
    while (held >= 8) {
      held -= 8;
      StoreByte(static_cast<uint8_t>(acc_ >> held));
    }
    free_ = 64 - held;
  }

  int Held() const { return 64 - free_; }
  void Raw(uint8_t byte) { *out_++ = byte; }

 private:
  void StoreByte(uint8_t byte) {
    *out_++ = byte;
    if (byte == 0xFF) *out_++ = 0;
  }

  void Store8(uint64_t word) {
    if (__builtin_expect(((~word - 0x0101010101010101ull) & word & 0x8080808080808080ull) == 0, 1)) {
      // No 0xFF among the eight bytes: store them at once.
      uint64_t bigEndian = __builtin_bswap64(word);
      std::memcpy(out_, &bigEndian, 8);
      out_ += 8;
      return;
    }
    out_ = StoreStuffed(out_, word);
  }

  // Out of line, so that the coders' loops keep their registers.
  __attribute__((noinline)) static uint8_t* StoreStuffed(uint8_t* out, uint64_t word) {
    for (int shift = 56; shift >= 0; shift -= 8) {
      const uint8_t byte = static_cast<uint8_t>(word >> shift);
      *out++ = byte;
      if (byte == 0xFF) *out++ = 0;
    }
    return out;
  }

  JpegEncoder& enc_;
  uint64_t acc_;
  int free_;  // 1-64
  uint8_t* out_;
};

// Hands the buffer to the sink once it has passed its size; the slack past it holds any six blocks.
int MakeRoom(JpegEncoder& enc) {
  if (enc.outPos < kOutputBufferSize) return 0;
  if (!WriteOut(enc, enc.outPos)) return FLT_ERR_DATA_WRITE;
  enc.outPos = 0;
  return 0;
}

// After a strip: every complete byte goes to the sink; the bits of a partial byte stay.
int FlushCompleteBytes(JpegEncoder& enc) {
  BitPacker(enc).Emit();
  if (!WriteOut(enc, enc.outPos)) return FLT_ERR_DATA_WRITE;
  enc.outPos = 0;
  return 0;
}

// --- Blocks ---------------------------------------------------------------------------------

// A Huffman code followed by the `size` value bits of its coefficient, in one call. The tables are
// the fixed typical ones: every code is at most 16 bits, so with the value the sum stays below 32.
// A negative value sends the low bits of value - 1, that is 2^size + value - 1 (|value| < 2^size):
// one more on the code and the plain sum needs no mask.
inline void PutCoded(BitPacker& bits, const HuffmanCodes& codes, int symbol, int32_t value, int size) {
  uint32_t negative = static_cast<uint32_t>(value >> 31);  // all ones or none
  uint32_t word = ((uint32_t{codes.code[symbol]} - negative) << size) + static_cast<uint32_t>(value) + negative;
  bits.Put(word, codes.length[symbol] + size);
}

// The largest magnitude of an AC value that the typical tables code (10 bits).
constexpr int32_t kLargestValue = 1023;

// Per AC value v (|v| <= kLargestValue, at v + kLargestValue + 1): its size, the bit length of |v|,
// and 256 more when v is negative, as the entries of JpegEncoder::acValueCodes are found.
struct ValueClasses {
  uint16_t of[2 * kLargestValue + 2];
};
constexpr ValueClasses kValueClasses = [] {
  ValueClasses t{};
  for (int32_t v = -kLargestValue; v <= kLargestValue; ++v) {
    uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
    uint16_t size = 0;
    while (magnitude >> size) ++size;
    t.of[v + kLargestValue + 1] = static_cast<uint16_t>(size | (v < 0 ? 256 : 0));
  }
  return t;
}();

constexpr std::array<uint8_t, 64> kInZigzagOrder = [] {
  std::array<uint8_t, 64> t{};
  for (int k = 0; k < 64; ++k) t[k] = static_cast<uint8_t>(k);
  return t;
}();

// Coefficient k of the zigzag sequence is coefficients[order[k]] (order: kZigzag for a block in
// natural order, kInZigzagOrder for one already in zigzag order); nonZero: bit k set when that
// coefficient is not 0 (k >= 1). Inlined into each caller, so that it is built for each of their
// clones.
// A value too large for the tables stops the block half written: the caller's stream is
// broken from there on (the encoder keeps the error and writes nothing more).
__attribute__((always_inline)) inline int CodeInto(BitPacker& bits, JpegEncoder& enc, const int16_t* coefficients,
                                                   const uint8_t* order, uint64_t nonZero, int component) {
  int table = component == 0 ? 0 : 1;
  const HuffmanCodes& dc = enc.dcCodes[table];
  const HuffmanCodes& ac = enc.acCodes[table];
  const uint64_t* values = enc.acValueCodes[table].data();

  int32_t dcValue = coefficients[order[0]];
  int32_t diff = dcValue - enc.predictor[component];
  int category = BitLength(static_cast<uint32_t>(diff < 0 ? -diff : diff));
  if (category > 11) return FLT_ERR_PARAM;
  enc.predictor[component] = static_cast<int16_t>(dcValue);
  PutCoded(bits, dc, category, diff, category);

  // `at` follows the coded coefficients; `rest` holds the bits of those after it, the next one's
  // first, so that its distance is the zero run.
  const uint8_t* at = order;
  const uint16_t* classOf = kValueClasses.of + kLargestValue + 1;
  for (uint64_t rest = nonZero >> 1; rest != 0;) {
    int run = __builtin_ctzll(rest);
    at += run + 1;
    rest = (rest >> run) >> 1;
    for (; run > 15; run -= 16) bits.Put(ac.code[0xF0], ac.length[0xF0]);
    // Wide, so that it indexes the classes as it is.
    ptrdiff_t v = coefficients[*at];
    // Larger magnitudes cannot come from the quantiser; the tables have no code for them.
    if (static_cast<size_t>(v + kLargestValue) > 2 * kLargestValue) return FLT_ERR_PARAM;
    uint64_t entry = values[classOf[v] | static_cast<uint32_t>(run << 4)];
    bits.Put(static_cast<uint32_t>(entry) + static_cast<uint32_t>(v), static_cast<int>(entry >> 32));
  }
  // End of block only when the last coefficient of the sequence is zero.
  if (at != order + 63) bits.Put(ac.code[0x00], ac.length[0x00]);
  return 0;
}

JPEG_BITS_CLONES
int CodeBlock(JpegEncoder& enc, const int16_t* coefficients, const uint8_t* order, uint64_t nonZero, int component) {
  if (int rc = MakeRoom(enc)) return rc;
  BitPacker bits(enc);
  return CodeInto(bits, enc, coefficients, order, nonZero, component);
}

// `count` blocks (at most an MCU's six) in a row, the bit writer's state held in registers from
// one to the next; the buffer's slack holds them all.
JPEG_BITS_CLONES
int CodeBlockSeries(JpegEncoder& enc, const int16_t (*coefficients)[64], const uint8_t* order, const uint64_t* nonZero,
                 const int* component, int count) {
  if (int rc = MakeRoom(enc)) return rc;
  BitPacker bits(enc);
  for (int i = 0; i < count; ++i)
    if (int rc = CodeInto(bits, enc, coefficients[i], order, nonZero[i], component[i])) return rc;
  return 0;
}

// The zigzag-order bits of each row's eight natural-order bits: kZigzagBits[r][b] has bit k set
// where kZigzag[k] is 8r + c with bit c of b set.
struct ZigzagBitTable {
  uint64_t bits[8][256];
};
constexpr ZigzagBitTable kZigzagBits = [] {
  ZigzagBitTable t{};
  int position[64]{};
  for (int k = 0; k < 64; ++k) position[kZigzag[k]] = k;
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 256; ++b)
      for (int c = 0; c < 8; ++c)
        if (b >> c & 1) t.bits[r][b] |= uint64_t{1} << position[8 * r + c];
  return t;
}();

// A natural-order mask (bit n for coefficient n) in zigzag order.
inline uint64_t ZigzagOrderMask(uint64_t natural) {
  uint64_t m = 0;
  for (int r = 0; r < 8; ++r) m |= kZigzagBits.bits[r][(natural >> (8 * r)) & 0xFF];
  return m;
}

// The quantised block in zigzag order, and a bit per coefficient that is not zero.
uint64_t ZigzagScalar(const int16_t* q, int16_t* zz) {
  uint64_t nonZero = 0;
  for (int k = 0; k < 64; ++k) {
    zz[k] = q[kZigzag[k]];
    nonZero |= uint64_t{zz[k] != 0} << k;
  }
  return nonZero;
}

#if defined(__x86_64__)
// Each group of eight zigzag positions gathers from a few rows of the natural order: one byte
// shuffle per (group, row) pair that contributes, ORed together.
struct ZigzagShuffles {
  uint64_t used = 0;  // bit 8g + r: row r feeds group g
  alignas(16) uint8_t mask[8][8][16]{};
};

// Fixed when compiling: the unrolled loops below keep only the pairs that contribute.
constexpr ZigzagShuffles kShuffles = [] {
  ZigzagShuffles t;
  for (int g = 0; g < 8; ++g) {
    for (int r = 0; r < 8; ++r) {
      for (int j = 0; j < 8; ++j) {
        int natural = kZigzag[8 * g + j];
        bool here = natural / 8 == r;
        t.mask[g][r][2 * j] = here ? static_cast<uint8_t>(2 * (natural % 8)) : 0x80;
        t.mask[g][r][2 * j + 1] = here ? static_cast<uint8_t>(2 * (natural % 8) + 1) : 0x80;
        if (here) t.used |= uint64_t{1} << (8 * g + r);
      }
    }
  }
  return t;
}();

__attribute__((target("ssse3")))
uint64_t ZigzagSsse3(const int16_t* q, int16_t* zz) {
  const ZigzagShuffles& t = kShuffles;
  __m128i rows[8];
  for (int r = 0; r < 8; ++r) rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r));
  const __m128i zero = _mm_setzero_si128();
  uint64_t zeros = 0;
#pragma GCC unroll 8
  for (int g = 0; g < 8; ++g) {
    __m128i group = zero;
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
      if (t.used >> (8 * g + r) & 1)
        group = _mm_or_si128(group, _mm_shuffle_epi8(rows[r], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                                  t.mask[g][r]))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(zz + 8 * g), group);
    __m128i isZero = _mm_packs_epi16(_mm_cmpeq_epi16(group, zero), zero);
    zeros |= uint64_t{static_cast<uint8_t>(_mm_movemask_epi8(isZero))} << (8 * g);
  }
  return ~zeros;
}

JPEG_AVX2_BEGIN
// Sixteen aligned bytes in both halves.
inline __m256i BothHalves(const void* p) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(static_cast<const __m128i*>(p)));
}

// The quantiser and the zigzag shuffles of the single-block forms on both halves of the vectors.
void QuantiseZigzagPairAvx2(const int16_t* pairs, size_t rowStride, const JpegReciprocals& r, int16_t (*zz)[64],
                            uint64_t* nonZero) {
  __m256i rows[8];
  for (int v = 0; v < 8; ++v) {
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + rowStride * v));
    __m256i sign = _mm256_srai_epi16(c, 15);
    __m256i magnitude = _mm256_abs_epi16(c);
    __m256i eighth = _mm256_srli_epi16(_mm256_add_epi16(magnitude, BothHalves(r.bias.data() + 8 * v)), 3);
    __m256i quotient =
        _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(eighth, BothHalves(r.scale.data() + 8 * v)), BothHalves(r.reciprocal.data() + 8 * v)), 3);
    rows[v] = _mm256_sub_epi16(_mm256_xor_si256(quotient, sign), sign);
  }
  const ZigzagShuffles& t = kShuffles;
  const __m256i zero = _mm256_setzero_si256();
  uint64_t zeros[2] = {0, 0};
#pragma GCC unroll 8
  for (int g = 0; g < 8; ++g) {
    __m256i group = zero;
#pragma GCC unroll 8
    for (int r8 = 0; r8 < 8; ++r8) {
      if (t.used >> (8 * g + r8) & 1)
        group = _mm256_or_si256(group, _mm256_shuffle_epi8(rows[r8], BothHalves(t.mask[g][r8])));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(zz[0] + 8 * g), _mm256_castsi256_si128(group));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(zz[1] + 8 * g), _mm256_extracti128_si256(group, 1));
    uint32_t isZero = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(_mm256_cmpeq_epi16(group, zero), zero)));
    zeros[0] |= uint64_t{isZero & 0xFF} << (8 * g);
    zeros[1] |= uint64_t{(isZero >> 16) & 0xFF} << (8 * g);
  }
  nonZero[0] = ~zeros[0];
  nonZero[1] = ~zeros[1];
}
JPEG_AVX2_END

JPEG_AVX2_BEGIN
void QuantisePairNaturalAvx2(const int16_t* pairs, size_t rowStride, const JpegReciprocals& r, int16_t (*q)[64],
                             uint64_t* nonZero) {
  const __m256i zero = _mm256_setzero_si256();
  uint64_t zeros[2] = {0, 0};
  __m256i isZero[2];
#pragma GCC unroll 8
  for (int v = 0; v < 8; ++v) {
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + rowStride * v));
    __m256i magnitude = _mm256_abs_epi16(c);
    __m256i eighth = _mm256_srli_epi16(_mm256_add_epi16(magnitude, BothHalves(r.bias.data() + 8 * v)), 3);
    __m256i quotient = _mm256_srli_epi16(
        _mm256_mulhi_epu16(_mm256_mullo_epi16(eighth, BothHalves(r.scale.data() + 8 * v)),
                           BothHalves(r.reciprocal.data() + 8 * v)),
        3);
    // The sign of c: a zero c has a zero quotient, so that the sign's zero takes nothing away.
    __m256i row = _mm256_sign_epi16(quotient, c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q[0] + 8 * v), _mm256_castsi256_si128(row));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q[1] + 8 * v), _mm256_extracti128_si256(row, 1));
    isZero[v & 1] = _mm256_cmpeq_epi16(quotient, zero);
    if (v & 1) {
      // Halves: rows v - 1 and v of the first block, then of the second, a byte each.
      uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(isZero[0], isZero[1])));
      zeros[0] |= uint64_t{bits & 0xFFFF} << (8 * (v - 1));
      zeros[1] |= uint64_t{bits >> 16} << (8 * (v - 1));
    }
  }
  nonZero[0] = ZigzagOrderMask(~zeros[0]);
  nonZero[1] = ZigzagOrderMask(~zeros[1]);
}
JPEG_AVX2_END

// The natural index of each zigzag position, as 16-bit word indices into a block's 64 coefficients.
struct ZigzagWords {
  alignas(64) int16_t index[64];
};
constexpr ZigzagWords kZigzagWords = [] {
  ZigzagWords w{};
  for (int k = 0; k < 64; ++k) w.index[k] = kZigzag[k];
  return w;
}();

JPEG_AVX512_BEGIN
// A block in two vectors of four rows: quantised, then each half of the zigzag sequence picked
// from both by one word permute.
void QuantiseZigzagPairAvx512(const int16_t* pairs, size_t rowStride, const JpegReciprocals& r, int16_t (*zz)[64],
                              uint64_t* nonZero) {
  __m512i in[4];
  for (int i = 0; i < 4; ++i) {
    __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + rowStride * (2 * i)));
    __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + rowStride * (2 * i + 1)));
    in[i] = _mm512_inserti64x4(_mm512_castsi256_si512(even), odd, 1);
  }
  // in[i] holds rows 2i and 2i + 1 of both blocks as quadwords: first block's row 2i, second's, ...
  const __m512i firstRows = _mm512_set_epi64(13, 12, 9, 8, 5, 4, 1, 0);
  const __m512i secondRows = _mm512_set_epi64(15, 14, 11, 10, 7, 6, 3, 2);
  const __m512i bias[2] = {_mm512_loadu_si512(r.bias.data()), _mm512_loadu_si512(r.bias.data() + 32)};
  const __m512i scale[2] = {_mm512_loadu_si512(r.scale.data()), _mm512_loadu_si512(r.scale.data() + 32)};
  const __m512i reciprocal[2] = {_mm512_loadu_si512(r.reciprocal.data()), _mm512_loadu_si512(r.reciprocal.data() + 32)};
  const __m512i zigzag[2] = {_mm512_loadu_si512(kZigzagWords.index), _mm512_loadu_si512(kZigzagWords.index + 32)};
  for (int b = 0; b < 2; ++b) {
    const __m512i& pick = b == 0 ? firstRows : secondRows;
    __m512i half[2] = {_mm512_permutex2var_epi64(in[0], pick, in[1]), _mm512_permutex2var_epi64(in[2], pick, in[3])};
    for (int h = 0; h < 2; ++h) {
      __m512i sign = _mm512_srai_epi16(half[h], 15);
      __m512i eighth = _mm512_srli_epi16(_mm512_add_epi16(_mm512_abs_epi16(half[h]), bias[h]), 3);
      __m512i quotient = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(eighth, scale[h]), reciprocal[h]), 3);
      half[h] = _mm512_sub_epi16(_mm512_xor_si512(quotient, sign), sign);
    }
    uint64_t mask = 0;
    for (int h = 0; h < 2; ++h) {
      __m512i ordered = _mm512_permutex2var_epi16(half[0], zigzag[h], half[1]);
      _mm512_storeu_si512(zz[b] + 32 * h, ordered);
      mask |= uint64_t{_mm512_test_epi16_mask(ordered, ordered)} << (32 * h);
    }
    nonZero[b] = mask;
  }
}
JPEG_AVX512_END
#endif

uint64_t Zigzag(const int16_t* q, int16_t* zz) {
#if defined(__x86_64__)
  static const bool kSsse3 = __builtin_cpu_supports("ssse3");
  if (kSsse3) return ZigzagSsse3(q, zz);
#endif
  return ZigzagScalar(q, zz);
}

// A block of a plane of `planeWidth` columns: its 8 x 8 samples start at (x, y); a block outside
// the plane or below the rows filled is coded as zeros.
struct PlaneBlock {
  uint8_t* const* rows;
  uint32_t planeWidth;
  int rowsFilled;
  uint32_t x;
  int y;
  int component;

  bool Inside() const { return x < planeWidth && y < rowsFilled; }
};

bool HasPairTransforms() {
#if defined(__x86_64__)
  return JpegHasAvx2();
#else
  return false;
#endif
}

// Two blocks of one table transformed side by side (row v of the two at pairs[rowStride x v]),
// quantised and coded in order.
// The quantised pair in q (zigzag-ordered or natural, as the order returned reads them) with
// their masks, the DC bits cleared.
const uint8_t* QuantisePair(const JpegEncoder& enc, const int16_t* pairs, size_t rowStride, int table,
                            int16_t (*q)[64], uint64_t* nonZero) {
  // With AVX-512 the zigzag order costs two word permutes; without, the coder reads through it.
  static const bool kNaturalPairs = JpegHasAvx2() && !JpegHasAvx512();
  const JpegReciprocals& r = enc.reciprocals[table];
  const uint32_t* divisors = enc.divisors[table].data();
  const uint8_t* order = kInZigzagOrder.data();
  if (kNaturalPairs) {
    JpegQuantisePairNatural(pairs, rowStride, r, divisors, q, nonZero);
    order = kZigzag.data();
  } else {
    JpegQuantiseZigzagPair(pairs, rowStride, r, divisors, q, nonZero);
  }
  nonZero[0] &= ~uint64_t{1};
  nonZero[1] &= ~uint64_t{1};
  return order;
}

int CodePair(JpegEncoder& enc, const int16_t* pairs, size_t rowStride, int table, const int* components) {
  alignas(16) int16_t q[2][64];
  uint64_t nonZero[2];
  const uint8_t* order = QuantisePair(enc, pairs, rowStride, table, q, nonZero);
  return CodeBlockSeries(enc, q, order, nonZero, components, 2);
}

// An MCU of a colour strip with all its blocks inside the planes, straight from their samples
// (as three pairs where vectors take two blocks): what CodeBlocks does with them, without taking
// them apart first. The vector work of all six goes first and their coding after, in one call.
int CodeWholeMcu(JpegEncoder& enc, uint32_t m) {
  alignas(16) int16_t q[6][64];
  uint64_t nonZero[6];
  static constexpr int kComponents[6] = {0, 0, 0, 0, 1, 2};
  static const bool kPairTransforms = HasPairTransforms();
  const uint8_t* order = nullptr;
  if (kPairTransforms) {
    alignas(32) int16_t pairs[3][128];
    for (int by = 0; by < 16; by += 8)
      ForwardDctPairOfSamples(enc.lumaRows + by, 16 * m, enc.lumaRows + by, 16 * m + 8, pairs[by / 8]);
    ForwardDctPairOfSamples(enc.cbRows, 8 * m, enc.crRows, 8 * m, pairs[2]);
    for (int i = 0; i < 3; ++i) order = QuantisePair(enc, pairs[i], 16, i == 2 ? 1 : 0, q + 2 * i, nonZero + 2 * i);
  } else {
    // One block at a time, quantised in natural order, which the coder reads through kZigzag.
    uint8_t* const* rows[6] = {enc.lumaRows, enc.lumaRows, enc.lumaRows + 8, enc.lumaRows + 8, enc.cbRows, enc.crRows};
    const uint32_t x[6] = {16 * m, 16 * m + 8, 16 * m, 16 * m + 8, 8 * m, 8 * m};
    for (int i = 0; i < 6; ++i) {
      alignas(16) int16_t coefficients[64];
      const int table = i < 4 ? 0 : 1;
      ForwardDctOfSamples(rows[i], x[i], coefficients);
      nonZero[i] = JpegQuantiseNatural(coefficients, enc.reciprocals[table], enc.divisors[table].data(), q[i]) &
                   ~uint64_t{1};
    }
    order = kZigzag.data();
  }
  return CodeBlockSeries(enc, q, order, nonZero, kComponents, 6);
}

// Up to four blocks transformed (several at once where the processor can), quantised and coded in
// order.
int CodeBlocks(JpegEncoder& enc, const PlaneBlock* blocks, int count) {
  alignas(16) int16_t columns[4][64];
  bool inside[4];
  int table[4];
  for (int i = 0; i < count; ++i) {
    inside[i] = blocks[i].Inside();
    table[i] = blocks[i].component == 0 ? 0 : 1;
  }
  auto load = [&](int i) { LoadSampleColumns(blocks[i].rows + blocks[i].y, blocks[i].x, columns[i]); };
  auto code = [&](int i, const int16_t* coefficients, const uint8_t* order, uint64_t nonZero) {
    return CodeBlock(enc, coefficients, order, nonZero & ~uint64_t{1}, blocks[i].component);
  };
  // Two blocks take one pass only in vectors of two halves; else the pair would be put together
  // and taken apart again around two single transforms.
  static const bool kPairTransforms = HasPairTransforms();
  auto codePair = [&](int i, const int16_t* pairs, size_t rowStride) {
    const int components[2] = {blocks[i].component, blocks[i + 1].component};
    return CodePair(enc, pairs, rowStride, table[i], components);
  };
  auto same = [&](int i, int n) {
    for (int j = i; j < i + n; ++j)
      if (!inside[j] || table[j] != table[i]) return false;
    return true;
  };
  if (count == 4 && JpegHasWideTransforms() && same(0, 4)) {
    alignas(64) int16_t quads[256];
    for (int i = 0; i < 4; ++i) load(i);
    const int16_t* each[4] = {columns[0], columns[1], columns[2], columns[3]};
    ForwardDctQuad(each, quads);
    if (int rc = codePair(0, quads, 32)) return rc;
    return codePair(2, quads + 16, 32);
  }
  for (int i = 0; i < count;) {
    if (kPairTransforms && i + 1 < count && same(i, 2)) {
      alignas(32) int16_t pairs[128];
      ForwardDctPairOfSamples(blocks[i].rows + blocks[i].y, blocks[i].x, blocks[i + 1].rows + blocks[i + 1].y,
                              blocks[i + 1].x, pairs);
      if (int rc = codePair(i, pairs, 16)) return rc;
      i += 2;
      continue;
    }
    // One block: quantised in natural order, which the coder reads through kZigzag.
    alignas(16) int16_t q[64];
    uint64_t nonZero = 0;
    if (inside[i]) {
      alignas(16) int16_t coefficients[64];
      ForwardDctOfSamples(blocks[i].rows + blocks[i].y, blocks[i].x, coefficients);
      nonZero = JpegQuantiseNatural(coefficients, enc.reciprocals[table[i]], enc.divisors[table[i]].data(), q);
    } else {
      std::memset(q, 0, sizeof(q));
    }
    if (int rc = code(i, q, kZigzag.data(), nonZero)) return rc;
    ++i;
  }
  return 0;
}

// The strip's blocks in coding order: the luminance blocks four at a time, the two chroma blocks
// of an MCU together.
int CodeStrip(JpegEncoder& enc) {
  uint32_t mcus = (enc.width + 8 * enc.hMax - 1) / (8 * enc.hMax);
  // Chroma rows hold half as many rows as luminance; a chroma block exists once the strip has a row.
  int chromaRowsFilled = (enc.rowsInStrip + 1) / 2;
  PlaneBlock held[4];
  int count = 0;
  auto add = [&](const PlaneBlock& b) {
    held[count++] = b;
    if (count < 4 && (b.component == 0 || count < 2)) return 0;
    int n = count;
    count = 0;
    return CodeBlocks(enc, held, n);
  };
  // Unless four blocks take one pass, a full strip's MCUs that lie inside go straight.
  static const bool kWholeMcus = !JpegHasWideTransforms();
  const bool fullStrip = kWholeMcus && enc.components == 3 && enc.rowsInStrip == 16;
  for (uint32_t m = 0; m < mcus; ++m) {
    if (fullStrip && 16 * m + 16 <= enc.paddedWidth) {
      if (int rc = CodeWholeMcu(enc, m)) return rc;
      continue;
    }
    if (enc.components == 1) {
      if (int rc = add({enc.lumaRows, enc.paddedWidth, enc.rowsInStrip, 8 * m, 0, 0})) return rc;
      continue;
    }
    for (int by = 0; by < 16; by += 8) {
      for (uint32_t bx = 0; bx < 16; bx += 8) {
        if (int rc = add({enc.lumaRows, enc.paddedWidth, enc.rowsInStrip, 16 * m + bx, by, 0})) return rc;
      }
    }
    if (int rc = add({enc.cbRows, enc.paddedChromaWidth, chromaRowsFilled, 8 * m, 0, 1})) return rc;
    if (int rc = add({enc.crRows, enc.paddedChromaWidth, chromaRowsFilled, 8 * m, 0, 2})) return rc;
  }
  if (count > 0) {
    if (int rc = CodeBlocks(enc, held, count)) return rc;
  }
  return FlushCompleteBytes(enc);
}

// --- Row intake -----------------------------------------------------------------------------

struct Rgb {
  uint8_t r, g, b;
};

inline Rgb PixelAt(const JpegEncoder& enc, const uint8_t* row, uint32_t x) {
  if (x >= enc.width) x = enc.width - 1;
  if (enc.bitCount == 24) return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
  const FltRgbQuad& p = enc.palette[row[x]];
  return {p.red, p.green, p.blue};
}

// Luminance of columns [from, to) and the chroma of the even ones among them, through the tables.
void TakeColumnsThroughTables(JpegEncoder& enc, const uint8_t* row, uint32_t from, uint32_t to, bool chroma) {
  const int32_t* t = enc.colourTables.data();
  int s = enc.rowsInStrip;
  uint8_t* y = enc.lumaRows[s];
  for (uint32_t x = from; x < to; ++x) {
    Rgb c = PixelAt(enc, row, x);
    if (x < enc.width)
      y[x] = static_cast<uint8_t>((t[kRY * 256 + c.r] + t[kGY * 256 + c.g] + t[kBY * 256 + c.b]) >> 16);
    if (!chroma || x % 2 != 0) continue;
    enc.cbRows[s / 2][x / 2] =
        static_cast<uint8_t>((t[kRCb * 256 + c.r] + t[kGCb * 256 + c.g] + t[kBCbRCr * 256 + c.b]) >> 16);
    enc.crRows[s / 2][x / 2] =
        static_cast<uint8_t>((t[kBCbRCr * 256 + c.r] + t[kGCr * 256 + c.g] + t[kBCr * 256 + c.b]) >> 16);
  }
}

void TakeRow(JpegEncoder& enc, const uint8_t* row) {
  int s = enc.rowsInStrip;
  uint8_t* y = enc.lumaRows[s];
  bool chroma = enc.components == 3 && s % 2 == 0;
  // Padding columns repeat the last pixel.
  if (enc.bitCount == 24) {
    LumaFromBgr(row, enc.width, y);
    uint32_t even = (enc.width + 1) / 2;
    if (chroma) ChromaFromBgr(row, even, enc.cbRows[s / 2], enc.crRows[s / 2]);
    if (chroma) TakeColumnsThroughTables(enc, row, 2 * even, enc.paddedWidth, true);
  } else {
    TakeColumnsThroughTables(enc, row, 0, enc.paddedWidth, chroma);
  }
  std::memset(y + enc.width, y[enc.width - 1], enc.paddedWidth - enc.width);
  if (chroma) {
    // The row's padding reaches half way along the chroma rows' padding: the rest of a chroma
    // block past the picture repeats the last column taken, not what a narrow row never wrote.
    uint32_t taken = enc.paddedWidth / 2;
    uint8_t* cb = enc.cbRows[s / 2];
    uint8_t* cr = enc.crRows[s / 2];
    std::memset(cb + taken, cb[taken - 1], enc.paddedChromaWidth - taken);
    std::memset(cr + taken, cr[taken - 1], enc.paddedChromaWidth - taken);
  }
  ++enc.rowsInStrip;
}

// The last strip's rows below the picture repeat its last row (and the chroma rows their last),
// so that the blocks across the lower edge hold no earlier strip's rows and no zeros.
void FillBelowTheLastRow(JpegEncoder& enc) {
  for (int r = enc.rowsInStrip; r < 8 * enc.vMax; ++r)
    std::memcpy(enc.lumaRows[r], enc.lumaRows[enc.rowsInStrip - 1], enc.paddedWidth);
  if (enc.components != 3) return;
  int chromaRows = (enc.rowsInStrip + 1) / 2;
  for (int r = chromaRows; r < 8; ++r) {
    std::memcpy(enc.cbRows[r], enc.cbRows[chromaRows - 1], enc.paddedChromaWidth);
    std::memcpy(enc.crRows[r], enc.crRows[chromaRows - 1], enc.paddedChromaWidth);
  }
}

int Finish(JpegEncoder& enc) {
  if (enc.rowsInStrip > 0) {
    FillBelowTheLastRow(enc);
    if (int rc = CodeStrip(enc)) return rc;
    enc.rowsInStrip = 0;
  }
  if (int rc = MakeRoom(enc)) return rc;
  {
    BitPacker bits(enc);
    int pad = (8 - bits.Held() % 8) % 8;
    bits.Put((1u << pad) - 1, pad);
    bits.Emit();
    bits.Raw(0xFF);
    bits.Raw(0xD9);
  }
  return FlushCompleteBytes(enc);
}

void PutWord(std::vector<uint8_t>& h, size_t at, uint32_t v) {
  h[at] = static_cast<uint8_t>(v >> 8);
  h[at + 1] = static_cast<uint8_t>(v);
}

size_t PutDht(std::vector<uint8_t>& h, size_t at, int tableClassId, const HuffmanSpec& spec) {
  uint32_t length = 2 + 1 + 16 + spec.symbolCount;
  h[at] = 0xFF;
  h[at + 1] = 0xC4;
  PutWord(h, at + 2, length);
  h[at + 4] = static_cast<uint8_t>(tableClassId);
  std::memcpy(&h[at + 5], spec.counts.data(), 16);
  std::memcpy(&h[at + 21], spec.symbols, spec.symbolCount);
  return at + 2 + length;
}

size_t PutDqt(std::vector<uint8_t>& h, size_t at, int table, const std::array<uint8_t, 64>& quant) {
  h[at] = 0xFF;
  h[at + 1] = 0xDB;
  PutWord(h, at + 2, 67);
  h[at + 4] = static_cast<uint8_t>(table);
  for (int k = 0; k < 64; ++k) h[at + 5 + k] = quant[kZigzag[k]];
  return at + 69;
}

}  // namespace

// q = (|c| + d / 2) / d with the sign of c. |c| + d / 2 stays below 2^14 and the quotient below
// 2^11, so the correctly rounded single-precision quotient truncates to the exact integer one.
JPEG_VECTOR_CLONES
void JpegQuantisePlain(const int16_t* coefficients, const uint32_t* divisors, int16_t* q) {
  for (int i = 0; i < 64; ++i) {
    int32_t c = coefficients[i];
    int32_t magnitude = (c < 0 ? -c : c) + static_cast<int32_t>(divisors[i] / 2);
    int32_t v = static_cast<int32_t>(static_cast<float>(magnitude) / static_cast<float>(divisors[i]));
    q[i] = static_cast<int16_t>(c < 0 ? -v : v);
  }
}

JpegReciprocals JpegMakeReciprocals(const std::array<uint8_t, 64>& quant) {
  JpegReciprocals r;
  for (int i = 0; i < 64; ++i) {
    uint32_t v = std::max<uint32_t>(quant[i], 1);
    int s = v <= 16 ? 4 : 0;
    r.bias[i] = static_cast<uint16_t>(4 * v);
    r.scale[i] = static_cast<uint16_t>(1u << s);
    r.reciprocal[i] = static_cast<uint16_t>(((1u << (19 - s)) + v - 1) / v);
  }
  return r;
}

#if defined(__x86_64__)
namespace {
// Eight coefficients from position i on through the reciprocals. |c| + 4v <= 9212 and its eighth
// times 16 stay within 16 unsigned bits.
inline __m128i QuantiseEight(const int16_t* coefficients, const JpegReciprocals& r, int i) {
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + i));
  __m128i sign = _mm_srai_epi16(c, 15);
  __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);
  __m128i bias = _mm_load_si128(reinterpret_cast<const __m128i*>(r.bias.data() + i));
  __m128i scale = _mm_load_si128(reinterpret_cast<const __m128i*>(r.scale.data() + i));
  __m128i reciprocal = _mm_load_si128(reinterpret_cast<const __m128i*>(r.reciprocal.data() + i));
  __m128i eighth = _mm_srli_epi16(_mm_add_epi16(magnitude, bias), 3);
  __m128i quotient = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(eighth, scale), reciprocal), 3);
  return _mm_sub_epi16(_mm_xor_si128(quotient, sign), sign);
}
}  // namespace
#endif

void JpegQuantise(const int16_t* coefficients, const JpegReciprocals& r, const uint32_t* divisors, int16_t* q) {
#if defined(__x86_64__)
  (void)divisors;
  for (int i = 0; i < 64; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), QuantiseEight(coefficients, r, i));
#else
  (void)r;
  JpegQuantisePlain(coefficients, divisors, q);
#endif
}

uint64_t JpegQuantiseNatural(const int16_t* coefficients, const JpegReciprocals& r, const uint32_t* divisors,
                             int16_t* q) {
  uint64_t natural = 0;  // bit n: coefficient n is not zero
#if defined(__x86_64__)
  (void)divisors;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    __m128i first = QuantiseEight(coefficients, r, i), second = QuantiseEight(coefficients, r, i + 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i + 8), second);
    uint32_t zeros = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero))));
    natural |= uint64_t{~zeros & 0xFFFF} << i;
  }
#else
  JpegQuantise(coefficients, r, divisors, q);
  for (int n = 0; n < 64; ++n) natural |= uint64_t{q[n] != 0} << n;
#endif
  return ZigzagOrderMask(natural);
}

void JpegQuantiseZigzagPair(const int16_t* pairs, size_t rowStride, const JpegReciprocals& reciprocals,
                            const uint32_t* divisors, int16_t (*zz)[64], uint64_t* nonZero, JpegVectors widest) {
#if defined(__x86_64__)
  if (widest >= JpegVectors::kAvx512 && JpegHasAvx512()) {
    QuantiseZigzagPairAvx512(pairs, rowStride, reciprocals, zz, nonZero);
    return;
  }
  if (widest >= JpegVectors::kAvx2 && JpegHasAvx2()) {
    QuantiseZigzagPairAvx2(pairs, rowStride, reciprocals, zz, nonZero);
    return;
  }
#else
  (void)widest;
#endif
  for (int i = 0; i < 2; ++i) {
    int16_t block[64], q[64];
    for (int v = 0; v < 8; ++v) std::memcpy(block + 8 * v, pairs + rowStride * v + 8 * i, 8 * sizeof(int16_t));
    JpegQuantise(block, reciprocals, divisors, q);
    nonZero[i] = Zigzag(q, zz[i]);
  }
}

void JpegQuantisePairNatural(const int16_t* pairs, size_t rowStride, const JpegReciprocals& reciprocals,
                             const uint32_t* divisors, int16_t (*q)[64], uint64_t* nonZero, JpegVectors widest) {
#if defined(__x86_64__)
  if (widest >= JpegVectors::kAvx2 && JpegHasAvx2()) {
    QuantisePairNaturalAvx2(pairs, rowStride, reciprocals, q, nonZero);
    return;
  }
#else
  (void)widest;
#endif
  for (int i = 0; i < 2; ++i) {
    int16_t block[64];
    for (int v = 0; v < 8; ++v) std::memcpy(block + 8 * v, pairs + rowStride * v + 8 * i, 8 * sizeof(int16_t));
    nonZero[i] = JpegQuantiseNatural(block, reciprocals, divisors, q[i]);
  }
}

int JpegQualityScale(int quality) {
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

int JpegSetupEncoder(JpegEncoder& enc, const FltFileInfo& info, plat::ByteSink& sink, int quality) {
  JpegFreeEncoder(enc);
  if (info.width == 0 || (info.bitCount != 8 && info.bitCount != 24)) return FLT_ERR_PARAM;
  if (info.width > kMaxJpegDimension) return FLT_ERR_TOO_LARGE;

  enc.sink = &sink;
  enc.width = info.width;
  enc.bitCount = info.bitCount;
  enc.dpi = info.dpi;
  CopyText(enc.maker, sizeof(enc.maker), info.maker, sizeof(info.maker));
  CopyText(enc.model, sizeof(enc.model), info.model, sizeof(info.model));
  CopyText(enc.software, sizeof(enc.software), info.software, sizeof(info.software));
  std::copy(std::begin(info.palette), std::end(info.palette), enc.palette.begin());
  enc.components = info.bitCount == 24 || !IsGreyPalette(info) ? 3 : 1;

  enc.lineBytes = (uint64_t{info.bitCount} * info.width + 7) / 8;
  enc.rowsWritten = 0;
  enc.bytesWritten = 0;
  enc.headerSize = enc.components == 3 ? kHeaderSizeColour : kHeaderSizeGrey;
  enc.bitAccumulator = 0;
  enc.bitCountHeld = 0;
  enc.rowsInStrip = 0;
  std::fill(std::begin(enc.predictor), std::end(enc.predictor), int16_t{0});
  enc.hMax = enc.vMax = enc.components == 3 ? 2 : 1;

  enc.paddedWidth = enc.width + 8 - enc.width % 8;
  uint32_t chromaWidth = (enc.width + 1) / 2;
  enc.paddedChromaWidth = enc.components == 3 ? chromaWidth + 8 - chromaWidth % 8 : 0;
  int lumaRows = 8 * enc.vMax;
  int chromaRows = enc.components == 3 ? 8 : 0;
  try {
    enc.strip.assign(size_t{enc.paddedWidth} * lumaRows + 2 * size_t{enc.paddedChromaWidth} * chromaRows, 0);
    enc.out.assign(kOutputBufferSize + kOutputSlack, 0);
    enc.colourTables.assign(8 * 256, 0);
  } catch (const std::bad_alloc&) {
    JpegFreeEncoder(enc);
    return FLT_ERR_MEMORY;
  }
  uint8_t* p = enc.strip.data();
  for (int r = 0; r < lumaRows; ++r, p += enc.paddedWidth) enc.lumaRows[r] = p;
  for (int r = 0; r < chromaRows; ++r, p += enc.paddedChromaWidth) enc.cbRows[r] = p;
  for (int r = 0; r < chromaRows; ++r, p += enc.paddedChromaWidth) enc.crRows[r] = p;
  enc.outPos = 0;

  FillColourTables(enc);
  int scale = JpegQualityScale(quality);
  ScaleQuantTable(kBaseLuminanceQuant, scale, enc, 0);
  if (enc.components == 3) ScaleQuantTable(kBaseChrominanceQuant, scale, enc, 1);
  enc.dcCodes[0] = BuildHuffmanCodes(kDcLuminance);
  enc.acCodes[0] = BuildHuffmanCodes(kAcLuminance);
  enc.dcCodes[1] = BuildHuffmanCodes(kDcChrominance);
  enc.acCodes[1] = BuildHuffmanCodes(kAcChrominance);
  for (int t = 0; t < 2; ++t) {
    for (int symbol = 0; symbol < 256; ++symbol) {
      int size = symbol & 15;
      const uint32_t code = enc.acCodes[t].code[symbol];
      const uint64_t total = uint64_t{enc.acCodes[t].length[symbol] + static_cast<uint32_t>(size)} << 32;
      enc.acValueCodes[t][symbol] = total | (code << size);
      enc.acValueCodes[t][256 + symbol] = total | static_cast<uint32_t>(((code + 1) << size) - 1);
    }
  }
  enc.failed = 0;
  enc.ready = true;
  return 0;
}

int JpegEncodeRows(JpegEncoder& enc, const uint8_t* rows, unsigned count, unsigned* done) {
  if (done) *done = 0;
  if (!enc.ready) return FLT_ERR_PARAM;
  if (enc.failed) return enc.failed;
  int rc = 0;
  if (rows == nullptr) {
    rc = Finish(enc);
  } else if (uint64_t{enc.rowsWritten} + count > kMaxJpegDimension) {
    return FLT_ERR_TOO_LARGE;
  } else {
    for (unsigned r = 0; r < count && rc == 0; ++r) {
      TakeRow(enc, rows + r * enc.lineBytes);
      ++enc.rowsWritten;
      if (done) ++*done;
      if (enc.rowsInStrip == 8 * enc.vMax) {
        rc = CodeStrip(enc);
        enc.rowsInStrip = 0;
      }
    }
  }
  enc.failed = rc;
  return rc;
}

std::vector<uint8_t> BuildJpegHeader(const JpegEncoder& enc) {
  std::vector<uint8_t> h(1024, 0);
  const int n = enc.components;
  static const uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02, 0x01};
  std::memcpy(h.data(), kStart, sizeof(kStart));
  PutWord(h, 14, static_cast<uint16_t>(enc.dpi));
  PutWord(h, 16, static_cast<uint16_t>(enc.dpi));
  static const uint8_t kComment[] = {0xFF, 0xFE, 0x00, 0x62};
  std::memcpy(&h[20], kComment, sizeof(kComment));
  std::memcpy(&h[24], enc.maker, 15);
  std::memcpy(&h[40], enc.model, 15);
  std::memcpy(&h[56], enc.software, 63);

  size_t at = PutDqt(h, 120, 0, enc.quant[0]);
  if (n == 3) at = PutDqt(h, at, 1, enc.quant[1]);
  at = PutDht(h, at, 0x00, kDcLuminance);
  if (n == 3) at = PutDht(h, at, 0x01, kDcChrominance);
  at = PutDht(h, at, 0x10, kAcLuminance);
  if (n == 3) at = PutDht(h, at, 0x11, kAcChrominance);

  h[at] = 0xFF;
  h[at + 1] = 0xC0;
  PutWord(h, at + 2, 8 + 3 * n);
  h[at + 4] = 8;
  PutWord(h, at + 5, enc.rowsWritten & 0xFFFF);
  PutWord(h, at + 7, enc.width & 0xFFFF);
  h[at + 9] = static_cast<uint8_t>(n);
  static const uint8_t kFrameColour[9] = {0, 0x22, 0, 1, 0x11, 1, 2, 0x11, 1};
  static const uint8_t kFrameGrey[3] = {0, 0x11, 0};
  std::memcpy(&h[at + 10], n == 3 ? kFrameColour : kFrameGrey, 3 * n);
  at += 10 + 3 * n;

  h[at] = 0xFF;
  h[at + 1] = 0xDA;
  PutWord(h, at + 2, 6 + 2 * n);
  h[at + 4] = static_cast<uint8_t>(n);
  static const uint8_t kScanColour[6] = {0, 0x00, 1, 0x11, 2, 0x11};
  static const uint8_t kScanGrey[2] = {0, 0x00};
  std::memcpy(&h[at + 5], n == 3 ? kScanColour : kScanGrey, 2 * n);
  at += 5 + 2 * n;
  h[at] = 0x00;
  h[at + 1] = 0x3F;
  h[at + 2] = 0x00;
  at += 3;
  h.resize(at);
  return h;
}

JpegHeaderOffsets JpegHeaderLayout(int components) {
  if (components == 3) return {{125, 194}, {263, 296}, {329, 512}, 709, 24, 40, 56};
  return {{125, 125}, {194, 194}, {227, 227}, 418, 24, 40, 56};
}

bool WriteJpegHeader(JpegEncoder& enc) {
  if (!enc.ready || enc.rowsWritten > kMaxJpegDimension) return false;
  std::vector<uint8_t> header;
  try {
    header = BuildJpegHeader(enc);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return enc.sink->Write(header.data(), header.size());
}

void JpegFreeEncoder(JpegEncoder& enc) {
  enc.strip = {};
  enc.out = {};
  enc.colourTables = {};
  std::fill(std::begin(enc.lumaRows), std::end(enc.lumaRows), nullptr);
  std::fill(std::begin(enc.cbRows), std::end(enc.cbRows), nullptr);
  std::fill(std::begin(enc.crRows), std::end(enc.crRows), nullptr);
  enc.ready = false;
}

}  // namespace jpeg
