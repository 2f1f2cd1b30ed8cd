#include "image/VelComp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/ByteOrder.h"

namespace img {

namespace {

constexpr int kEndOfRow = 0x00;
constexpr int kEndOfRowXor = 0x01;
constexpr int kEndOfBlock = 0x02;
constexpr int kRepeat = 0x03;
constexpr int kRepeatOnce = 0x04;
constexpr int kLiteral = 0x05;
constexpr int kInvalid = 0x06;
constexpr int kZeroRun = 0x07;
constexpr int kMaxRunCode = 65535;

// Codes gathered in a 64-bit accumulator, the oldest in the high bits, and written 32 bits at a time
// once that many are complete: nothing is written past the code.
class CodeWriter {
 public:
  explicit CodeWriter(BYTE* out) : start_(out), out_(out) {}
  // `bits` (at most 32) low bits of `code`.
  void Put(uint32_t code, int bits) {
    acc_ = acc_ << bits | code;
    pending_ += bits;
    if (pending_ >= 32) {
      pending_ -= 32;
      plat::WriteBE32(out_, static_cast<uint32_t>(acc_ >> pending_));
      out_ += 4;
    }
  }
  // Bytes written; a last lone nibble takes the high half of a byte.
  int Finish() {
    for (; pending_ >= 8; pending_ -= 8) *out_++ = static_cast<BYTE>(acc_ >> (pending_ - 8));
    if (pending_) *out_++ = static_cast<BYTE>(acc_ << (8 - pending_));
    pending_ = 0;
    return static_cast<int>(out_ - start_);
  }

 private:
  BYTE* start_;
  BYTE* out_;
  uint64_t acc_ = 0;
  int pending_ = 0;  // bits in acc_ not written yet
};

// The codes of runs of 0 .. 576 pixels, each as code << 8 | its length in bits: 8+d-1 (1..8),
// d-1 (9..64), 4xx (65..320), 5xx (321..576) and 07 for 0.
constexpr int kShortRuns = 577;
struct ShortRunCodes {
  uint32_t code[kShortRuns];
  constexpr ShortRunCodes() : code() {
    code[0] = kZeroRun << 8 | 8;
    for (uint32_t d = 1; d < kShortRuns; ++d)
      code[d] = d <= 8 ? (d + 7) << 8 | 4 : d <= 64 ? (d - 1) << 8 | 8 : (d - 65 + 0x400) << 8 | 12;
  }
};
constexpr ShortRunCodes kShortRunCodes;

// The code of a run of 0 .. kMaxRunCode pixels; longer than 576: 6xxx (577..4672) or 7xxxx.
inline void PutRun(CodeWriter& w, unsigned d) {
  if (d < kShortRuns) {
    const uint32_t c = kShortRunCodes.code[d];
    w.Put(c >> 8, static_cast<int>(c & 0xFF));
  } else if (d <= 4672) {
    w.Put(d - 577 + 0x6000, 16);
  } else {
    w.Put(0x70000 | d, 20);
  }
}

// The runs of one row between its changes of colour, white first, found 64 pixels at a time: a
// pixel that differs from the one before it (white before the row) starts a run. A row that ends
// black closes with that run; a white end is not coded. kLong: the row may hold runs longer than
// one code, which go out as pieces joined by runs of 0 in the other colour.
template <bool kLong>
class RowRuns {
 public:
  explicit RowRuns(BYTE* out) : w_(out) {}
  // The next 64 pixels, the first in the high bit, starting at pixel `base`.
  void Word(uint64_t word, int base) {
    uint64_t starts = word ^ (word >> 1 | before_);
    before_ = word << 63;
    while (starts) {
      const int bit = 63 - __builtin_clzll(starts);
      const int at = base + 63 - bit;
      Run(at - previous_);
      previous_ = at;
      starts ^= uint64_t{1} << bit;
    }
  }
  // After the last word, which ended at pixel `end`: the closing escape; the bytes written.
  int Finish(int end, int endCode) {
    if (before_) Run(end - previous_);
    w_.Put(static_cast<uint32_t>(endCode), 8);
    return w_.Finish();
  }

 private:
  void Run(int d) {
    if constexpr (kLong) {
      for (; d > kMaxRunCode; d -= kMaxRunCode) {
        PutRun(w_, kMaxRunCode);
        PutRun(w_, 0);
      }
    }
    PutRun(w_, static_cast<unsigned>(d));
  }

