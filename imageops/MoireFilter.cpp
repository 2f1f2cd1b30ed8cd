#include "imageops/MoireFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace imgops {

BOOL CMoireFilter::Init(int width, int height, int stride, int radius, int threshold) {
  if (width <= 0 || height <= 0 || radius < 1 || int64_t{width} * 3 > stride) return 0;
  width_ = width;
  height_ = height;
  stride_ = stride;
  radius_ = radius;
  thresholdSquared_ = int64_t{threshold} * threshold;
  bigSize_ = 2 * radius + 1;
  rowsOut_ = 0;
  rowsBuffered_ = 0;
  bigFirst_ = smallFirst_ = 0;
  bigLast_ = smallLast_ = -1;
  // 3r + 1 lines as the window needs them, and one more so that a line can be taken in before
  // the output line that may share its buffer is written.
  const int64_t lines = 3 * int64_t{radius} + 2;
  bufferLines_ = static_cast<int>(std::min<int64_t>(lines, height));
  try {
    buffer_.assign(static_cast<size_t>(bufferLines_ * int64_t{stride}), 0);
    squares_.resize(768);
    bigColumns_.assign(radius >= 2 ? 3 * static_cast<size_t>(width) : 0, 0);
    bigSquares_.assign(radius >= 2 ? static_cast<size_t>(width) : 0, 0);
    smallColumns_.assign(3 * static_cast<size_t>(width), 0);
  } catch (const std::bad_alloc&) {
    buffer_.clear();
    bigColumns_.clear();
    bigSquares_.clear();
    smallColumns_.clear();
    return 0;
  }
  for (int i = 0; i < 768; ++i) squares_[i] = int64_t{i} * i;
  return 1;
}

void CMoireFilter::AddRow(int imageRow, int sign, bool big) {
  const BYTE* p = Line(imageRow);
  int32_t* columns = big ? bigColumns_.data() : smallColumns_.data();
  for (int x = 0; x < 3 * width_; ++x) columns[x] += sign * p[x];
  if (!big) return;
  for (int x = 0; x < width_; ++x) {
    bigSquares_[x] += sign * squares_[p[3 * x] + p[3 * x + 1] + p[3 * x + 2]];
  }
}

void CMoireFilter::Produce(int k, int rowsInImage, BYTE* dst) {
  const int r = radius_;
  const bool useBig = r >= 2;
  const int smallLast = std::min(rowsInImage - 1, k + 1);
  while (smallLast_ < smallLast) AddRow(++smallLast_, 1, false);
  const int bigLast = std::min(rowsInImage - 1, k + r);
  if (useBig) {
    while (bigLast_ < bigLast) AddRow(++bigLast_, 1, true);
  }
  const int64_t smallRows = smallLast_ - smallFirst_ + 1;
  const int64_t bigRows = bigLast_ - bigFirst_ + 1;

  int32_t s[3] = {0, 0, 0};
  int64_t b[3] = {0, 0, 0};
  int64_t q = 0;
  auto addSmall = [&](int x, int sign) {
    for (int c = 0; c < 3; ++c) s[c] += sign * smallColumns_[3 * x + c];
  };
  auto addBig = [&](int x, int sign) {
    for (int c = 0; c < 3; ++c) b[c] += sign * bigColumns_[3 * x + c];
    q += sign * bigSquares_[x];
  };
  const int last = width_ - 1;
  addSmall(0, 1);
  if (last >= 1) addSmall(1, 1);
  if (useBig) {
    for (int x = 0; x <= std::min(r, last); ++x) addBig(x, 1);
  }
  for (int x = 0; x <= last; ++x) {
    BYTE* pixel = dst + 3 * x;
    const int64_t smallCount = (std::min(last, x + 1) - std::max(0, x - 1) + 1) * smallRows;
    bool flat = false;
    if (useBig) {
      const int64_t bigCount = (std::min(last, x + r) - std::max(0, x - r) + 1) * bigRows;
      const int64_t mean = (b[0] + b[1] + b[2]) / bigCount;
      flat = q / bigCount - mean * mean <= thresholdSquared_;
      if (flat) {
        for (int c = 0; c < 3; ++c) pixel[c] = static_cast<BYTE>(b[c] / bigCount);
      }
      if (x + r + 1 <= last) addBig(x + r + 1, 1);
      if (x - r >= 0) addBig(x - r, -1);
    }
    if (!flat) {
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<BYTE>(s[c] / smallCount);
    }
    if (x + 2 <= last) addSmall(x + 2, 1);
    if (x - 1 >= 0) addSmall(x - 1, -1);
  }

  // Rows that no later output line needs leave the sums while they are still buffered.
  if (k - 1 >= smallFirst_ && k - 1 >= 0) AddRow(smallFirst_++, -1, false);
  if (useBig && k - r >= bigFirst_ && k - r >= 0) AddRow(bigFirst_++, -1, true);
}

int CMoireFilter::Process(const BYTE* rows, BYTE* out, int count) {
  if (out == nullptr || count <= 0 || buffer_.empty()) return 0;
  int produced = 0;
  for (int i = 0; i < count && rowsOut_ < height_; ++i) {
    int rowsInImage = height_;
    if (rows != nullptr) {
      if (rowsBuffered_ >= height_) break;
      std::memcpy(buffer_.data() + static_cast<int64_t>(rowsBuffered_ % bufferLines_) * stride_,
                  rows + static_cast<int64_t>(i) * stride_, static_cast<size_t>(stride_));
      ++rowsBuffered_;
      // The first line comes out with the (2r + 2)-th line in, then one per line.
      if (rowsBuffered_ < 2 * radius_ + 2 + rowsOut_) continue;
    } else {
      // Draining: every line still held, each centred on its own source line; lines that never
      // came are not part of the image.
      if (rowsOut_ >= rowsBuffered_) break;
      rowsInImage = rowsBuffered_;
    }
    Produce(rowsOut_, rowsInImage, out + static_cast<int64_t>(produced) * stride_);
    ++rowsOut_;
    ++produced;
  }
  return produced;
}

}  // namespace imgops
