/*
 * Maps 24-bit rows to palette indices and spreads each pixel's colour error over pixels not yet
 * converted. Init clears the errors and the row count. ConvertLine then reads one error row and
 * fills the other for the row below, and the parity of row_ swaps the two.
 */
#include "imageops/FullColorTo256ErrorDiff.h"

#include <algorithm>
#include <new>

namespace imgops {

BOOL CFullColorTo256ErrorDiff::Init(const ConvertDepthInfo* info) {
  if (!CFullColorTo256Color::Init(info)) return FALSE;
  try {
    for (auto& rows : errors_)
      for (auto& row : rows) row.assign(static_cast<size_t>(std::max(width, 0)), 0);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  row_ = 0;
  return TRUE;
}

int CFullColorTo256ErrorDiff::ConvertLine(BYTE* dst, const BYTE* src) {
  if (static_cast<int>(errors_[0][0].size()) < width) return 0;
  const int p = row_ & 1;
  std::array<int*, 3> current{}, next{};
  for (int k = 0; k < 3; ++k) {
    current[k] = errors_[k][p].data();
    next[k] = errors_[k][1 - p].data();
    std::fill(errors_[k][1 - p].begin(), errors_[k][1 - p].end(), 0);
  }
  std::array<int, 3> carried{};
  for (int x = 0; x < width; ++x, src += 3) {
    int blue = src[0], green = src[1], red = src[2];
    if (changed) AdjustPixel(red, green, blue);
    std::array<int, 3> v = {red, green, blue};
    // Channels are held times 16, so 4080 is 255 * 16 and the mapper receives 0..255 whatever
    // error has piled up.
    for (int k = 0; k < 3; ++k) v[k] = std::clamp(carried[k] + current[k][x] + 16 * v[k], 0, 4080);
    const int index = Mapper() != nullptr ? Mapper()->Map(v[0] / 16, v[1] / 16, v[2] / 16) : FindIndex(v[0], v[1], v[2], 16);
    dst[x] = static_cast<BYTE>(index);
    const RGBQUAD& e = palette_[index & 255];
    const int entry[3] = {e.rgbRed, e.rgbGreen, e.rgbBlue};
    for (int k = 0; k < 3; ++k) {
      // A value of 1700 against an entry of 100 leaves 100: 43 goes right, 18 below left, 31 below
      // and 6 below right.
      const int err = v[k] - 16 * entry[k];
      carried[k] = 7 * err / 16;
      if (x > 0) next[k][x - 1] += 3 * err / 16;
      next[k][x] += 5 * err / 16;
      if (x < width - 1) next[k][x + 1] += err / 16;
    }
  }
  ++row_;
  return width;
}

}  // namespace imgops
