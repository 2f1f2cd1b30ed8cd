#pragma once
// Base of the sliding-window filters: the window of the last n rows, clipped at the top and bottom
// of the image, with running column sums of its grey values, and the grey <-> palette tables.

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/Types.h"

namespace imgops {

class CSmooth {
 public:
  CSmooth() = default;
  CSmooth(const CSmooth&) = delete;
  CSmooth& operator=(const CSmooth&) = delete;

  virtual BOOL Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
                    int windowSize);
  // Pushes count rows (stride apart) and writes the finished rows back from rows on; returns
  // their number. Once every row is in, further calls (content ignored) give the last rows.
  virtual int ProcessLines(BYTE* rows, int count) = 0;
  virtual ~CSmooth() = default;

  int GetRowsIn() const { return rowsIn_; }
  int GetRowsOut() const { return rowsOut_; }

 protected:
  // Set-up of the 8-bit filters: CSmooth::Init, the window and both tables.
  BOOL InitGreyWindow(bool identityPalette, int width, int height, int stride,
                      const RGBQUAD* palette, int paletteEntries, int windowSize);
  void PushRow(const BYTE* row);
  bool OutputReady() const { return rowsIn_ > radius_ && rowsOut_ < height_; }
  int ValidRows() const;
  const BYTE* CentreRow() const { return WindowRow(radius_); }
  const BYTE* WindowRow(int position) const;
  int GreyOf(BYTE value) const { return greyOfIndex_[value]; }
  BYTE IndexOf(int grey) const { return static_cast<BYTE>(indexOfGrey_[grey]); }

  // Calls pixel(x, sum, count) for every column of the output row, with the window sum of greys.
  template <class Pixel>
  void ForEachWindowSum(Pixel pixel) const;

  // The window mean, sum / count rounded down, by a multiply and a shift: a division per pixel
  // and plane was most of the filters' time. The count changes only at the image's edges.
  class WindowMean {
   public:
    int64_t operator()(int64_t sum, int64_t count) {
      if (count != count_) Prepare(count);
      return sum < kExactBelow ? (sum * multiplier_) >> shift_ : sum / count;
    }

   private:
    // Exact for every sum below 2^24 (255 times 65,793 pixels): the multiplier's excess over
    // 2^shift / count stays below 2^(shift - 24).
    static constexpr int64_t kExactBelow = int64_t(1) << 24;
    void Prepare(int64_t count) {
      count_ = count;
      int bits = 0;
      while ((int64_t(1) << bits) < count) ++bits;
      shift_ = 24 + bits;
      multiplier_ = ((int64_t(1) << shift_) + count - 1) / count;
    }
    int64_t count_ = 0, multiplier_ = 0;
    int shift_ = 0;
  };

  // The 24-bit filters: one 8-bit filter per plane, rows split and merged blue, green, red.
  int ProcessPlanes(BYTE* rows, int count, CSmooth* const planeFilters[3], BYTE* const planes[3]);
  // Makes the plane rows and the three plane filters, each set up by setUp(filter, planeRowSize).
  template <class Filter, class SetUp>
  BOOL InitPlanes(std::vector<BYTE> (&planeRows)[3], std::unique_ptr<Filter> (&planeFilters)[3],
                  SetUp setUp);

  int height_ = 0;
  int width_ = 0;
  int stride_ = 0;
  int windowSize_ = 0;
  int radius_ = 0;
  int rowsIn_ = 0;
  int rowsOut_ = 0;
  std::vector<std::vector<BYTE>> window_;
  int newest_ = 0;
  std::vector<int64_t> columnSums_;
  std::vector<int> indexOfGrey_;
  std::vector<int> greyOfIndex_;
  int paletteEntries_ = 0;
  // The pixel values are the grey levels (the planes of the 24-bit filters).
  bool identityGrey_ = false;
};

template <class Pixel>
void CSmooth::ForEachWindowSum(Pixel pixel) const {
  const int64_t rows = ValidRows();
  const int r = radius_;
  // Locals: the pixel's byte stores could alias the members, which would be read again each time.
  const int width = width_;
  const int64_t* sums = columnSums_.data();
  int64_t sum = 0;
  int hi = -1;
  for (int x = 0; x <= r && x < width; ++x) sum += sums[x], hi = x;
  for (int x = 0; x < width; ++x) {
    const int lo = x > r ? x - r : 0;
    pixel(x, sum, (hi - lo + 1) * rows);
    if (hi + 1 < width) sum += sums[++hi];
    if (x - r >= 0) sum -= sums[x - r];
  }
}

template <class Filter, class SetUp>
BOOL CSmooth::InitPlanes(std::vector<BYTE> (&planeRows)[3],
                         std::unique_ptr<Filter> (&planeFilters)[3], SetUp setUp) {
  const int planeSize = static_cast<int>((static_cast<int64_t>(width_) + 3) / 4 * 4);
  bool ok = stride_ / 3 >= width_;
  try {
    for (int c = 0; c < 3 && ok; ++c) {
      planeRows[c].assign(static_cast<size_t>(planeSize), 0);
      planeFilters[c] = std::make_unique<Filter>(1);
      ok = setUp(*planeFilters[c], planeSize) != 0;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) return 1;
  for (int c = 0; c < 3; ++c) planeRows[c].clear(), planeFilters[c].reset();
  return 0;
}

}  // namespace imgops
