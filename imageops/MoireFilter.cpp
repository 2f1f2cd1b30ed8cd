#include "imageops/MoireFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace imgops {

namespace {

// n / d for the sums of a window (below 2^53) through a multiplication by 1 / d: the product is
// off by at most one, which the check puts right. Dividing five times a pixel costs more.
inline int64_t Divide(int64_t n, int64_t d, double inverse) {
  int64_t q = static_cast<int64_t>(static_cast<double>(n) * inverse);
  if (q * d > n) --q;
  else if ((q + 1) * d <= n) ++q;
  return q;
}

}  // namespace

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
    bigInverse_.assign(static_cast<size_t>(2 * radius + 2), 0);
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
  // Counts and their inverses by the number of columns a window has at x.
  double smallInverse[4] = {0, 1.0 / smallRows, 1.0 / (2 * smallRows), 1.0 / (3 * smallRows)};
  std::vector<double>& bigInverse = bigInverse_;
  if (useBig) {
    for (int cols = 1; cols <= 2 * r + 1; ++cols) bigInverse[cols] = 1.0 / (cols * bigRows);
  }
  addSmall(0, 1);
  if (last >= 1) addSmall(1, 1);
  if (useBig) {
    for (int x = 0; x <= std::min(r, last); ++x) addBig(x, 1);
  }
  // Both means are computed for every pixel and one is picked without a branch: whether an area
  // is flat changes from pixel to pixel on a scan, and mispredicting it costs more.
  for (int x = 0; x <= last; ++x) {
    BYTE* pixel = dst + 3 * x;
    const int smallCols = std::min(last, x + 1) - std::max(0, x - 1) + 1;
    const int64_t smallCount = smallCols * smallRows;
    BYTE mean3[3];
    for (int c = 0; c < 3; ++c) mean3[c] = static_cast<BYTE>(Divide(s[c], smallCount, smallInverse[smallCols]));
    if (useBig) {
      const int bigCols = std::min(last, x + r) - std::max(0, x - r) + 1;
      const int64_t bigCount = bigCols * bigRows;
      const double inverse = bigInverse[bigCols];
      const int64_t mean = Divide(b[0] + b[1] + b[2], bigCount, inverse);
      const bool flat = Divide(q, bigCount, inverse) - mean * mean <= thresholdSquared_;
      for (int c = 0; c < 3; ++c) {
        const BYTE big = static_cast<BYTE>(Divide(b[c], bigCount, inverse));
        mean3[c] = flat ? big : mean3[c];
      }
      if (x + r + 1 <= last) addBig(x + r + 1, 1);
      if (x - r >= 0) addBig(x - r, -1);
    }
    pixel[0] = mean3[0];
    pixel[1] = mean3[1];
    pixel[2] = mean3[2];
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
