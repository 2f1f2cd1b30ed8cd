#include "filters/jpegcodec/JpegDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "filters/common/Resolution.h"
#include "filters/jpegcodec/JpegDct.h"
#include "filters/jpegcodec/JpegTables.h"
#include "filters/jpegcodec/JpegTarget.h"

namespace jpeg {

namespace {

enum ColourTable { kCrR, kCbB, kCrG, kCbG };
// 16-bit fixed point factors of the colour tables.
constexpr int32_t kCrToRed = 91881, kCbToBlue = 116130, kCrToGreen = -46802, kCbToGreen = -22554;

// --- Segment bodies -------------------------------------------------------------------------

// The body of a segment (after its length field), read whole so that no field can reach past
// the length the segment declares.
class Segment {
 public:
  bool Load(JpegInput& in) {
    uint8_t len[2];
    if (!in.Read(len, 2)) return false;
    int length = (len[0] << 8) | len[1];
    if (length < 2) return false;
    bytes_.resize(length - 2);
    pos_ = 0;
    return in.Read(bytes_.data(), bytes_.size());
  }
  size_t Left() const { return bytes_.size() - pos_; }
  size_t Size() const { return bytes_.size(); }
  bool Byte(int& v) {
    if (Left() < 1) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool Word(int& v) {
    if (Left() < 2) return false;
    v = (bytes_[pos_] << 8) | bytes_[pos_ + 1];
    pos_ += 2;
    return true;
  }
  const uint8_t* Take(size_t n) {
    if (Left() < n) return nullptr;
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }
  const uint8_t* Data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

constexpr int Fail(int code) { return -code; }

// --- Exif -----------------------------------------------------------------------------------

class TiffView {
 public:
  TiffView(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), big_(bigEndian) {}
  bool U16(uint64_t at, uint32_t& v) const {
    if (at + 2 > size_) return false;
    v = big_ ? (data_[at] << 8) | data_[at + 1] : data_[at] | (data_[at + 1] << 8);
    return true;
  }
  bool U32(uint64_t at, uint32_t& v) const {
    uint32_t a, b;
    if (!U16(at, a) || !U16(at + 2, b)) return false;
    v = big_ ? (a << 16) | b : (b << 16) | a;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool big_;
};

// The XResolution of the first directory, in dots per inch; 0 without one.
bool ParseExifResolution(const uint8_t* tiff, size_t size, int16_t& resolution) {
  if (size < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) return false;
  TiffView view(tiff, size, tiff[0] == 'M');
  uint32_t magic, first, entries;
  if (!view.U16(2, magic) || magic != 42 || !view.U32(4, first) || !view.U16(first, entries)) return false;
  uint32_t numerator = 0, denominator = 0;
  uint32_t unit = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    uint64_t at = uint64_t{first} + 2 + 12 * uint64_t{i};
    uint32_t tag, type, count, value = 0;
    if (!view.U16(at, tag) || !view.U16(at + 2, type) || !view.U32(at + 4, count)) return false;
    bool wide = type == 2 || type == 4 || type == 5 || ((tag == 258 || tag == 320) && count > 2);
    if (wide ? !view.U32(at + 8, value) : (type == 3 && !view.U16(at + 8, value))) return false;
    if (tag == 282) {
      if (!view.U32(value, numerator) || !view.U32(uint64_t{value} + 4, denominator)) return false;
    } else if (tag == 296) {
      unit = value;
    }
  }
  resolution = static_cast<int16_t>(std::min<uint64_t>(flt::DotsPerInch(numerator, denominator, unit == 3), INT16_MAX));
  return true;
}

// --- Huffman tables -------------------------------------------------------------------------

bool BuildTable(JpegHuffTable& t, const uint8_t counts[16], const uint8_t* symbols, int symbolCount) {
  t = JpegHuffTable{};
  std::copy(symbols, symbols + symbolCount, t.values.begin());
  t.symbolCount = symbolCount;
  constexpr int kLook = JpegHuffTable::kLookaheadBits;
  uint32_t code = 0;
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    int n = counts[length - 1];
    if (n == 0) {
      t.maxCode[length] = -1;
    } else {
      t.valueOffset[length] = k - static_cast<int32_t>(code);
      for (int i = 0; i < n; ++i, ++k, ++code) {
        if (length > kLook) continue;
        uint32_t first = code << (kLook - length);
        uint32_t span = 1u << (kLook - length);
        // A code set that overflows its length cannot be canonical; refused below.
        if (first + span > (1u << kLook)) return false;
        for (uint32_t p = 0; p < span; ++p)
          t.lookahead[first + p] = static_cast<uint16_t>((length << 8) | t.values[k]);
      }
      t.maxCode[length] = static_cast<int32_t>(code) - 1;
    }
    if (code > (1u << length)) return false;
    code <<= 1;
  }
  t.maxCode[17] = 0xFFFFF;
  auto acEntry = [](uint64_t length, uint64_t symbol) {
    uint64_t run = symbol >> 4, size = symbol & 15;
    if (size == 0) return (symbol << 32) | (length << 8);
    uint64_t offset = static_cast<uint32_t>(1 - (1 << size));
    return (offset << 32) | ((run + 1) << 24) | ((63 - size) << 16) | (length << 8) | (length + size);
  };
  for (uint32_t bits = 0; bits < (1u << kLook); ++bits) {
    uint16_t entry = t.lookahead[bits];
    if (entry != 0) t.acEntry[bits] = acEntry(entry >> 8, entry & 0xFF);
  }
  // The codes past the look-up's length, canonical again (the set was checked above).
  code = 0;
  k = 0;
  int tables = 0;
  for (int length = 1; length <= 16; ++length, code <<= 1) {
    for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
      if (length <= kLook) continue;
      uint32_t first = code >> (length - kLook);
      if (t.longTable[first] == 0) {
        if (tables == JpegHuffTable::kLongTables) continue;
        t.longTable[first] = static_cast<uint8_t>(++tables);
      }
      uint32_t from = (code << (16 - length)) & 63, span = 1u << (16 - length);
      uint64_t* e = t.longEntry.data() + 64 * (t.longTable[first] - 1);
      for (uint32_t p = 0; p < span; ++p) e[from + p] = acEntry(static_cast<uint64_t>(length), t.values[k]);
    }
  }
  t.defined = true;
  return true;
}

// --- Entropy-coded bytes --------------------------------------------------------------------

// The room of the clean bytes; eight zero bytes follow it.
constexpr size_t kCleanBytes = 32768;
// The most that one block can take: 64 codes of at most 16 + 15 bits.
constexpr size_t kMaxBlockBytes = 248;

// Moves the clean bytes not yet read to the front of the buffer and fills the rest of its room
// from the input, removing the stuffed zero after each 0xFF, up to a marker (left in the input,
// its two bytes handed back) or the end of the data. A run of 0xFF bytes counts as one (fill bytes).
void TopUpClean(JpegDecoder& d) {
  if (d.cleanFinal) return;
  uint8_t* out = d.clean.data();
  size_t end = d.cleanEnd - d.cleanPos;
  std::memmove(out, out + d.cleanPos, end);
  d.cleanPos = 0;
  while (end < kCleanBytes) {
    const uint8_t* at;
    size_t n = std::min(d.input.Available(at), kCleanBytes - end);
    if (n > 0) {
      const void* ff = std::memchr(at, 0xFF, n);
      size_t run = ff == nullptr ? n : static_cast<size_t>(static_cast<const uint8_t*>(ff) - at);
      std::memcpy(out + end, at, run);
      end += run;
      d.input.Advance(run);
      if (ff == nullptr) continue;
    }
    int b = d.input.ReadByte();
    if (b < 0) {
      d.cleanFinal = true;
      break;
    }
    if (b == 0xFF) {
      int next;
      do {
        next = d.input.ReadByte();
      } while (next == 0xFF);
      if (next < 0) {
        d.cleanFinal = true;
        break;
      }
      if (next != 0) {
        d.cleanFinal = true;
        d.input.PutBackTwo();
        break;
      }
    }
    out[end++] = static_cast<uint8_t>(b);
  }
  d.cleanEnd = end;
  std::memset(out + end, 0, 8);
}

void ClearBits(JpegDecoder& d) {
  d.window = 0;
  d.windowBits = 0;
  d.cleanPos = d.cleanEnd = 0;
  d.cleanFinal = false;
}

// --- Bit window -----------------------------------------------------------------------------

// The bit reader of a run of blocks, in registers: `window` holds the next bits from its top bit
// down, `count` of them data; below them lie zeros or the bits that follow (the bytes from
// `pos` on), so that adding those bytes again changes nothing.
struct Bits {
  uint64_t window;
  int count;
  size_t pos;
};

// Without a branch: the window topped up to 56-63 bits from eight bytes that must be there.
inline void Refill(const uint8_t* clean, Bits& b) {
  uint64_t v;
  std::memcpy(&v, clean + b.pos, 8);
  b.window |= __builtin_bswap64(v) >> b.count;
  b.pos += static_cast<size_t>(63 - b.count) >> 3;
  b.count |= 56;
}

// Whole bytes while they fit and the data last, for the blocks near a marker or the data's end.
void FillChecked(JpegDecoder& d, Bits& b) {
  while (b.count <= 56) {
    if (b.pos == d.cleanEnd) {
      if (d.cleanFinal) return;
      d.cleanPos = b.pos;
      TopUpClean(d);
      b.pos = d.cleanPos;
      if (b.pos == d.cleanEnd) return;
    }
    b.window |= uint64_t{d.clean[b.pos++]} << (56 - b.count);
    b.count += 8;
  }
}

// The next n bits (1-32).
inline uint32_t Peek(const Bits& b, int n) { return static_cast<uint32_t>(b.window >> (64 - n)); }

inline void Skip(Bits& b, int n) {
  b.window <<= n;
  b.count -= n;
}

// A symbol whose code is at least `length` bits long, found length by length; -1 for no code of
// the table, or when the data end first.
__attribute__((noinline)) int SlowSymbol(JpegDecoder& d, Bits& b, const JpegHuffTable& t, int length) {
  if (b.count < length) FillChecked(d, b);
  if (b.count < length) return -1;
  int32_t code = static_cast<int32_t>(Peek(b, length));
  while (code > t.maxCode[length]) {
    if (++length > 16) return -1;
    if (b.count < length) FillChecked(d, b);
    if (b.count < length) return -1;
    code = static_cast<int32_t>(Peek(b, length));
  }
  int32_t index = t.valueOffset[length] + code;
  if (index < 0 || index >= t.symbolCount) return -1;
  Skip(b, length);
  return t.values[index];
}

// T.81 EXTEND of the `s` value bits v without a branch: a clear top bit means a negative value.
inline int32_t Extend(int32_t v, int s) { return v + (((v >> (s - 1)) - 1) & (1 - (1 << s))); }

// The value of `s` (0-15) bits at the top of `after`, the bits after a code: T.81 EXTEND with its
// offset 1 - 2^s applied where the top bit is clear (a size of 0 gives 0 either way).
inline int32_t ValueBits(uint64_t after, int shift63, int32_t offset) {
  int32_t magnitude = static_cast<int32_t>((after >> 1) >> shift63);
  int32_t clear = ~static_cast<int32_t>(static_cast<int64_t>(after) >> 63);
  return magnitude + (clear & offset);
}

// The value bits of size s, false when the data end first.
inline bool ReceiveChecked(JpegDecoder& d, Bits& b, int s, int32_t& value) {
  if (s == 0) {
    value = 0;
    return true;
  }
  if (b.count < s) FillChecked(d, b);
  if (b.count < s) return false;
  value = Extend(static_cast<int32_t>(Peek(b, s)), s);
  Skip(b, s);
  return true;
}

// |v| < 2^15 and q < 2^16: the product fits 32 bits. The transform clamps it.
inline int32_t Dequantise(int32_t v, uint32_t q) { return v * static_cast<int32_t>(q); }

// --- Blocks and strips ----------------------------------------------------------------------

// The coefficients of one block of component k into `block` (all zero before). Returns 0 or an
// error; a failed block is left zero. Unchecked, the data hold a whole block more than the window:
// each code reads eight bytes without asking. Checked, each step asks first, as the bytes before a
// marker need, and the data running out inside a code or its value are errors.
template <bool kChecked>
int DecodeCoefficients(JpegDecoder& d, Bits& b, int k, int32_t* block) {
  constexpr int kLook = JpegHuffTable::kLookaheadBits;
  const JpegHuffTable& dc = d.dcTables[d.scan[k].td];
  const JpegHuffTable& ac = d.acTables[d.scan[k].ta];
  const uint32_t* q = d.quant[d.frame[k].tq].data();
  const uint8_t* clean = d.clean.data();
  auto fail = [&](int code) {
    std::memset(block, 0, 64 * sizeof(int32_t));
    return code;
  };

  int32_t diff = 0;
  if (kChecked) {
    if (b.count < 32) FillChecked(d, b);
  } else {
    Refill(clean, b);
  }
  uint16_t dcEntry = kChecked && b.count < kLook ? 0 : dc.lookahead[b.window >> (64 - kLook)];
  // A short code with its value bits at hand (DC sizes are 0-15): taken without a branch.
  if (dcEntry != 0 && (!kChecked || (dcEntry >> 8) + (dcEntry & 15) <= b.count)) {
    int length = dcEntry >> 8, size = dcEntry & 15;
    uint64_t after = b.window << length;
    diff = ValueBits(after, 63 - size, 1 - (1 << size));
    Skip(b, length + size);
  } else {
    int size = dcEntry != 0 ? dcEntry & 15 : SlowSymbol(d, b, dc, b.count >= kLook ? kLook + 1 : 1);
    if (dcEntry != 0) Skip(b, dcEntry >> 8);
    if (size < 0) return fail(FLT_ERR_DATA);
    if (!ReceiveChecked(d, b, size, diff)) return fail(FLT_ERR_READ);
  }
  d.predictor[k] = static_cast<int16_t>(d.predictor[k] + diff);
  block[0] = Dequantise(d.predictor[k], q[0]);

  size_t p = 1;
  // A code of at most kLookaheadBits bits with value bits, its whole entry at hand: past the
  // zeros and this coefficient at once. False past the block's end.
  auto take = [&](uint64_t entry, uint32_t advance) {
    uint64_t after = b.window << ((entry >> 8) & 63);
    int32_t v = ValueBits(after, static_cast<int>(entry >> 16) & 63, static_cast<int32_t>(entry >> 32));
    Skip(b, static_cast<int>(entry & 63));
    p += advance;
    if (p > 64) return false;
    size_t natural = kZigzag[p - 1];
    block[natural] = Dequantise(v, q[natural]);
    return true;
  };
  while (p < 64) {
    // Unchecked, 56 bits cover any code and its value bits (at most 16 + 15).
    if (kChecked) {
      if (b.count < 32) FillChecked(d, b);
    } else {
      Refill(clean, b);
    }
    uint64_t entry = kChecked && b.count < kLook ? 0 : ac.acEntry[b.window >> (64 - kLook)];
    uint32_t advance = static_cast<uint32_t>(entry >> 24) & 0xFF;
    if (advance != 0 && (!kChecked || (entry & 0xFF) <= static_cast<uint64_t>(b.count))) {
      if (!take(entry, advance)) return fail(FLT_ERR_DATA);
      // A short code leaves at least 31 bits, enough for the next short code and its value.
      if (!kChecked && p < 64) {
        entry = ac.acEntry[b.window >> (64 - kLook)];
        advance = static_cast<uint32_t>(entry >> 24) & 0xFF;
        if (advance != 0 && !take(entry, advance)) return fail(FLT_ERR_DATA);
      }
      continue;
    }
    // A longer code by its second look-up, where the window surely holds it with its value.
    if (!kChecked && entry == 0) {
      uint32_t first = static_cast<uint32_t>(b.window >> (64 - kLook));
      if (ac.longTable[first] != 0) {
        entry = ac.longEntry[64 * (ac.longTable[first] - 1) + ((b.window >> (64 - 16)) & 63)];
        advance = static_cast<uint32_t>(entry >> 24) & 0xFF;
        if (advance != 0) {
          if (!take(entry, advance)) return fail(FLT_ERR_DATA);
          continue;
        }
      }
    }
    int symbol;
    if (entry != 0) {
      Skip(b, static_cast<int>(entry >> 8) & 63);
      symbol = advance != 0 ? static_cast<int>(((advance - 1) << 4) | (63 - ((entry >> 16) & 63)))
                            : static_cast<int>(entry >> 32) & 0xFF;
    } else {
      symbol = SlowSymbol(d, b, ac, b.count >= kLook ? kLook + 1 : 1);
      if (symbol < 0) return fail(FLT_ERR_DATA);
    }
    int r = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      if (r != 15) break;
      p += 16;
      continue;
    }
    p += r;
    if (p > 63) return fail(FLT_ERR_DATA);
    int32_t v;
    if (!ReceiveChecked(d, b, size, v)) return fail(FLT_ERR_READ);
    int natural = kZigzag[p];
    block[natural] = Dequantise(v, q[natural]);
    ++p;
  }
  return 0;
}

// The samples of the blocks decoded but not yet transformed; the transform clears their
// coefficients. Four at a time in one pass where the processor takes four, else in pairs.
void TransformHeldBlocks(JpegDecoder& d) {
  int i = 0;
  if (JpegHasWideTransforms()) {
    for (; i + 4 <= d.blocksHeld; i += 4) {
      int32_t* each[4] = {d.coefficients[i], d.coefficients[i + 1], d.coefficients[i + 2], d.coefficients[i + 3]};
      InverseDctQuad(each, d.heldOut + i, d.heldStride + i);
    }
  }
  for (; i + 1 < d.blocksHeld; i += 2)
    InverseDctPair(d.coefficients[i], d.heldOut[i], d.heldStride[i], d.coefficients[i + 1], d.heldOut[i + 1],
                   d.heldStride[i + 1]);
  if (i < d.blocksHeld) InverseDct(d.coefficients[i], d.heldOut[i], d.heldStride[i]);
  d.blocksHeld = 0;
}

// Every block of MCU m into the held blocks, the bit window kept in registers throughout. The
// blocks decoded before a failure are held too.
template <bool kChecked>
int DecodeMcu(JpegDecoder& d, uint32_t m) {
  Bits b{d.window, d.windowBits, d.cleanPos};
  int rc = 0;
  for (int i = 0; i < d.mcuBlocks; ++i) {
    int held = d.blocksHeld;
    rc = DecodeCoefficients<kChecked>(d, b, d.mcuComponent[i], d.coefficients[held]);
    if (rc != 0) break;
    d.heldOut[held] = d.mcuOut[i] + size_t{d.mcuStep[i]} * m;
    d.heldStride[held] = d.planeWidth[d.mcuComponent[i]];
    d.blocksHeld = held + 1;
  }
  d.window = b.window;
  d.windowBits = b.count;
  d.cleanPos = b.pos;
  return rc;
}

// Passes over the data up to the next marker and takes it; RST0-RST7 restart the predictions.
// The bits and clean bytes held are dropped: they lie before that marker.
int Resynchronise(JpegDecoder& d) {
  ClearBits(d);
  for (;;) {
    int b = d.input.ReadByte();
    if (b < 0) break;
    if (b != 0xFF) continue;
    int next;
    do {
      next = d.input.ReadByte();
    } while (next == 0xFF);
    if (next < 0) break;
    if (next == 0x00) continue;
    if (next >= 0x03 && next <= 0xBF) return FLT_ERR_DATA;
    if (next >= 0xD0 && next <= 0xD7) std::fill(std::begin(d.predictor), std::end(d.predictor), int16_t{0});
    break;
  }
  d.mcuCounter = 0;
  return 0;
}

JPEG_BITS_CLONES
int DecodeStrip(JpegDecoder& d) {
  int rc = 0;
  // What the unchecked blocks of an MCU may read: all of its blocks and the window's last load.
  const size_t margin = size_t(d.mcuBlocks) * kMaxBlockBytes + 16;
  for (uint32_t m = 0; m < d.mcusPerStrip && rc == 0; ++m) {
    if (d.cleanEnd - d.cleanPos < margin) TopUpClean(d);
    if (!d.checkedBitsOnly && d.cleanEnd - d.cleanPos >= margin) {
      rc = DecodeMcu<false>(d, m);
    } else {
      rc = DecodeMcu<true>(d, m);
    }
    // Four or more blocks go through the transform at once.
    if (d.blocksHeld >= 4) TransformHeldBlocks(d);
    if (rc == 0 && d.restartInterval != 0 && ++d.mcuCounter == d.restartInterval) rc = Resynchronise(d);
  }
  TransformHeldBlocks(d);
  d.termsRow = nullptr;
  if (rc != 0) return rc;
  d.rowsLeft = 8 * d.vMax;
  return 0;
}

// Y, Cb, Cr samples to blue, green, red; chroma sample x >> kChromaShift serves pixel x.
inline void ConvertPixel(const int32_t* t, const uint8_t* limit, int32_t luma, int cb, int cr, uint8_t* out) {
  out[0] = limit[luma + t[kCbB * 256 + cb]];
  out[1] = limit[luma + ((t[kCbG * 256 + cb] + t[kCrG * 256 + cr]) >> 16)];
  out[2] = limit[luma + t[kCrR * 256 + cr]];
}

}  // namespace

