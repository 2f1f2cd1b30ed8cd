/*
 * Replaces pixels by the mean grey of the window around them, writing over the caller's rows.
 * PushRow keeps the column sums up to date, and once OutputReady agrees, the window sums become
 * means and, with a palette, indices again.
 */
#include "imageops/Mean8Bpp.h"

namespace imgops {

BOOL CMean8Bpp::Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
                     int windowSize) {
  return InitGreyWindow(identityPalette_, width, height, stride, palette, paletteEntries,
                        windowSize);
}

int CMean8Bpp::ProcessLines(BYTE* rows, int count) {
  if (rows == nullptr || count <= 0 || window_.empty()) return 0;
  int produced = 0;
  for (int i = 0; i < count; ++i) {
    PushRow(rows + static_cast<int64_t>(i) * stride_);
    if (!OutputReady()) continue;
    // produced never exceeds i, and row i is already taken in, so no unread input is overwritten.
    BYTE* out = rows + static_cast<int64_t>(produced) * stride_;
    WindowMean mean;
    const int* indexOf = indexOfGrey_.data();
    if (identityGrey_) {
      ForEachWindowSum([&](int x, int64_t sum, int64_t n) { out[x] = static_cast<BYTE>(mean(sum, n)); });
    } else {
      ForEachWindowSum([&](int x, int64_t sum, int64_t n) { out[x] = static_cast<BYTE>(indexOf[mean(sum, n)]); });
    }
    ++produced;
    ++rowsOut_;
  }
  return produced;
}

}  // namespace imgops
