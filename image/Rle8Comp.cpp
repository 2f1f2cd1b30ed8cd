#include "image/Rle8Comp.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxRun = 255;

// Writes one row; keeps the short runs that the bitmap format cannot code as an absolute run.
class RowWriter {
 public:
  explicit RowWriter(BYTE* out) : out_(out) {}
  BYTE* Out() const { return out_; }

  void EncodedRun(int length, BYTE value) {
    Flush();
    *out_++ = static_cast<BYTE>(length);
    *out_++ = value;
  }

  void ShortRun(const BYTE* bytes, int length) {
    if (!absCount_) {
      std::memcpy(held_ + heldCount_, bytes, length);
      heldCount_ += length;
      if (heldCount_ <= 2) return;
      OpenAbsolute(held_, heldCount_);
      heldCount_ = 0;
      return;
    }
    for (int i = 0; i < length; ++i) {
      if (*absCount_ == kMaxRun) {
        CloseAbsolute();
        const int left = length - i;
        if (left <= 2) {
          std::memcpy(held_, bytes + i, left);
          heldCount_ = left;
        } else {
          OpenAbsolute(bytes + i, left);
        }
        return;
      }
      *out_++ = bytes[i];
      ++*absCount_;
    }
  }

  void EndRow() {
    Flush();
    *out_++ = 0x00;
    *out_++ = 0x00;
  }

 private:
  void OpenAbsolute(const BYTE* bytes, int length) {
    *out_++ = 0x00;
    absCount_ = out_++;
    *absCount_ = static_cast<BYTE>(length);
    std::memcpy(out_, bytes, length);
    out_ += length;
  }
  void CloseAbsolute() {
    if (*absCount_ & 1) *out_++ = 0x00;
    absCount_ = nullptr;
  }
  void Flush() {
    if (absCount_) CloseAbsolute();
    for (int i = 0; i < heldCount_; ++i) {
      *out_++ = 0x01;
      *out_++ = held_[i];
    }
    heldCount_ = 0;
  }

  BYTE* out_;
  BYTE* absCount_ = nullptr;  // count byte of the open absolute run
  BYTE held_[5];  // at most 2 held back plus a short run of 3
  int heldCount_ = 0;
};

BYTE* EncodeRow(BYTE* out, const BYTE* row, int width, int lineBytes) {
  RowWriter writer(out);
  BYTE triple[3];
  int x = 0;
  while (x < lineBytes) {
    const BYTE value = row[std::min(x, width - 1)];
    int end = x + 1;
    if (end >= width) {
      end = lineBytes;  // the padding repeats the last pixel
    } else {
      while (end < width && row[end] == value) ++end;
      if (end == width && row[width - 1] == value) end = lineBytes;
    }
    int length = end - x;
    for (; length > kMaxRun; length -= kMaxRun) writer.EncodedRun(kMaxRun, value);
    if (length >= 4) {
      writer.EncodedRun(length, value);
    } else {
      std::memset(triple, value, length);
      writer.ShortRun(triple, length);
    }
    x = end;
  }
  writer.EndRow();
  return writer.Out();
}

}  // namespace

int64_t CRle8Comp::GetMaxSize(int lines, int lineBytes) {
  return lines > 0 && lineBytes > 0 ? 2 * static_cast<int64_t>(lines) * (lineBytes + 4) : 0;
}

int64_t CRle8Comp::Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) {
  if (!dst || !src || lines < 1 || width < 1 || lineBytes < 1) return 0;
  width = std::min(width, lineBytes);
  BYTE* out = dst;
  for (int y = 0; y < lines; ++y) out = EncodeRow(out, src + static_cast<int64_t>(y) * lineBytes, width, lineBytes);
  out[-1] = 0x01;  // the last row's end becomes the end of the bitmap
  return out - dst;
}

int64_t CRle8Comp::Decompress(BYTE* dst, const BYTE* packed, int lines, int, int lineBytes, int64_t packedLen) {
  if (!dst || !packed || lines < 1 || lineBytes < 1 || packedLen < 2) return 0;
  const BYTE* in = packed;
  const BYTE* const inEnd = packed + packedLen;
  BYTE* out = dst;
  for (int y = 0; y < lines; ++y) {
    int total = 0;
    for (;;) {
      if (inEnd - in < 2) return 0;
      const int count = in[0];
      const BYTE second = in[1];
      in += 2;
      if (count > 0) {
        if (total + count > lineBytes) return 0;
        std::memset(out, second, count);
        out += count;
        total += count;
        continue;
      }
      if (second == 0x00 || second == 0x01) break;
      if (second == 0x02) return 0;
      const int n = second;
      const int padded = n + (n & 1);
      if (total + n > lineBytes || inEnd - in < n) return 0;
      std::memcpy(out, in, n);
      out += n;
      total += n;
      in += std::min<int64_t>(padded, inEnd - in);
    }
  }
  return 1;
}

std::unique_ptr<CDataComp> CRle8Comp::NewSame() const { return std::make_unique<CRle8Comp>(); }