// Blue, green and red of pixels [from, width): luminance plus the chroma terms of pixel x / 2.
void AddChromaTermsPlain(uint32_t from, uint32_t width, const uint8_t* y, const int32_t* blue, const int32_t* green,
                    const int32_t* red, uint8_t* row) {
  row += 3 * size_t{from};
  for (uint32_t x = from; x < width; ++x, row += 3) {
    int32_t luma = y[x];
    row[0] = static_cast<uint8_t>(std::clamp(luma + blue[x >> 1], 0, 255));
    row[1] = static_cast<uint8_t>(std::clamp(luma + green[x >> 1], 0, 255));
    row[2] = static_cast<uint8_t>(std::clamp(luma + red[x >> 1], 0, 255));
  }
}

#if defined(__x86_64__)
namespace {

// Byte p of an interleaved 48-byte group holds channel p % 3 of pixel p / 3: the shuffles that
// interleave sixteen pixels' planes, [output vector][channel][byte].
alignas(16) constexpr std::array<std::array<std::array<uint8_t, 16>, 3>, 3> kInterleaveMasks = [] {
  std::array<std::array<std::array<uint8_t, 16>, 3>, 3> m{};
  for (int p = 0; p < 48; ++p)
    for (int c = 0; c < 3; ++c) m[p / 16][c][p % 16] = p % 3 == c ? static_cast<uint8_t>(p / 3) : 0x80;
  return m;
}();

// Sixteen pixels at a time; the saturating pack is the clamp to 0-255. Returns the pixels done.
__attribute__((target("ssse3")))
uint32_t AddTermsSsse3(uint32_t width, const uint8_t* y, const int32_t* blue, const int32_t* green, const int32_t* red,
                       uint8_t* row) {
  const __m128i zero = _mm_setzero_si128();
  auto terms = [](const int32_t* t, uint32_t pair, __m128i& low, __m128i& high) {
    __m128i packed = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pair)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pair + 4)));
    low = _mm_unpacklo_epi16(packed, packed);
    high = _mm_unpackhi_epi16(packed, packed);
  };
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16, row += 48) {
    __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    __m128i lumaLow = _mm_unpacklo_epi8(luma, zero), lumaHigh = _mm_unpackhi_epi8(luma, zero);
    __m128i channel[3];
    const int32_t* planes[3] = {blue, green, red};
    for (int c = 0; c < 3; ++c) {
      __m128i low, high;
      terms(planes[c], x / 2, low, high);
      channel[c] = _mm_packus_epi16(_mm_add_epi16(lumaLow, low), _mm_add_epi16(lumaHigh, high));
    }
    for (int v = 0; v < 3; ++v) {
      __m128i out = zero;
      for (int c = 0; c < 3; ++c)
        out = _mm_or_si128(out, _mm_shuffle_epi8(channel[c], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                                 kInterleaveMasks[v][c].data()))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16 * v), out);
    }
  }
  return x;
}
JPEG_AVX2_BEGIN
// The SSSE3 form on 32 pixels at a time: the low halves take pixels 0-15, the high halves 16-31.
uint32_t AddTermsAvx2(uint32_t width, const uint8_t* y, const int32_t* blue, const int32_t* green, const int32_t* red,
                      uint8_t* row) {
  const __m256i zero = _mm256_setzero_si256();
  auto terms = [](const int32_t* t, uint32_t pair, __m256i& low, __m256i& high) {
    // Pairs 0-7 into the low half and 8-15 into the high one, each pair's term twice.
    __m256i packed = _mm256_packs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + pair)),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + pair + 8)));
    packed = _mm256_permute4x64_epi64(packed, 0xD8);
    low = _mm256_unpacklo_epi16(packed, packed);
    high = _mm256_unpackhi_epi16(packed, packed);
  };
  uint32_t x = 0;
  for (; x + 32 <= width; x += 32, row += 96) {
    __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
    __m256i lumaLow = _mm256_unpacklo_epi8(luma, zero), lumaHigh = _mm256_unpackhi_epi8(luma, zero);
    __m256i channel[3];
    const int32_t* planes[3] = {blue, green, red};
    for (int c = 0; c < 3; ++c) {
      __m256i low, high;
      terms(planes[c], x / 2, low, high);
      channel[c] = _mm256_packus_epi16(_mm256_add_epi16(lumaLow, low), _mm256_add_epi16(lumaHigh, high));
    }
    __m256i out[3];
    for (int v = 0; v < 3; ++v) {
      out[v] = zero;
      for (int c = 0; c < 3; ++c)
        out[v] = _mm256_or_si256(out[v], _mm256_shuffle_epi8(channel[c], _mm256_broadcastsi128_si256(_mm_load_si128(
                                                                 reinterpret_cast<const __m128i*>(kInterleaveMasks[v][c].data())))));
    }
    // Each half holds the 48 bytes of its 16 pixels in three pieces.
    auto* dst = reinterpret_cast<__m256i*>(row);
    _mm256_storeu_si256(dst, _mm256_permute2x128_si256(out[0], out[1], 0x20));
    _mm256_storeu_si256(dst + 1, _mm256_permute2x128_si256(out[2], out[0], 0x30));
    _mm256_storeu_si256(dst + 2, _mm256_permute2x128_si256(out[1], out[2], 0x31));
  }
  return x;
}
JPEG_AVX2_END

}  // namespace
#endif

