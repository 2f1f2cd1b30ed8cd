/*
 * Sharpens an image line by line: each output value is twice the pixel minus a weighted mean of
 * itself and its direct neighbours. Init comes first and resets the counters; ProcessRows copies
 * each incoming line into the ring through Push and filters the line before it into the caller's
 * buffer. Output thus runs one line behind input, and one extra push, whose content is ignored,
 * releases the last line.
 */
#include "imageops/UnsharpMask.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace imgops {

BOOL CUnsharpMask::Init(int width, int height, int stride) {
  if (width < 3 || height < 3 || stride < width) return 0;
  height_ = height;
  width_ = width;
  stride_ = stride;
  rowsIn_ = 0;
  rowsOut_ = 0;
  topMissing_ = 3;
  bottomRows_ = 3;
  newest_ = 2;
  try {
    for (std::vector<BYTE>& line : ring_) line.assign(static_cast<size_t>(stride), 0);
  } catch (const std::bad_alloc&) {
    for (std::vector<BYTE>& line : ring_) line.clear(), line.shrink_to_fit();
    return 0;
  }
  return 1;
}

bool CUnsharpMask::Push(const BYTE* row) {
  newest_ = (newest_ + 1) % 3;
  std::memcpy(ring_[newest_].data(), row, static_cast<size_t>(stride_));
  if (topMissing_ > 0) --topMissing_;
  if (rowsIn_ >= height_) --bottomRows_;
  ++rowsIn_;
  return topMissing_ <= 1 && rowsIn_ <= height_ + 1;
}

int CUnsharpMask::Run(BYTE* rows, int count, int capacity) {
  if (rows == nullptr || count < 1 || capacity < 1) return 0;
  const int n = ProcessRows(rows, count);
  if (rowsIn_ < height_) return n;
  const int drain = std::min(capacity - n, height_ - rowsOut_);
  if (drain <= 0) return n;
  return n + ProcessRows(rows + static_cast<int64_t>(n) * stride_, drain);
}

int CUnsharpMask8BppCalc::ProcessRows(BYTE* rows, int count) {
  if (rows == nullptr || count <= 0 || ring_[0].empty()) return 0;
  int produced = 0;
  for (int i = 0; i < count; ++i) {
    if (!Push(rows + static_cast<int64_t>(i) * stride_)) continue;
    // produced never exceeds i, and row i is already in the ring, so this overwrites no line still
    // to be read.
    FilterLine(rows + static_cast<int64_t>(produced) * stride_);
    ++produced;
  }
  rowsOut_ += produced;
  return produced;
}

// Output = trunc(2C - S / w) with S = 2C + L + R + U + D over the neighbours that exist and w their
// weight. Done in integers as trunc((2Cw - S) / w): S / w is exact or at least 1/6 away from an
// integer, so the floating-point form truncates to the same value.
void CUnsharpMask8BppCalc::FilterLine(BYTE* out) const {
  const BYTE* up = topMissing_ == 0 ? RingLine(upper_) : nullptr;
  const BYTE* mid = RingLine(centre_);
  const BYTE* down = bottomRows_ == 3 ? RingLine(lower_) : nullptr;
  const int ch = Channels();
  const int bytes = RowBytes();
  const int verticalWeight = (up != nullptr) + (down != nullptr);
  auto put = [&](int i, int s, int w) {
    const int c = mid[i];
    out[i] = static_cast<BYTE>(std::clamp((2 * c * w - s) / w, 0, 255));
  };
  auto vertical = [&](int i) { return (up ? up[i] : 0) + (down ? down[i] : 0); };
  // Edge pixels lack a left or right neighbour; the interior has both.
  for (int i = 0; i < bytes; ++i) {
    const bool hasLeft = i >= ch;
    const bool hasRight = i + ch < bytes;
    if (hasLeft && hasRight) {
      const int w = 4 + verticalWeight;
      const int end = bytes - ch;
      if (w == 6 && up && down) {
        for (; i < end; ++i) {
          const int c = mid[i];
          const int s = 2 * c + mid[i - ch] + mid[i + ch] + up[i] + down[i];
          // With c = 100 and four neighbours of 90, s is 560 and the result (1200 - 560) / 6 =
          // 106.
          out[i] = static_cast<BYTE>(std::clamp((12 * c - s) / 6, 0, 255));
        }
      } else {
        for (; i < end; ++i) put(i, 2 * mid[i] + mid[i - ch] + mid[i + ch] + vertical(i), w);
      }
      // Cancels the outer loop's increment, so the first pixel without a right neighbour is not
      // skipped.
      --i;
      continue;
    }
    const int s = 2 * mid[i] + (hasLeft ? mid[i - ch] : 0) + (hasRight ? mid[i + ch] : 0) + vertical(i);
    put(i, s, 2 + hasLeft + hasRight + verticalWeight);
  }
}

BOOL CUnsharpMask24BppCalc::Init(int width, int height, int stride) {
  // The 64-bit product keeps a huge width from wrapping past this test.
  if (int64_t{width} * 3 > stride) return 0;
  if (!CUnsharpMask::Init(width, height, stride)) return 0;
  rowBytes_ = 3 * width;
  return 1;
}

}  // namespace imgops