  CodeWriter w_;
  uint64_t before_ = 0;  // the last pixel so far, in the high bit
  int previous_ = 0;     // where the run being counted began
};

template <class Word>
Word Load(const BYTE* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Rows whole 32-bit words long.
[[gnu::always_inline]] inline bool SameRow(const BYTE* a, const BYTE* b, int lineBytes) {
  const int words = lineBytes / 8;
  uint64_t diff = 0;
  for (int k = 0; k < words; ++k) diff |= Load<uint64_t>(a + 8 * k) ^ Load<uint64_t>(b + 8 * k);
  if (lineBytes & 4) diff |= Load<uint32_t>(a + 8 * words) ^ Load<uint32_t>(b + 8 * words);
  return diff == 0;
}

// The row code of a row of lineBytes, kLong as for RowRuns.
template <bool kLong>
[[gnu::always_inline]] inline int EncodeRow(const BYTE* row, int lineBytes, BYTE* out, int endCode) {
  RowRuns<kLong> runs(out);
  const int whole = lineBytes / 8;
  for (int k = 0; k < whole; ++k) runs.Word(plat::ReadBE64(row + 8 * k), 64 * k);
  if (const int tail = lineBytes % 8) {
    // The bytes past the row read as white: a black end is then a change at the row's end.
    uint64_t word = 0;
    for (int i = 0; i < tail; ++i) word |= static_cast<uint64_t>(row[8 * whole + i]) << (56 - 8 * i);
    runs.Word(word, 64 * whole);
  }
  return runs.Finish(8 * lineBytes, endCode);
}

// Reads the packed stream nibble by nibble; every read is bounded by the packed length.
class NibbleReader {
 public:
  NibbleReader(const BYTE* data, int64_t size) : data_(data), size_(size) {}
  bool Nibble(int& n) {
    if (half_) {
      n = data_[pos_++] & 0x0F;
      half_ = false;
      return true;
    }
    if (pos_ >= size_) return false;
    n = data_[pos_] >> 4;
    half_ = true;
    return true;
  }
  bool Byte(int& b) {
    if (!half_) {
      if (pos_ >= size_) return false;
      b = data_[pos_++];
      return true;
    }
    int hi, lo;
    if (!Nibble(hi) || !Nibble(lo)) return false;
    b = hi << 4 | lo;
    return true;
  }
  bool Word(int& w) {
    int hi, lo;
    if (!Byte(hi) || !Byte(lo)) return false;
    w = hi << 8 | lo;
    return true;
  }
  bool Bytes(BYTE* dst, int n) {
    if (!half_) {
      if (size_ - pos_ < n) return false;
      std::memcpy(dst, data_ + pos_, n);
      pos_ += n;
      return true;
    }
    for (int i = 0; i < n; ++i) {
      int b;
      if (!Byte(b)) return false;
      dst[i] = static_cast<BYTE>(b);
    }
    return true;
  }
  // Rows start on a byte boundary.
  void Align() {
    if (half_) {
      ++pos_;
      half_ = false;
    }
  }
  // The byte the reader is at, on a byte boundary.
  int64_t At() const { return pos_; }
  void MoveTo(int64_t pos) {
    pos_ = pos;
    half_ = false;
  }

 private:
  const BYTE* data_;
  int64_t size_;
  int64_t pos_ = 0;
  bool half_ = false;
};

void SetBits(BYTE* row, int from, int count) {
  const int end = from + count;  // exclusive
  int first = from >> 3;
  const int last = (end - 1) >> 3;
  const BYTE headMask = static_cast<BYTE>(0xFF >> (from & 7));
  const BYTE tailMask = static_cast<BYTE>(0xFF << (7 - ((end - 1) & 7)));
  if (first == last) {
    row[first] |= headMask & tailMask;
    return;
  }
  row[first++] |= headMask;
  if (last > first) std::memset(row + first, 0xFF, last - first);
  row[last] |= tailMask;
}

// Rows are short and whole 32-bit words long; for a row the compiler would pick a string move,
// which costs more than a few vector moves over such short rows.
void CopyRow(BYTE* out, const BYTE* in, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
  for (; i < n; i += 4) std::memcpy(out + i, in + i, 4);
}

// A white run of 65 to 576 pixels is coded 4xx or 5xx: its 12 bits less this.
constexpr int kArtWhiteBias = 0x400 - 65;

// The 4 bytes ORed for a black run of 1 to 25 pixels (the longest that 4 bytes hold from any bit of
// the first) from each bit of a byte on, in memory order, by (length - 1) << 3 | bit.
constexpr int kShortRunLongest = 25;
struct ShortRunMasks {
  uint32_t v[kShortRunLongest * 8];
  constexpr ShortRunMasks() : v() {
    for (int k = 0; k < kShortRunLongest * 8; ++k) {
      const uint32_t m = ~(~0u >> ((k >> 3) + 1)) >> (k & 7);
      v[k] = (m >> 24) | (m >> 8 & 0xFF00) | (m << 8 & 0xFF0000) | (m << 24);
    }
  }
};
constexpr ShortRunMasks kShortRunMasks;

// ORs a black run of 1 to 25 pixels from bit `pos` of the rows; `lengthIndex` is its length less 1,
// times 8. The 4 bytes from the run's first may reach past its row into the next, with 0 bits.
[[gnu::always_inline]] inline void OrShortRun(BYTE* dst, int64_t pos, int lengthIndex) {
  BYTE* const at = dst + (pos >> 3);
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  v |= kShortRunMasks.v[lengthIndex | (pos & 7)];
  std::memcpy(at, &v, sizeof v);
}

// Rows made of runs only, closed by an end of row, and repeats that open a row, read from a 64-bit
// window of the stream with a branch per code form: on the regular code of scanned pages the
// branches are foreseen, and a run costs a handful of instructions. The window stays loaded from
// one row to the next, and a refill only ORs the next bytes in below the bits it holds, so that the
// next code never waits for a load. Any other code, a run past the row's end, or the last 8 bytes of
// the data leave the row to the general decoder, from its start. The branches are marked with the
// way they mostly go (a long white run and a short black one, taken as one pair, then an end of
// row), so that the compiler lays that path out straight: the loop is bound by its instructions and
// taken jumps, not by waiting on the codes.
class RunRows {
 public:
  RunRows(const BYTE* data, int64_t size) : data_(data), size_(size) {}

  // Starts at the byte `at` (a row's start); false within 8 bytes of the end.
  bool Start(int64_t at) {
    if (size_ - at < 8) return false;
    // 56 bits counted, so that `valid` stays below 64 and every refill shifts by less than 64.
    w_.p = data_ + at + 7;
    w_.bits = plat::ReadBE64(data_ + at);
    w_.valid = 56;
    return true;
  }
  // The byte after the last row decoded, or of the row that was refused.
  int64_t At() const { return w_.Bit(data_) >> 3; }

  // Rows of runs only, from row `row` up to row `limit`, straight into the rows of `dst` (rowLen
  // bytes each, a multiple of 4; rows below `limit` must lie in whole 64-bit words of dst). The
  // rows are taken as one string of bits, so that an end of row only moves the position on to
  // the next row's start. Stops at the first row that is not one of runs only, with the window
  // back at its start and the row cleared. Returns the rows completed.
  int Rows(BYTE* dst, int row, int limit, int rowLen) {
    leading_ = -1;
    if (row >= limit) return 0;
    // A row that opens with an escape other than an end of row or a repeat is left at once.
    const int lead = static_cast<int>(w_.bits >> 56);
    if (lead < 8 && lead != kZeroRun && lead != kEndOfRow && lead != kEndOfRowXor && lead != kRepeat &&
        lead != kRepeatOnce) {
      leading_ = lead;
      return 0;
    }
    // A copy the compiler can keep in registers.
    Window w = w_;
    int64_t rowStart = w.Bit(data_);
    const BYTE* const lastLoad = data_ + size_ - 8;
    const int64_t rowBits = static_cast<int64_t>(rowLen) * 8;
    int done = row;
    int64_t pos = done * rowBits, rowEnd = pos + rowBits;
    // The last byte an 8-byte OR may start at within rows below `limit`.
    const int64_t lastByteOr = static_cast<int64_t>(limit) * rowLen - 8;
    // Where a pair's black run must end for its 4-byte OR to stay inside those rows.
    const int64_t lastPairBit = (static_cast<int64_t>(limit) * rowLen - 3) * 8;
    int64_t pairEnd = std::min(rowEnd, lastPairBit);
    ClearAhead(dst, done, limit, rowLen);
    int stop = std::min(limit, clearedTo_);
    for (;;) {
      // Two codes of at most 20 bits each per turn.
      if (__builtin_expect(w.p <= lastLoad, 1)) {
        w.Refill();
      } else if (w.valid < 40) {
        break;
      }
      // The two pairs of codes that scanned pages are mostly made of are taken whole: a 12-bit white
      // run of 65 to 576 pixels (4xx or 5xx) and a 4-bit black one of 1 to 8 (line art), or two
      // 8-bit codes, a white run of 9 to 64 and a black one of 9 to 25 (grey scans). A code c is
      // such a run when c & C0 is 0 and c + 38 carries into bit 6, at most 25 when c + 67 stays
      // below 80; no sum carries past its byte.
      const int t = static_cast<int>(w.bits >> 48);
      const bool longWhite = (t & 0xE000) == 0x4000;
      int64_t s = -1;  // the pair's black run: its first pixel, and its length less 1
      int black = 0;
      int code;
      if (__builtin_expect(longWhite, 1)) {
        if (__builtin_expect(t & 8, 1)) s = pos + (t >> 4) - kArtWhiteBias, black = t & 7;
      } else if (t >> 8 == kEndOfRow) {
        // Tried before the byte pairs, which it is not, as it closes every row.
        code = ~kEndOfRow;
        goto escape;
      } else if (((t & 0xC0C0) | (((t + 0x3838) & 0x4040) ^ 0x4040) | ((t + 0x67) & 0x80)) == 0) {
        s = pos + (t >> 8) + 1, black = t & 0xFF;
      }
      if (__builtin_expect(s >= 0, 1)) {
        const int64_t e = s + black + 1;
        if (__builtin_expect(e <= pairEnd, 1)) {
          OrShortRun(dst, s, black << 3);
          pos = e;
          w.Take(16);
          continue;
        }
      }
      if (longWhite) {
        code = (t >> 4) - kArtWhiteBias;
        w.Take(12);
      } else {
        code = w.Decode();
      }
      if (__builtin_expect(code >= 0, 1)) {
        if (__builtin_expect(code > rowEnd - pos, 0)) break;
        pos += code;
        code = w.Decode();  // black
        if (__builtin_expect(code >= 0, 1)) {
          if (__builtin_expect(code > rowEnd - pos, 0)) break;
          if (__builtin_expect(code <= 25 && (pos >> 3) <= lastByteOr, 1)) {
            // The run within the 4 bytes from the one it starts in. Short runs close together
            // (text) would otherwise read 8 bytes that the last run's 8 are still being written
            // to, which waits for that write.
            BYTE* const at4 = dst + (pos >> 3);
            uint32_t v;
            std::memcpy(&v, at4, sizeof v);
            v |= __builtin_bswap32(~(~0u >> code) >> (pos & 7));
            std::memcpy(at4, &v, sizeof v);
          } else if (__builtin_expect(code <= 57 && (pos >> 3) <= lastByteOr, 1)) {
            // The run within the 8 bytes from the one it starts in.
            BYTE* const at8 = dst + (pos >> 3);
            uint64_t v;
            std::memcpy(&v, at8, sizeof v);
            v |= __builtin_bswap64(~(~0ull >> code) >> (pos & 7));
            std::memcpy(at8, &v, sizeof v);
          } else {
            SetRun(dst, pos, code);
          }
          pos += code;
          continue;
        }
      }
    escape:
      // An escape: only an end of row, or a repeat that opens a row, keeps to this loop.
      BYTE* const at = dst + static_cast<int64_t>(done) * rowLen;
      if (__builtin_expect(code == ~kEndOfRow, 1) || code == ~kEndOfRowXor) {
        if (code == ~kEndOfRowXor && done > 0)
          for (int i = 0; i < rowLen; ++i) at[i] ^= at[i - rowLen];
        // The next row starts on a byte.
        w.Take(8 + (w.valid & 7));
        rowStart = w.Bit(data_);
        pos = rowEnd;
        rowEnd += rowBits;
        pairEnd = std::min(rowEnd, lastPairBit);
        if (++done >= stop) {
          if (done == limit) break;
          ClearAhead(dst, done, limit, rowLen);
          stop = std::min(limit, clearedTo_);
        }
        continue;
      }
      if (code != ~kRepeat && code != ~kRepeatOnce) break;
      if (w.Bit(data_) != rowStart) break;
      int count = 1;
      if (code == ~kRepeat) {
        count = static_cast<int>(w.bits >> 48) & 0xFF;
        if (count == 0) {
          count = static_cast<int>(w.bits >> 32) & 0xFFFF;
          w.Take(16);
        }
        w.Take(8);
      }
      if (count > limit - done) break;
      w.Take(8);
      // Copies of the row before (white before the first row).
      for (int k = 0; k < count; ++k) {
        if (done) CopyRow(at + static_cast<int64_t>(k) * rowLen, at - rowLen, rowLen);
        else std::memset(at + static_cast<int64_t>(k) * rowLen, 0, static_cast<size_t>(rowLen));
      }
      rowStart = w.Bit(data_);
      done += count;
      pos = done * rowBits;
      rowEnd = pos + rowBits;
      pairEnd = std::min(rowEnd, lastPairBit);
      if (done == limit) break;
      if (done >= clearedTo_) ClearAhead(dst, done, limit, rowLen);
      stop = std::min(limit, clearedTo_);
    }
    if (done < limit) std::memset(dst + static_cast<int64_t>(done) * rowLen, 0, static_cast<size_t>(rowLen));
    if (!Start(rowStart >> 3)) {
      // Within 8 bytes of the end: the general decoder takes the rest.
      w_ = Window{data_ + (rowStart >> 3), 0, 0};
      return done - row;
    }
    if (done < limit) {
      const int first = static_cast<int>(w_.bits >> 56);
      if (first < 8 && first != kZeroRun) leading_ = first;
    }
    return done - row;
  }

  // A row that is one literal and an end of row (Leading() is 05), into `row` with the rest of the
  // row white: the byte after it, or -1 when the row is not that or the data runs short.
  int64_t LiteralRow(BYTE* row, int rowLen) const { return LiteralRowAt(At(), row, rowLen); }
  // The same for a row that starts at byte `at`.
  int64_t LiteralRowAt(int64_t at, BYTE* row, int rowLen) const {
    if (at >= size_ || data_[at] != kLiteral) return -1;
    const BYTE* d = data_ + at;
    const int64_t left = size_ - at;
    if (left < 3) return -1;
    int64_t length = d[1], head = 2;
    if (length == 0) {
      if (left < 5) return -1;
      length = d[2] << 8 | d[3], head = 4;
    }
    if (length > rowLen || left - head - 1 < length || d[head + length] != kEndOfRow) return -1;
    if (length == rowLen) {
      CopyRow(row, d + head, rowLen);
    } else {
      std::memcpy(row, d + head, static_cast<size_t>(length));
      std::memset(row + length, 0, static_cast<size_t>(rowLen - length));
    }
    return at + head + length + 1;
  }
  // After a refused row: the escape its first code is, or -1.
  int Leading() const { return leading_; }
  // Takes a repeat that opens a row (Leading() is 03 or 04): the count, or -1 where the data runs short.
  int Repeat() {
    Window& w = w_;
    if (w.valid < 32) {
      if (w.p > data_ + size_ - 8) return -1;
      w.Refill();
    }
    const int code = static_cast<int>(w.bits >> 56);
    w.Take(8);
    if (code == kRepeatOnce) return 1;
    int count = static_cast<int>(w.bits >> 56);
    w.Take(8);
    if (count == 0) {
      count = static_cast<int>(w.bits >> 48);
      w.Take(16);
    }
    return count;
  }

 private:
  // The next bits of the stream from the top of `bits`, `valid` of them loaded; p is the first
  // byte not loaded whole.
  struct Window {
    const BYTE* p;
    uint64_t bits;
    int valid;

    void Take(int n) {
      bits <<= n;
      valid -= n;
    }
    // At least 56 bits loaded; the caller checks that 8 bytes are left.
    void Refill() {
      bits |= plat::ReadBE64(p) >> valid;
      p += 7 - (static_cast<unsigned>(valid) >> 3);
      valid |= 56;
    }
    // The stream position of the top bit.
    int64_t Bit(const BYTE* data) const { return (p - data) * 8 - valid; }
    // The next run, or ~escape at an escape; at least 20 bits must be loaded.
    int Decode() {
      const int n = static_cast<int>(bits >> 60);
      int run;
      if (__builtin_expect(n >= 8, 1)) {
        run = n - 7;
        Take(4);
      } else if (n == 4 || n == 5) {  // 4 xx: 65 + xx, 5 xx: 321 + xx
        run = static_cast<int>(bits >> 52) - 0x400 + 65;
        Take(12);
      } else if (n < 4) {
        const int c = static_cast<int>(bits >> 56);
        if (c < 8 && c != kZeroRun) return ~c;
        run = c == kZeroRun ? 0 : c + 1;
        Take(8);
      } else if (n == 6) {
        run = static_cast<int>(bits >> 48) - 0x6000 + 577;
        Take(16);
      } else {
        run = static_cast<int>(bits >> 44) - 0x70000;
        Take(20);
      }
      return run;
    }
  };

  // Rows from `from` on are cleared a few at a time as the decoding reaches them: rows that come
  // as literals or repeats are written whole and need no clearing.
  void ClearAhead(BYTE* dst, int from, int limit, int rowLen) {
    if (from < clearedTo_) return;
    const int to = std::min(limit, from + 32);
    std::memset(dst + static_cast<int64_t>(from) * rowLen, 0, static_cast<size_t>(to - from) * rowLen);
    clearedTo_ = to;
  }

  // Sets `run` bits from bit `pos` of the rows, read as big-endian 64-bit words.
  static void SetRun(BYTE* dst, int64_t pos, int run) {
    if (run == 0) return;
    const int64_t end = pos + run;
    const int64_t first = pos >> 6, last = (end - 1) >> 6;
    const int off = static_cast<int>(pos & 63);
    if (__builtin_expect(run <= 64, 1)) {
      // The run within the 128 bits from word `first`.
      const uint64_t ones = ~0ull << (64 - run);
      OrWord(dst, first, ones >> off);
      if (__builtin_expect(last != first, 0)) OrWord(dst, last, ones << (64 - off));
      return;
    }
    OrWord(dst, first, ~0ull >> off);
    for (int64_t k = first + 1; k < last; ++k) std::memset(dst + 8 * k, 0xFF, 8);
    OrWord(dst, last, ~0ull << (63 - ((end - 1) & 63)));
  }
  static void OrWord(BYTE* dst, int64_t k, uint64_t bits) {
    uint64_t v;
    std::memcpy(&v, dst + 8 * k, sizeof v);
    v |= __builtin_bswap64(bits);
    std::memcpy(dst + 8 * k, &v, sizeof v);
  }

  const BYTE* data_;
  int64_t size_;
  Window w_{};
  int leading_ = -1;
  int clearedTo_ = 0;
};

// One decoded block: the output rows, the row being built in place as the next output row, and a
// white row before the first. A row is cleared when it becomes the one being built.
struct RowSink {
  BYTE* dst;
  int rows;
  int rowLen;
  int produced = 0;
  std::vector<BYTE> blank;
  std::vector<BYTE> held;  // the row being built while repeats are put before it

  BYTE* Row(int k) const { return dst + static_cast<int64_t>(k) * rowLen; }
  BYTE* Current() const { return Row(produced); }
  const BYTE* Previous() const { return produced ? Row(produced - 1) : blank.data(); }
  bool Append(const BYTE* row, int64_t times) {
    if (times > rows - produced) return false;
    for (int64_t i = 0; i < times; ++i) {
      BYTE* out = Current();
      if (out != row) CopyRow(out, row, rowLen);
      ++produced;
    }
    return true;
  }
  // Puts `times` copies of the previous row before the row being built, which moves down (a row
  // not yet started is white, as is every row after it).
  bool Repeat(int64_t times, bool started) {
    if (times > rows - produced) return false;
    if (started) CopyRow(held.data(), Current(), rowLen);
    if (!Append(Previous(), times)) return false;
    if (produced < rows) {
      if (started) CopyRow(Current(), held.data(), rowLen);
      else ClearCurrent();
    }
    return true;
  }
  void ClearCurrent() { std::memset(Current(), 0, static_cast<size_t>(rowLen)); }
  bool EndRow(bool xorWithPrevious) {
    if (produced >= rows) return false;
    if (xorWithPrevious) {
      const BYTE* prev = Previous();
      BYTE* row = Current();
      for (int i = 0; i < rowLen; ++i) row[i] ^= prev[i];
    }
    ++produced;
    return true;
  }
};

// The rows of a block, from `out` on, which is followed by room up to `end`; `scratch` holds the
// longest row code. kLineBytes is the row length where it is known when compiled, else 0.
template <int kLineBytes>
BYTE* CodeRows(BYTE* out, const BYTE* end, const BYTE* src, int lines, int lineBytesArg, BYTE* scratch) {
  const int lineBytes = kLineBytes ? kLineBytes : lineBytesArg;
  // A row's code goes straight to its place while the block has room for the longest one.
  const int64_t longestCode = 4 * static_cast<int64_t>(lineBytes) + 2;
  const BYTE* previous = nullptr;
  bool previousWhite = false;
  int repeats = 0;
  for (int y = 0; y < lines; ++y) {
    const BYTE* row = src + static_cast<int64_t>(y) * lineBytes;
    if (previous && SameRow(row, previous, lineBytes)) {
      ++repeats;
      continue;
    }
    if (repeats) out += CVelComp::WriteRepeat(repeats, out);
    repeats = 0;
    BYTE* code = end - out >= longestCode ? out : scratch;
    // Rows of a block are at most kMaxRunCode pixels long.
    const int length = EncodeRow<false>(row, lineBytes, code, kEndOfRow);
    if (length + 2 < lineBytes) {
      if (code != out) std::memcpy(out, code, length);
      out += length;
    } else {
      out += CVelComp::WriteLiteral(out, row, lineBytes);
    }
    previous = row;
    previousWhite = length == 1;
  }
  // The closing escape fills the remaining rows with white, so trailing white rows need no repeat.
  if (repeats && !previousWhite) out += CVelComp::WriteRepeat(repeats, out);
  return out;
}

}  // namespace

int64_t CVelComp::GetMaxSize(int lines, int lineBytes) {
  return lines > 0 && lineBytes > 0 ? static_cast<int64_t>(lines) * (lineBytes + 10) : 0;
}

int CVelComp::AllocBuffers(int lineBytes) {
  code_.resize(4 * static_cast<size_t>(std::max(lineBytes, 1)) + 2);
  return 1;
}

int CVelComp::EncodeLine(const BYTE* row, BYTE* out, int lineBytes, int endCode) {
  lineBytes = std::max(lineBytes, 0);
  return 8 * static_cast<int64_t>(lineBytes) > kMaxRunCode ? EncodeRow<true>(row, lineBytes, out, endCode)
                                                           : EncodeRow<false>(row, lineBytes, out, endCode);
}

int CVelComp::WriteRepeat(int count, BYTE* out) {
  if (count == 1) {
    out[0] = kRepeatOnce;
    return 1;
  }
  out[0] = kRepeat;
  if (count < 256) {
    out[1] = static_cast<BYTE>(count);
    return 2;
  }
  out[1] = 0;
  out[2] = static_cast<BYTE>(count >> 8);
  out[3] = static_cast<BYTE>(count);
  return 4;
}

int CVelComp::WriteLiteral(BYTE* out, const BYTE* row, int length) {
  BYTE* p = out;
  *p++ = kLiteral;
  if (length < 256) {
    *p++ = static_cast<BYTE>(length);
  } else {
    *p++ = 0;
    *p++ = static_cast<BYTE>(length >> 8);
    *p++ = static_cast<BYTE>(length);
  }
  std::memcpy(p, row, length);
  p += length;
  *p++ = kEndOfRow;
  return static_cast<int>(p - out);
}

int64_t CVelComp::Compress(BYTE* dst, const BYTE* src, int lines, int, int lineBytes) {
  if (!dst || !src || lines < 1 || lineBytes < 4 || lineBytes % 4 != 0) return 0;
  const int bits = 8 * lineBytes;
  if (lines > 0xFFFF || bits > 0xFFFF) return 0;
  AllocBuffers(lineBytes);
  const BYTE* const end = dst + GetMaxSize(lines, lineBytes);
  BYTE* out = dst;
  *out++ = static_cast<BYTE>(lines >> 8);
  *out++ = static_cast<BYTE>(lines);
  *out++ = static_cast<BYTE>(bits >> 8);
  *out++ = static_cast<BYTE>(bits);
  // The rows of a whole 1-bit tile are 64 bytes; for them the compiler unrolls the row loops.
  out = lineBytes == 64 ? CodeRows<64>(out, end, src, lines, lineBytes, code_.data())
                        : CodeRows<0>(out, end, src, lines, lineBytes, code_.data());
  *out++ = kEndOfBlock;
  return out - dst;
}

int64_t CVelComp::Decompress(BYTE* dst, const BYTE* packed, int lines, int, int lineBytes, int64_t packedLen) {
  if (!dst || !packed || packedLen < 4) return 0;
  const int rows = packed[0] << 8 | packed[1];
  const int bits = packed[2] << 8 | packed[3];
  const int rowLen = (bits + 31) / 32 * 4;
  if (rowLen == 0 || static_cast<int64_t>(rows) * rowLen > BlockBytes(lines, lineBytes)) return 0;
  RowSink sink{dst, rows, rowLen, 0, std::vector<BYTE>(rowLen), std::vector<BYTE>(rowLen)};
  const int rowBits = rowLen * 8;
  NibbleReader in(packed + 4, packedLen - 4);
  // The fast rows stay inside whole 64-bit words of the block.
  const int wordRows = (static_cast<int64_t>(rows) * rowLen) % 8 ? rows - 1 : rows;
  RunRows runRows(packed + 4, packedLen - 4);

  while (sink.produced < rows) {
    in.Align();
    // Rows of runs, repeats and whole literal rows; the first other row goes to the general decoder.
    for (int64_t at = in.At(); runRows.Start(at);) {
      while (sink.produced < rows) {
        sink.produced += runRows.Rows(dst, sink.produced, wordRows, rowLen);
        if (sink.produced == rows) break;
        const int leading = runRows.Leading();
        if (leading != kRepeat && leading != kRepeatOnce) break;
        const int count = runRows.Repeat();
        if (count < 0) break;
        if (!sink.Repeat(count, false)) return 0;
      }
      at = runRows.At();
      in.MoveTo(at);
      if (sink.produced == rows || runRows.Leading() != kLiteral) break;
      int64_t next = runRows.LiteralRow(sink.Current(), rowLen);
      if (next < 0) break;
      // Rows that would not shrink (dithered or noisy content) mostly follow each other.
      do {
        ++sink.produced;
        at = next;
      } while (sink.produced < rows && (next = runRows.LiteralRowAt(at, sink.Current(), rowLen)) >= 0);
      in.MoveTo(at);
      if (sink.produced == rows) break;
    }
    if (sink.produced == rows) break;
    sink.ClearCurrent();
    int pos = 0;
    bool black = false;
    for (bool rowOpen = true; rowOpen;) {
      int n, run = -1;
      if (!in.Nibble(n)) return 0;
      if (n >= 8) {
        run = n - 7;
      } else if (n == 4 || n == 5) {
        int b;
        if (!in.Byte(b)) return 0;
        run = b + (n == 4 ? 65 : 321);
      } else if (n == 6) {
        int b, m;
        if (!in.Byte(b) || !in.Nibble(m)) return 0;
        run = 16 * b + m + 577;
      } else if (n == 7) {
        if (!in.Word(run)) return 0;
      } else {
        int m;
        if (!in.Nibble(m)) return 0;
        const int c = n << 4 | m;
        switch (c) {
          case kEndOfRow:
          case kEndOfRowXor:
            if (!sink.EndRow(c == kEndOfRowXor)) return 0;
            rowOpen = false;
            break;
          case kEndOfBlock:
            if (!sink.Append(sink.Current(), rows - sink.produced)) return 0;
            return 1;
          case kRepeat:
          case kRepeatOnce: {
            int count = 1;
            if (c == kRepeat && (!in.Byte(count) || (count == 0 && !in.Word(count)))) return 0;
            if (!sink.Repeat(count, pos > 0)) return 0;
            if (sink.produced == rows) return 1;
            break;
          }
          case kLiteral: {
            int length;
            if (!in.Byte(length) || (length == 0 && !in.Word(length))) return 0;
            const int at = (pos + 7) / 8;
            if (length > rowLen - at || !in.Bytes(sink.Current() + at, length)) return 0;
            pos = (at + length) * 8;
            black = false;
            break;
          }
          case kInvalid:
            return 0;
          case kZeroRun:
            run = 0;
            break;
          default:
            run = c + 1;
            break;
        }
      }
      if (run < 0) continue;
      if (run > rowBits - pos) return 0;
      if (run && black) SetBits(sink.Current(), pos, run);
      black = !black;
      pos += run;
    }
  }
  return 1;
}

std::unique_ptr<CDataComp> CVelComp::NewSame() const { return std::make_unique<CVelComp>(); }

}  // namespace img