void AddChromaTerms(uint32_t width, const uint8_t* y, const int32_t* blue, const int32_t* green, const int32_t* red,
                    uint8_t* row) {
  uint32_t done = 0;
#if defined(__x86_64__)
  if (JpegHasAvx2()) done = AddTermsAvx2(width, y, blue, green, red, row);
  static const bool kSsse3 = __builtin_cpu_supports("ssse3");
  if (kSsse3)
    done += AddTermsSsse3(width - done, y + done, blue + done / 2, green + done / 2, red + done / 2, row + 3 * size_t{done});
#endif
  AddChromaTermsPlain(done, width, y, blue, green, red, row);
}

namespace {

// Full-resolution luminance, chroma halved horizontally: each chroma pair's terms serve two pixels.
// The terms are the colour tables' values, computed in a plain loop that the compiler vectorises.
// The chroma terms of `pairs` pixel pairs; its own function so that it is built for AVX2 too, whose
// 32-bit multiplies the baseline lacks.
JPEG_VECTOR_CLONES
void ChromaTerms(uint32_t pairs, const uint8_t* cb, const uint8_t* cr, int32_t* blue, int32_t* green, int32_t* red) {
  for (uint32_t i = 0; i < pairs; ++i) {
    int32_t b = cb[i] - 128, r = cr[i] - 128;
    blue[i] = (kCbToBlue * b + 32768) >> 16;
    red[i] = (kCrToRed * r + 32768) >> 16;
    green[i] = (kCbToGreen * b + 32768 + kCrToGreen * r) >> 16;
  }
}

// `termsReady`: the terms of this chroma row are in `terms` already (two luminance rows share one).
void ConvertRowHalfChroma(uint32_t width, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t* terms,
                          bool termsReady, uint8_t* row) {
  uint32_t pairs = (width + 1) / 2;
  int32_t* blue = terms;
  int32_t* green = terms + pairs;
  int32_t* red = terms + 2 * pairs;
  if (!termsReady) ChromaTerms(pairs, cb, cr, blue, green, red);
  AddChromaTerms(width, y, blue, green, red, row);
}

void ConvertRowAnyShift(const JpegDecoder& d, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* row) {
  const int32_t* t = d.colourTables.data();
  const uint8_t* limit = d.rangeLimit.data() + 256;
  for (uint32_t x = 0; x < d.width; ++x, row += 3)
    ConvertPixel(t, limit, y[x >> d.shiftX[0]], cb[x >> d.shiftX[1]], cr[x >> d.shiftX[2]], row);
}

// Components that are red, green and blue already: only the order changes.
void CopyRowRgb(const JpegDecoder& d, const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* row) {
  for (uint32_t x = 0; x < d.width; ++x, row += 3) {
    row[0] = blue[x >> d.shiftX[2]];
    row[1] = green[x >> d.shiftX[1]];
    row[2] = red[x >> d.shiftX[0]];
  }
}

// Three components are YCbCr unless the stream says otherwise: an Adobe segment by its transform
// (0 is none), and without one components named 'R', 'G', 'B', as RGB encoders name them.
bool IsRgb(const JpegDecoder& d) {
  if (d.components != 3) return false;
  if (d.adobeTransform >= 0) return d.adobeTransform == 0;
  return d.frame[0].id == 'R' && d.frame[1].id == 'G' && d.frame[2].id == 'B';
}

// A JFIF density in dots per inch: unit 1 is per inch, 2 per centimetre; unit 0 gives an aspect
// ratio only, which is no resolution at all.
int16_t JfifDpi(int unit, int16_t density) {
  const uint16_t value = static_cast<uint16_t>(density);
  if (unit == 1) return density;
  if (unit == 2) return static_cast<int16_t>(std::min<uint64_t>(flt::DotsPerInch(value, 1, true), INT16_MAX));
  return 1;
}

void FillTables(JpegDecoder& d) {
  int32_t* t = d.colourTables.data();
  for (int32_t i = 0; i < 256; ++i) {
    int32_t x = i - 128;
    t[kCrR * 256 + i] = (kCrToRed * x + 32768) >> 16;
    t[kCbB * 256 + i] = (kCbToBlue * x + 32768) >> 16;
    t[kCrG * 256 + i] = kCrToGreen * x;
    t[kCbG * 256 + i] = kCbToGreen * x + 32768;
  }
  uint8_t* r = d.rangeLimit.data();
  std::memset(r, 0, 256);
  for (int i = 0; i < 256; ++i) r[256 + i] = static_cast<uint8_t>(i);
  std::memset(r + 512, 255, 384);
  std::memset(r + 896, 0, 384);
  for (int i = 0; i < 128; ++i) r[1280 + i] = static_cast<uint8_t>(i);
}

bool TablesDefined(const JpegDecoder& d) {
  for (int k = 0; k < d.components; ++k) {
    if (!d.dcTables[d.scan[k].td].defined || !d.acTables[d.scan[k].ta].defined) return false;
    if (!d.quantDefined[d.frame[k].tq]) return false;
  }
  return true;
}

int HandleMarker(JpegDecoder& d, int code) {
  switch (code) {
    case 0xC0:
      return JpegReadFrame(d);
    case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
    case 0xCC: case 0xDE: case 0xDF:
      return Fail(FLT_ERR_UNSUPPORTED);
    case 0xC4:
      return JpegReadHuffmanTables(d);
    case 0xDB:
      return JpegReadQuantTables(d);
    case 0xDD:
      return JpegReadRestartInterval(d);
    case 0xDC: {
      Segment s;
      int lines;
      return s.Load(d.input) && s.Word(lines) ? 0 : Fail(FLT_ERR_HEADER);
    }
    case 0xDA:
      return JpegReadScanHeader(d);
    case 0xD9:
      return kSegmentEoi;
    case 0xE0:
      return JpegReadApp0(d);
    case 0xE1:
      return JpegReadExif(d);
    case 0xEE:
      return JpegReadAdobe(d);
    case 0xFE:
      return JpegSkipSegment(d) < 0 ? Fail(FLT_ERR_HEADER) : kSegmentCom;
    default:
      if (code >= 0xE2 && code <= 0xEF) return JpegSkipSegment(d);
      return Fail(FLT_ERR_HEADER);
  }
}

}  // namespace

