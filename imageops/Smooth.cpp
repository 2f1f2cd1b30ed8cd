/*
 * Keeps a ring of the latest rows and, for each column, the sum of their greys, from which derived
 * filters form window means. InitGreyWindow builds the ring and the tables between palette indices
 * and greys. PushRow then moves the window down a row by adding the new row and subtracting the
 * oldest. ProcessPlanes takes another path, handing the channels of 24-bit rows to three separate
 * filters.
 */
#include "imageops/Smooth.h"

#include <algorithm>
#include <new>

namespace imgops {

BOOL CSmooth::Init(int width, int height, int stride, const RGBQUAD*, int, int windowSize) {
  if (width <= 0 || height <= 0 || stride <= 0) return 0;
  if (windowSize < 3 || windowSize % 2 == 0) return 0;
  window_.clear();
  columnSums_.clear();
  indexOfGrey_.clear();
  greyOfIndex_.clear();
  width_ = width;
  height_ = height;
  stride_ = stride;
  windowSize_ = windowSize;
  radius_ = windowSize / 2;
  rowsIn_ = 0;
  rowsOut_ = 0;
  // The first push advances this to slot 0.
  newest_ = windowSize - 1;
  return 1;
}

BOOL CSmooth::InitGreyWindow(bool identityPalette, int width, int height, int stride,
                             const RGBQUAD* palette, int paletteEntries, int windowSize) {
  if (identityPalette) {
    paletteEntries = 256;
  } else if (palette == nullptr || paletteEntries <= 0 || paletteEntries > 256) {
    return 0;
  }
  // A row narrower than its pixels would be read past its end.
  if (stride < width) return 0;
  if (!CSmooth::Init(width, height, stride, palette, paletteEntries, windowSize)) return 0;
  paletteEntries_ = paletteEntries;
  try {
    window_.assign(static_cast<size_t>(windowSize), std::vector<BYTE>(static_cast<size_t>(width)));
    columnSums_.assign(static_cast<size_t>(width), 0);
    indexOfGrey_.assign(256, -1);
    // Pixel values index this table, so values past the palette need an entry too: they read as
    // white.
    greyOfIndex_.assign(256, 255);
  } catch (const std::bad_alloc&) {
    // An empty window_ is what makes the filters' ProcessLines return 0 after a failed set-up.
    window_.clear();
    columnSums_.clear();
    indexOfGrey_.clear();
    greyOfIndex_.clear();
    return 0;
  }
  for (int i = 0; i < paletteEntries; ++i) {
    greyOfIndex_[i] = identityPalette ? i
                                      : (2 * palette[i].rgbBlue + 9 * palette[i].rgbGreen +
                                         5 * palette[i].rgbRed) >> 4;
  }
  identityGrey_ = identityPalette;
  // When several entries share a grey, the highest index wins.
  for (int i = 0; i < paletteEntries; ++i) indexOfGrey_[greyOfIndex_[i]] = i;
  // At least one entry exists, so the search ends inside the table. Unused greys then take the
  // next lower used one: with palette greys 10 and 200, 0..199 lead to the entry of 10 and
  // 200..255 to that of 200.
  int g0 = 0;
  while (indexOfGrey_[g0] == -1) ++g0;
  for (int g = 0; g < g0; ++g) indexOfGrey_[g] = indexOfGrey_[g0];
  for (int g = g0 + 1; g < 256; ++g) {
    if (indexOfGrey_[g] == -1) indexOfGrey_[g] = indexOfGrey_[g - 1];
  }
  return 1;
}

// Positions f to l of the window hold image rows. With a window of 5 and a height of 100, three
// rows are valid after 3 pushes (f = 2) and again after 102 (l = 2).
int CSmooth::ValidRows() const {
  const int n = windowSize_;
  const int f = rowsIn_ < n ? n - rowsIn_ : 0;
  const int l = rowsIn_ > height_ ? n - rowsIn_ + height_ - 1 : n - 1;
  return std::max(0, l - f + 1);
}

// Position 0 is the oldest row, in the slot after newest_, and position n - 1 is the newest.
const BYTE* CSmooth::WindowRow(int position) const {
  const int n = windowSize_;
  return window_[static_cast<size_t>((newest_ + 1 + position) % n)].data();
}

// Pushes beyond height_ move the window off the bottom of the image: row is not read, and old rows
// only leave the sums.
void CSmooth::PushRow(const BYTE* row) {
  const int n = windowSize_;
  const int f = rowsIn_ < n ? n - rowsIn_ : 0;
  const int l = rowsIn_ > height_ ? n - rowsIn_ + height_ - 1 : n - 1;
  newest_ = (newest_ + 1) % n;
  std::vector<BYTE>& slot = window_[static_cast<size_t>(newest_)];
  // The slot held the oldest row, position 0: it leaves the sums when it was a valid row.
  const bool leaves = f == 0 && l >= 0, enters = rowsIn_ < height_;
  int64_t* sums = columnSums_.data();
  const BYTE* old = slot.data();
  const int* grey = greyOfIndex_.data();
  const int w = width_;
  // One pass over the columns, and without the table for grey levels, so that it vectorises.
  if (identityGrey_) {
    if (leaves && enters) {
      for (int x = 0; x < w; ++x) sums[x] += int(row[x]) - int(old[x]);
    } else if (leaves) {
      for (int x = 0; x < w; ++x) sums[x] -= old[x];
    } else if (enters) {
      for (int x = 0; x < w; ++x) sums[x] += row[x];
    }
  } else {
    if (leaves && enters) {
      for (int x = 0; x < w; ++x) sums[x] += grey[row[x]] - grey[old[x]];
    } else if (leaves) {
      for (int x = 0; x < w; ++x) sums[x] -= grey[old[x]];
    } else if (enters) {
      for (int x = 0; x < w; ++x) sums[x] += grey[row[x]];
    }
  }
  // The copy waits until the sums have given up the slot's old row. Past the image's end the slot
  // keeps stale pixels, which ValidRows does not count.
  if (enters) std::copy(row, row + width_, slot.begin());
  ++rowsIn_;
}

int CSmooth::ProcessPlanes(BYTE* rows, int count, CSmooth* const planeFilters[3],
                           BYTE* const planes[3]) {
  if (rows == nullptr || count <= 0) return 0;
  int produced = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* in = rows + static_cast<int64_t>(i) * stride_;
    for (int x = 0; x < width_; ++x) {
      planes[0][x] = in[3 * x];
      planes[1][x] = in[3 * x + 1];
      planes[2][x] = in[3 * x + 2];
    }
    ++rowsIn_;
    int made = 0;
    // Each filter works in place on its plane. made keeps only the third filter's answer, so all
    // three must be set up alike and advance together.
    for (int c = 0; c < 3; ++c) made = planeFilters[c]->ProcessLines(planes[c], 1);
    if (made == 0) continue;
    BYTE* out = rows + static_cast<int64_t>(produced) * stride_;
    for (int x = 0; x < width_; ++x) {
      out[3 * x] = planes[0][x];
      out[3 * x + 1] = planes[1][x];
      out[3 * x + 2] = planes[2][x];
    }
    ++produced;
    ++rowsOut_;
  }
  return produced;
}

}  // namespace imgops
