#pragma once
// The run-length block decoder as it was before rows of runs were decoded by table: one nibble at a
// time, one run at a time, into a cleared block. The tests hold the faster decoder to its results.

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/DataComp.h"

namespace velref {



constexpr int kEndOfRow = 0x00;
constexpr int kEndOfRowXor = 0x01;
constexpr int kEndOfBlock = 0x02;
constexpr int kRepeat = 0x03;
constexpr int kRepeatOnce = 0x04;
constexpr int kLiteral = 0x05;
constexpr int kInvalid = 0x06;
constexpr int kZeroRun = 0x07;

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

 private:
  const BYTE* data_;
  int64_t size_;
  int64_t pos_ = 0;
  bool half_ = false;
};

inline void SetBits(BYTE* row, int from, int count) {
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
inline void CopyRow(BYTE* out, const BYTE* in, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
  for (; i < n; i += 4) std::memcpy(out + i, in + i, 4);
}

// One decoded block: the output rows, the row being built in place as the next output row, and a
// white row before the first. The rows are all white to begin with, and no row after the one being
// built is ever written, so every row starts white.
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
    if (started && produced < rows) CopyRow(Current(), held.data(), rowLen);
    return true;
  }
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

inline int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int lineBytes, int64_t packedLen) {
  if (!dst || !packed || packedLen < 4) return 0;
  const int rows = packed[0] << 8 | packed[1];
  const int bits = packed[2] << 8 | packed[3];
  const int rowLen = (bits + 31) / 32 * 4;
  if (rowLen == 0 || static_cast<int64_t>(rows) * rowLen > img::CDataComp::BlockBytes(lines, lineBytes)) return 0;
  RowSink sink{dst, rows, rowLen, 0, std::vector<BYTE>(rowLen), std::vector<BYTE>(rowLen)};
  std::memset(dst, 0, static_cast<size_t>(rows) * rowLen);
  const int rowBits = rowLen * 8;
  NibbleReader in(packed + 4, packedLen - 4);

  while (sink.produced < rows) {
    in.Align();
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

}  // namespace velref
