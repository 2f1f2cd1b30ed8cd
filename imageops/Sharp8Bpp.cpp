/*
 * Sharpens by moving each grey away from the mean of its window, in place over the caller's rows.
 * PushRow feeds the window, and finished lines are written from the front of the batch.
 */
#include "imageops/Sharp8Bpp.h"

#include <algorithm>
#include <cstdlib>

namespace imgops {

BOOL CSharp8Bpp::Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
                      int windowSize) {
  return InitSharpen(width, height, stride, palette, paletteEntries, windowSize, strength_,
                     threshold_);
}

BOOL CSharp8Bpp::InitSharpen(int width, int height, int stride, const RGBQUAD* palette,
                             int paletteEntries, int windowSize, int strength, int threshold) {
  if (!InitGreyWindow(identityPalette_, width, height, stride, palette, paletteEntries, windowSize)) {
    return 0;
  }
  // Stored only after success, so a failed set-up keeps the earlier values for Init.
  strength_ = strength;
  threshold_ = threshold;
  return 1;
}

int CSharp8Bpp::ProcessLines(BYTE* rows, int count) {
  if (rows == nullptr || count <= 0 || window_.empty()) return 0;
  int produced = 0;
  for (int i = 0; i < count; ++i) {
    PushRow(rows + static_cast<int64_t>(i) * stride_);
    if (!OutputReady()) continue;
    // The centre line is read from the window because its place in rows may already hold output.
    const BYTE* centre = CentreRow();
    BYTE* out = rows + static_cast<int64_t>(produced) * stride_;
    WindowMean meanOf;
    ForEachWindowSum([&](int x, int64_t sum, int64_t n) {
      const int64_t mean = meanOf(sum, n);
      int64_t g = GreyOf(centre[x]);
      const int64_t d = mean - g;
      // Grey 100 with mean 90 gives d = -10, so strength 5 yields 110 and strength 10 yields 120.
      if (threshold_ == 0 || std::llabs(d) > threshold_) g = std::clamp<int64_t>(g - d * strength_ / 5, 0, 255);
      out[x] = IndexOf(static_cast<int>(g));
    });
    ++produced;
    ++rowsOut_;
  }
  return produced;
}

}  // namespace imgops
