#include "imageops/Mean24Bpp.h"

namespace imgops {

BOOL CMean24Bpp::Init(int width, int height, int stride, const RGBQUAD*, int, int windowSize) {
  pixels_ = 0;
  // The channels interleaved: the column sums run over the bytes, three to a pixel.
  if (width <= 0 || width > (1 << 29)) return 0;
  if (!InitGreyWindow(true, width * 3, height, stride, nullptr, 0, windowSize)) return 0;
  pixels_ = width;
  return 1;
}

int CMean24Bpp::ProcessLines(BYTE* rows, int count) {
  if (rows == nullptr || count <= 0 || window_.empty() || pixels_ <= 0) return 0;
  int produced = 0;
  for (int i = 0; i < count; ++i) {
    PushRow(rows + static_cast<int64_t>(i) * stride_);
    if (!OutputReady()) continue;
    BYTE* out = rows + static_cast<int64_t>(produced) * stride_;
    // The window of each channel slides along the row as the 8-bit filter's does along its plane.
    const int64_t valid = ValidRows();
    const int r = radius_, w = pixels_;
    const int64_t* sums = columnSums_.data();
    WindowMean mean;
    int64_t b = 0, g = 0, red = 0;
    int hi = -1;
    for (int x = 0; x <= r && x < w; ++x) b += sums[3 * x], g += sums[3 * x + 1], red += sums[3 * x + 2], hi = x;
    auto edge = [&](int x) {
      const int lo = x > r ? x - r : 0;
      const int64_t n = (hi - lo + 1) * valid;
      out[3 * x] = static_cast<BYTE>(mean(b, n));
      out[3 * x + 1] = static_cast<BYTE>(mean(g, n));
      out[3 * x + 2] = static_cast<BYTE>(mean(red, n));
      if (hi + 1 < w) {
        ++hi;
        b += sums[3 * hi], g += sums[3 * hi + 1], red += sums[3 * hi + 2];
      }
      if (x - r >= 0) {
        const int64_t* leaving = sums + 3 * (x - r);
        b -= leaving[0], g -= leaving[1], red -= leaving[2];
      }
    };
    // Where the whole window lies in the row the count is fixed and both ends move every time.
    const int first = r, last = w - r - 2;
    int x = 0;
    for (; x < w && x < first; ++x) edge(x);
    if (x <= last) {
      const int64_t n = (2 * r + 1) * valid;
      WindowMean inner;
      inner(0, n);
      for (; x <= last; ++x) {
        out[3 * x] = static_cast<BYTE>(inner(b, n));
        out[3 * x + 1] = static_cast<BYTE>(inner(g, n));
        out[3 * x + 2] = static_cast<BYTE>(inner(red, n));
        const int64_t* entering = sums + 3 * (x + r + 1);
        const int64_t* leaving = sums + 3 * (x - r);
        b += entering[0] - leaving[0], g += entering[1] - leaving[1], red += entering[2] - leaving[2];
      }
      hi = last + r + 1;
    }
    for (; x < w; ++x) edge(x);
    ++produced;
    ++rowsOut_;
  }
  return produced;
}

}  // namespace imgops
