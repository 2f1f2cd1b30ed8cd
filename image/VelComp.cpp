#include "image/VelComp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

class NibbleWriter {
 public:
  explicit NibbleWriter(BYTE* out) : start_(out), out_(out) {}
  void Put(int nibble) {
    if (half_) {
      *out_++ = static_cast<BYTE>(high_ | nibble);
      half_ = false;
    } else {
      high_ = nibble << 4;
      half_ = true;
    }
  }
  void PutByte(int b) {
    Put(b >> 4);
    Put(b & 0x0F);
  }
  int Finish() {
    if (half_) *out_++ = static_cast<BYTE>(high_);
    half_ = false;
    return static_cast<int>(out_ - start_);
  }

 private:
  BYTE* start_;
  BYTE* out_;
  int high_ = 0;
  bool half_ = false;
};

void PutRun(NibbleWriter& w, int d) {
  if (d == 0) {
    w.PutByte(kZeroRun);
  } else if (d <= 8) {
    w.Put(d + 7);
  } else if (d <= 64) {
    w.PutByte(d - 1);
  } else if (d <= 320) {
    w.Put(4);
    w.PutByte(d - 65);
  } else if (d <= 576) {
    w.Put(5);
    w.PutByte(d - 321);
  } else if (d <= 4672) {
    w.Put(6);
    w.PutByte((d - 577) / 16);
    w.Put((d - 577) % 16);
  } else {
    w.Put(7);
    w.PutByte(d >> 8);
    w.PutByte(d & 0xFF);
  }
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

}  // namespace

int64_t CVelComp::GetMaxSize(int lines, int lineBytes) {
  return lines > 0 && lineBytes > 0 ? static_cast<int64_t>(lines) * (lineBytes + 10) : 0;
}

int CVelComp::AllocBuffers(int lineBytes) {
  code_.clear();
  changes_.clear();
  code_.resize(16 * static_cast<size_t>(std::max(lineBytes, 1)));
  changes_.resize(8 * static_cast<size_t>(std::max(lineBytes, 0)) + 10);
  return 1;
}

int CVelComp::CollectChanges(const BYTE* row, int lineBytes) {
  int count = 0;
  BYTE colour = 0x00;  // 0x00 white, 0xFF black
  int i = 0;
  for (;;) {
    // Bytes of the current colour hold no change: whole words of them are passed over at once.
    const uint64_t fill = colour ? ~uint64_t{0} : 0;
    for (uint64_t word; i + 8 <= lineBytes; i += 8) {
      std::memcpy(&word, row + i, sizeof word);
      if (word != fill) break;
    }
    while (i < lineBytes && row[i] == colour) ++i;
    if (i >= lineBytes) break;
    const BYTE b = row[i];
    unsigned mask = 0xFF;
    unsigned diff = (b ^ colour) & mask;
    while (diff) {
      const int bit = __builtin_clz(diff) - 24;  // 0 = most significant
      changes_[count++] = i * 8 + bit;
      colour = static_cast<BYTE>(~colour);
      mask = 0xFFu >> (bit + 1);
      diff = (b ^ colour) & mask;
    }
    ++i;
  }
  if (colour) changes_[count++] = lineBytes * 8;
  return count;
}

int CVelComp::EncodeLine(const BYTE* row, BYTE* out, int lineBytes, int endCode) {
  if (changes_.size() < 8 * static_cast<size_t>(lineBytes) + 10) AllocBuffers(lineBytes);
  const int count = CollectChanges(row, lineBytes);
  NibbleWriter w(out);
  int previous = 0;
  for (int k = 0; k < count; ++k) {
    int d = changes_[k] - previous;
    previous = changes_[k];
    // Longer runs than one code holds go out as pieces joined by runs of 0 in the other colour.
    while (d > kMaxRunCode) {
      PutRun(w, kMaxRunCode);
      PutRun(w, 0);
      d -= kMaxRunCode;
    }
    PutRun(w, d);
  }
  w.PutByte(endCode);
  return w.Finish();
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
  BYTE* out = dst;
  *out++ = static_cast<BYTE>(lines >> 8);
  *out++ = static_cast<BYTE>(lines);
  *out++ = static_cast<BYTE>(bits >> 8);
  *out++ = static_cast<BYTE>(bits);
  const BYTE* previous = nullptr;
  bool previousWhite = false;
  int repeats = 0;
  for (int y = 0; y < lines; ++y) {
    const BYTE* row = src + static_cast<int64_t>(y) * lineBytes;
    if (previous && std::memcmp(row, previous, lineBytes) == 0) {
      ++repeats;
      continue;
    }
    if (repeats) out += WriteRepeat(repeats, out);
    repeats = 0;
    const int length = EncodeLine(row, code_.data(), lineBytes, kEndOfRow);
    if (length + 2 < lineBytes) {
      std::memcpy(out, code_.data(), length);
      out += length;
    } else {
      out += WriteLiteral(out, row, lineBytes);
    }
    previous = row;
    previousWhite = length == 1;
  }
  // The closing escape fills the remaining rows with white, so trailing white rows need no repeat.
  if (repeats && !previousWhite) out += WriteRepeat(repeats, out);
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

std::unique_ptr<CDataComp> CVelComp::NewSame() const { return std::make_unique<CVelComp>(); }

}  // namespace img