// --- Public pieces --------------------------------------------------------------------------

void JpegResetDecoder(JpegDecoder& d) {
  d.markerFlags = 0;
  d.precision = 0;
  d.components = 0;
  d.hMax = d.vMax = 0;
  d.width = d.height = 0;
  d.jfifKind = d.versionMajor = d.versionMinor = d.unit = 0;
  d.thumbnailWidth = d.thumbnailHeight = d.jfxxCode = 0;
  d.xDensity = d.yDensity = 1;
  d.dpi = 1;
  d.adobeTransform = -1;
  d.rgb = false;
  d.restartInterval = 0;
  d.rowsLeft = 0;
  d.mcuCounter = 0;
  std::fill(std::begin(d.predictor), std::end(d.predictor), int16_t{0});
  d.scanComponents = 0;
  ClearBits(d);
}

int JpegReadMarker(JpegDecoder& d) {
  for (;;) {
    int b = d.input.ReadByte();
    if (b < 0) return -1;
    if (b != 0xFF) continue;
    int code = d.input.ReadByte();
    if (code < 0) return -1;
    if (code == 0x00) continue;
    if (code == 0x01 || code == 0x02 || code >= 0xC0) return code;
    return -1;
  }
}

int JpegReadFrame(JpegDecoder& d) {
  Segment s;
  int precision, height, width, count;
  if (!s.Load(d.input) || !s.Byte(precision) || !s.Word(height) || !s.Word(width) || !s.Byte(count))
    return Fail(FLT_ERR_HEADER);
  if (precision != 8 || (count != 1 && count != 3) || width == 0 || height == 0) return Fail(FLT_ERR_HEADER);
  int hMax = 0, vMax = 0;
  for (int k = 0; k < count; ++k) {
    int id, hv, tq;
    if (!s.Byte(id) || !s.Byte(hv) || !s.Byte(tq)) return Fail(FLT_ERR_HEADER);
    int h = hv >> 4, v = hv & 15;
    // The strip holds two block rows and columns per component at most, and replication divides by them.
    if (h < 1 || h > 2 || v < 1 || v > 2 || tq > 3) return Fail(FLT_ERR_HEADER);
    d.frame[k] = {static_cast<uint8_t>(id), static_cast<uint8_t>(h), static_cast<uint8_t>(v), static_cast<uint8_t>(tq)};
    hMax = std::max(hMax, h);
    vMax = std::max(vMax, v);
  }
  d.precision = precision;
  d.height = static_cast<uint32_t>(height);
  d.width = static_cast<uint32_t>(width);
  d.components = count;
  d.hMax = hMax;
  d.vMax = vMax;
  return 0;
}

