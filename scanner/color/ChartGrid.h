#pragma once
// The chart measurements extended by a border: 8 x 8 x 8 points, positions 1-6 on each axis hold
// the 6 x 6 x 6 patches, positions 0 and 7 the ends of the scale, so that the table building
// covers the whole range of values.

#include <algorithm>
#include <array>
#include <cstdint>

namespace nk {

constexpr int kChartGridSize = 8;

using ChartPoint = std::array<int64_t, 3>;
using ChartGrid = std::array<std::array<std::array<ChartPoint, kChartGridSize>, kChartGridSize>, kChartGridSize>;

// A border point takes, per component k, 0 where its position on axis k is 0, `top` where it is 7,
// and otherwise the component of the patch at the positions clamped to 1-6.
inline void FillChartBorder(ChartGrid& grid, int64_t top) {
  constexpr int kLast = kChartGridSize - 1;
  for (int p0 = 0; p0 < kChartGridSize; ++p0)
    for (int p1 = 0; p1 < kChartGridSize; ++p1)
      for (int p2 = 0; p2 < kChartGridSize; ++p2) {
        const int p[3] = {p0, p1, p2};
        if (std::none_of(p, p + 3, [](int v) { return v == 0 || v == kLast; })) continue;
        const ChartPoint inner = grid[std::clamp(p0, 1, 6)][std::clamp(p1, 1, 6)][std::clamp(p2, 1, 6)];
        for (int k = 0; k < 3; ++k) grid[p0][p1][p2][k] = p[k] == 0 ? 0 : p[k] == kLast ? top : inner[k];
      }
}

}  // namespace nk