int JpegDefineHuffmanTable(JpegDecoder& d, int tableClass, int id, const uint8_t counts[16], const uint8_t* symbols,
                           int symbolCount) {
  if (tableClass > 1 || id < 0 || id > 3 || symbolCount > 256) return FLT_ERR_HEADER;
  if (tableClass == 0 && std::any_of(symbols, symbols + symbolCount, [](uint8_t v) { return v > 15; }))
    return FLT_ERR_HEADER;
  JpegHuffTable& t = tableClass == 0 ? d.dcTables[id] : d.acTables[id];
  if (!BuildTable(t, counts, symbols, symbolCount)) {
    t = JpegHuffTable{};
    return FLT_ERR_HEADER;
  }
  return 0;
}

int JpegReadHuffmanTables(JpegDecoder& d) {
  Segment s;
  if (!s.Load(d.input)) return Fail(FLT_ERR_HEADER);
  while (s.Left() > 0) {
    int classId;
    const uint8_t* counts;
    if (!s.Byte(classId) || classId >= 32 || (counts = s.Take(16)) == nullptr) return Fail(FLT_ERR_HEADER);
    int total = 0;
    for (int i = 0; i < 16; ++i) total += counts[i];
    if (total > 256) return Fail(FLT_ERR_HEADER);
    const uint8_t* symbols = s.Take(total);
    if (!symbols) return Fail(FLT_ERR_HEADER);
    if (JpegDefineHuffmanTable(d, classId >> 4, classId & 15, counts, symbols, total)) return Fail(FLT_ERR_HEADER);
  }
  return kSegmentDht;
}

int JpegDefineQuantTable(JpegDecoder& d, int id, const uint32_t* zigzagValues) {
  if (id < 0 || id > 3) return FLT_ERR_HEADER;
  for (int k = 0; k < 64; ++k) d.quant[id][kZigzag[k]] = zigzagValues[k];
  d.quantDefined[id] = true;
  return 0;
}

int JpegReadQuantTables(JpegDecoder& d) {
  Segment s;
  if (!s.Load(d.input)) return Fail(FLT_ERR_HEADER);
  while (s.Left() > 0) {
    int pq;
    if (!s.Byte(pq)) return Fail(FLT_ERR_HEADER);
    bool wide = (pq >> 4) != 0;
    const uint8_t* p = s.Take(wide ? 128 : 64);
    if (!p) return Fail(FLT_ERR_HEADER);
    uint32_t values[64];
    for (int k = 0; k < 64; ++k) values[k] = wide ? (p[2 * k] << 8) | p[2 * k + 1] : p[k];
    JpegDefineQuantTable(d, pq & 3, values);
  }
  return kSegmentDqt;
}

int JpegReadScanHeader(JpegDecoder& d) {
  Segment s;
  int count;
  if (!s.Load(d.input) || !s.Byte(count) || count < 1 || count > 3) return Fail(FLT_ERR_HEADER);
  for (int k = 0; k < count; ++k) {
    int cs, tables;
    if (!s.Byte(cs) || !s.Byte(tables)) return Fail(FLT_ERR_HEADER);
    int td = tables >> 4, ta = tables & 15;
    if (td > 2 || ta > 2) return Fail(FLT_ERR_HEADER);
    d.scan[k] = {static_cast<uint8_t>(cs), static_cast<uint8_t>(td), static_cast<uint8_t>(ta)};
  }
  int ahal;
  if (!s.Byte(d.ss) || !s.Byte(d.se) || !s.Byte(ahal)) return Fail(FLT_ERR_HEADER);
  d.ah = ahal >> 4;
  d.al = ahal & 15;
  d.scanComponents = count;
  return kSegmentSos;
}

int JpegReadRestartInterval(JpegDecoder& d) {
  Segment s;
  int interval;
  if (!s.Load(d.input) || !s.Word(interval)) return Fail(FLT_ERR_HEADER);
  d.restartInterval = static_cast<uint32_t>(interval);
  return kSegmentDri;
}

int JpegReadApp0(JpegDecoder& d) {
  Segment s;
  if (!s.Load(d.input)) return Fail(FLT_ERR_HEADER);
  if (s.Size() < 5) return 0;
  const uint8_t* id = s.Take(5);
  if (std::memcmp(id, "JFIF", 5) == 0) {
    const uint8_t* f = s.Take(9);
    if (!f) return Fail(FLT_ERR_HEADER);
    d.versionMajor = f[0];
    d.versionMinor = f[1];
    d.unit = f[2];
    d.xDensity = static_cast<int16_t>((f[3] << 8) | f[4]);
    d.yDensity = static_cast<int16_t>((f[5] << 8) | f[6]);
    d.thumbnailWidth = f[7];
    d.thumbnailHeight = f[8];
    d.jfifKind = 1;
    d.dpi = JfifDpi(d.unit, d.xDensity);
    return kSegmentJfif;
  }
  if (std::memcmp(id, "JFXX", 5) == 0) {
    int code;
    if (!s.Byte(code)) return Fail(FLT_ERR_HEADER);
    d.jfxxCode = code;
    d.jfifKind = 2;
  }
  return 0;
}

int JpegReadExif(JpegDecoder& d) {
  Segment s;
  if (!s.Load(d.input)) return Fail(FLT_ERR_HEADER);
  if (s.Size() < 6 || std::memcmp(s.Data(), "Exif", 5) != 0) return 0;
  int16_t resolution = 0;
  if (!ParseExifResolution(s.Data() + 6, s.Size() - 6, resolution)) return Fail(FLT_ERR_HEADER);
  d.xDensity = d.yDensity = resolution;
  d.dpi = resolution;
  return 0;
}

int JpegReadAdobe(JpegDecoder& d) {
  Segment s;
  if (!s.Load(d.input)) return Fail(FLT_ERR_HEADER);
  // "Adobe", version, two flag words, transform.
  if (s.Size() >= 12 && std::memcmp(s.Data(), "Adobe", 5) == 0) d.adobeTransform = s.Data()[11];
  return 0;
}

int JpegSkipSegment(JpegDecoder& d) {
  uint8_t len[2];
  if (!d.input.Read(len, 2)) return Fail(FLT_ERR_HEADER);
  int length = (len[0] << 8) | len[1];
  if (length < 2 || !d.input.Skip(length - 2)) return Fail(FLT_ERR_HEADER);
  return 0;
}

bool JpegReadHeader(FltFileInfo* info, JpegDecoder& d, plat::ByteSource& source) {
  auto fail = [&](int code) {
    info->error = code;
    return false;
  };
  JpegResetDecoder(d);
  if (!source.Seek(0)) return fail(FLT_ERR_HEADER);
  d.input.Attach(source, 0);
  for (int code = 0; code != 0xD8;) {
    code = JpegReadMarker(d);
    if (code < 0) return fail(FLT_ERR_HEADER);
  }
  for (;;) {
    int code = JpegReadMarker(d);
    if (code < 0) return fail(FLT_ERR_HEADER);
    int result = HandleMarker(d, code);
    if (result < 0) return fail(-result);
    d.markerFlags |= static_cast<uint32_t>(result);
    if (result == kSegmentEoi) return fail(FLT_ERR_HEADER);
    if (result == kSegmentSos) break;
  }
  if (d.hMax == 0) return fail(FLT_ERR_HEADER);
  // Several scans (one per component) are valid baseline data that this decoder does not take.
  if (d.scanComponents < d.components) return fail(FLT_ERR_UNSUPPORTED);
  if (d.scanComponents > d.components || !TablesDefined(d)) return fail(FLT_ERR_HEADER);

  info->type = FLT_TYPE_JPEG;
  info->width = d.width;
  info->height = d.height;
  info->bitCount = d.components == 3 ? 24 : 8;
  info->dpi = d.dpi;
  info->pageCount = 1;
  d.rgb = IsRgb(d);
  d.lineBytes = (uint64_t{info->bitCount} * d.width + 7) / 8;
  if (info->bitCount == 8) {
    for (int i = 0; i < 256; ++i) {
      uint8_t v = static_cast<uint8_t>(i);
      info->palette[i] = {v, v, v, 0};
    }
  }
  return true;
}

int JpegSetupDecoder(JpegDecoder& d) {
  if (d.hMax == 0 || d.scanComponents != d.components || !TablesDefined(d)) return FLT_ERR_HEADER;
  // A single component is a non-interleaved scan: its MCU is one block whatever its factors say.
  for (int k = 0; k < d.components; ++k) {
    d.blockH[k] = d.components == 1 ? 1 : d.frame[k].h;
    d.blockV[k] = d.components == 1 ? 1 : d.frame[k].v;
  }
  if (d.components == 1) d.hMax = d.vMax = 1;
  d.mcusPerStrip = ((d.width + 7) / 8 + d.hMax - 1) / d.hMax;
  d.lineBytes = (uint64_t{d.components == 3 ? 24u : 8u} * d.width + 7) / 8;
  size_t stripBytes = 0;
  for (int k = 0; k < d.components; ++k) {
    d.planeWidth[k] = 8 * d.blockH[k] * d.mcusPerStrip;
    d.shiftX[k] = d.blockH[k] < d.hMax ? 1 : 0;
    d.shiftY[k] = d.blockV[k] < d.vMax ? 1 : 0;
    stripBytes += size_t{d.planeWidth[k]} * 8 * d.blockV[k];
  }
  try {
    d.strip.assign(stripBytes, 0);
    d.colourTables.assign(4 * 256, 0);
    d.rangeLimit.assign(1408, 0);
    d.rowTerms.assign(3 * (size_t{d.width} + 1), 0);
    d.termsRow = nullptr;
    d.clean.assign(kCleanBytes + 8, 0);
  } catch (const std::bad_alloc&) {
    JpegFreeDecoder(d);
    return FLT_ERR_MEMORY;
  }
  uint8_t* p = d.strip.data();
  for (int k = 0; k < d.components; ++k)
    for (int r = 0; r < 8 * d.blockV[k]; ++r, p += d.planeWidth[k]) d.rows[k][r] = p;
  d.mcuBlocks = 0;
  for (int k = 0; k < d.components; ++k) {
    for (int i = 0; i < d.blockV[k]; ++i) {
      for (int j = 0; j < d.blockH[k]; ++j, ++d.mcuBlocks) {
        d.mcuComponent[d.mcuBlocks] = static_cast<uint8_t>(k);
        d.mcuOut[d.mcuBlocks] = d.rows[k][8 * i] + 8 * j;
        d.mcuStep[d.mcuBlocks] = 8 * static_cast<uint32_t>(d.blockH[k]);
      }
    }
  }
  d.blocksHeld = 0;
  ClearBits(d);
  FillTables(d);
  d.rowsLeft = 0;
  d.ready = true;
  return 0;
}

int JpegDecodeRow(JpegDecoder& d, uint8_t* row) {
  if (!d.ready) return FLT_ERR_PARAM;
  if (d.rowsLeft == 0) {
    if (int rc = DecodeStrip(d)) return rc;
  }
  int r = 8 * d.vMax - d.rowsLeft;
  --d.rowsLeft;
  if (d.components == 1) {
    std::memcpy(row, d.rows[0][r], d.width);
    return 0;
  }
  const uint8_t* y = d.rows[0][r >> d.shiftY[0]];
  const uint8_t* cb = d.rows[1][r >> d.shiftY[1]];
  const uint8_t* cr = d.rows[2][r >> d.shiftY[2]];
  if (d.rgb) {
    CopyRowRgb(d, y, cb, cr, row);
  } else if (d.shiftX[0] == 0 && d.shiftX[1] == 1 && d.shiftX[2] == 1) {
    ConvertRowHalfChroma(d.width, y, cb, cr, d.rowTerms.data(), d.termsRow == cb, row);
    d.termsRow = cb;
  } else {
    ConvertRowAnyShift(d, y, cb, cr, row);
  }
  return 0;
}

void JpegFreeDecoder(JpegDecoder& d) {
  d.rangeLimit = {};
  d.input.Release();
  d.clean = {};
  ClearBits(d);
  d.strip = {};
  d.colourTables = {};
  d.rowTerms = {};
  d.termsRow = nullptr;
  for (auto& component : d.rows) std::fill(std::begin(component), std::end(component), nullptr);
  for (auto& t : d.dcTables) t = JpegHuffTable{};
  for (auto& t : d.acTables) t = JpegHuffTable{};
  d.ready = false;
}

bool JpegRestartAt(JpegDecoder& d, uint64_t offset) {
  ClearBits(d);
  d.mcuCounter = 0;
  d.rowsLeft = 0;
  std::fill(std::begin(d.predictor), std::end(d.predictor), int16_t{0});
  return d.input.Seek(offset);
}

}  // namespace jpeg
