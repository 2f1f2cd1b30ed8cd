/*
 * Converts a palette or 24-bit image to one bit a pixel, where a set bit is a dark pixel. The
 * source is read twice: the first pass builds histograms and learns whether more than two values
 * occur, the second writes the bits. One or two values are split directly, an image no larger than
 * its margins gets a single threshold, and other images get a threshold per block, smoothed and
 * interpolated between block centres. The passes share the row pointer, the histogram and the
 * grids, so their order in Convert matters.
 */
#include "imageops/image/ConvAuto.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "image/Dib.h"
#include "imageops/image/AccessScope.h"
#include "platform/core/LineBits.h"

namespace imgops {

namespace {

// The weights add up to 16, so white stays 255 (4080 >> 4) and pure red becomes 79 (1275 >> 4).
BYTE GreyOf(BYTE blue, BYTE green, BYTE red) { return BYTE((2 * blue + 9 * green + 5 * red) >> 4); }

float IntPow(float base, int power) {
  float result = 1.0f;
  for (int i = 0; i < power; ++i) result *= base;
  return result;
}

// Thrown by ReadBand inside either pass and caught in Convert, so the methods between them carry
// no status.
struct ReadFailure {};

}  // namespace

CConvAuto::~CConvAuto() = default;

// ---- value model of the 8-bit image: palette indices, compared by the grey of their entry ----

void CConvAuto::SetRowPointer(int row, int stride, int x) { current_ = sourceBand_.get() + int64_t(row) * stride + x; }

BYTE CConvAuto::NextGrey() { return greyOfIndex_[*current_++]; }

int CConvAuto::NextValue() { return *current_++; }

// Follows the darkest and lightest value, with -1 for one not yet seen, and sets multiLevel at the
// third distinct value. If greys 200, 50, 120 arrive, 200 is first taken as dark, 50 moves it to
// light and becomes dark itself, and 120 sets multiLevel without moving either end. The histogram
// is counted before the early returns, so it holds every pixel.
void CConvAuto::TrackValue(int v) {
  const int grey = GreyOfValue(v);
  ++histogram[grey];
  if (!multiLevel) {
    if (darkValue == -1) {
      darkValue = v;
      return;
    }
    if (lightValue == -1) {
      if (v == darkValue) return;
      if (grey > GreyOfValue(darkValue)) {
        lightValue = v;
      } else {
        lightValue = darkValue;
        darkValue = v;
      }
      return;
    }
    if (v == darkValue || v == lightValue) return;
    multiLevel = TRUE;
  }
  if (grey < GreyOfValue(darkValue))
    darkValue = v;
  else if (grey > GreyOfValue(lightValue))
    lightValue = v;
}

void CConvAuto::AccumulateBlock(int width, int rows, int stride, int x) {
  // The band holds its rows bottom-up: the block's top row is its last buffer row.
  for (int j = 0; j < rows; ++j) {
    SetRowPointer(rows - 1 - j, stride, x);
    for (int k = 0; k < width; ++k) TrackValue(NextValue());
  }
}

void CConvAuto::FillThresholds() {
  const BYTE t = BYTE((GreyOfValue(lightValue) + GreyOfValue(darkValue)) / 2);
  std::fill_n(thresholdGrid_.get(), int64_t(gridRows + 1) * gridStride, t);
}

BOOL CConvAuto::IsDarkValue(int v) {
  // An image of one value has no light partner to compare with, so mid-grey decides whether it is
  // dark.
  const int limit = lightValue == -1 ? 128 : GreyOfValue(lightValue);
  return GreyOfValue(v) < limit ? TRUE : FALSE;
}

BOOL CConvAuto::PrepareGreyTable(img::CDib* source) {
  try {
    // Every entry, so that any pixel value reads inside the table.
    palette_ = std::make_unique<RGBQUAD[]>(256);
    greyOfIndex_ = std::make_unique<BYTE[]>(256);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  source->GetPalette(palette_.get());
  for (int i = 0; i < 256; ++i)
    greyOfIndex_[i] = GreyOf(palette_[i].rgbBlue, palette_[i].rgbGreen, palette_[i].rgbRed);
  return TRUE;
}

// ---- 24-bit value model: the greys themselves ----

void CConvAuto24Bpp::SetRowPointer(int row, int stride, int x) {
  current_ = sourceBand_.get() + int64_t(row) * stride + 3 * int64_t(x);
}

BYTE CConvAuto24Bpp::NextGrey() {
  const BYTE grey = GreyOf(current_[0], current_[1], current_[2]);
  current_ += 3;
  return grey;
}

BOOL CConvAuto24Bpp::PrepareGreyTable(img::CDib*) { return TRUE; }

// ---- the grid ----

void CConvAuto::Layout(int width, int height) {
  width_ = width;
  height_ = height;
  // gridColumns and gridRows are the index of the last cell, not a count, so the grids need one
  // more each way. Cell 0 and the last cell are margins. With 100 pixels between the margins and
  // blocks of 32, 99 / 32 + 2 = 5: blocks 1 to 4, margin 5. The -1 keeps 96 pixels at three blocks
  // instead of adding an empty fourth.
  gridColumns = (width - bothMargins - 1) / blockSize + 2;
  gridRows = (height - bothMargins - 1) / blockSize + 2;
  gridStride = gridColumns + 1;
}

int CConvAuto::CellWidth(int c) const {
  if (c == 0 || c == gridColumns) return edgeMargin;
  if (c == gridColumns - 1) {
    // The last block takes what is left, 4 pixels for 100 in blocks of 32; a remainder of 0 means
    // a full block, not an empty one.
    const int rest = (width_ - bothMargins) % blockSize;
    return rest ? rest : blockSize;
  }
  return blockSize;
}

int CConvAuto::CellHeight(int r) const {
  if (r == 0 || r == gridRows) return edgeMargin;
  if (r == gridRows - 1) {
    const int rest = (height_ - bothMargins) % blockSize;
    return rest ? rest : blockSize;
  }
  return blockSize;
}

void CConvAuto::ReadBand(img::CDib* source, int rows) {
  if (source->ReadLines(sourceBand_.get(), rows) != rows) throw ReadFailure();
}

void CConvAuto::CollectBlockStatistics(img::CDib* source, plat::CProgressBar* progress) {
  multiLevel = FALSE;
  std::fill_n(thresholdGrid_.get(), int64_t(gridRows + 1) * gridStride, BYTE(0));
  const unsigned step = (unsigned(height_) / 3) / unsigned(gridRows);
  for (int r = 1; r < gridRows; ++r) {
    // The top margin is read only to move the stream past it, and the block rows then overwrite
    // it. The bottom margin is not read in this pass, since Convert restarts the stream for the
    // next one.
    if (r == 1) ReadBand(source, edgeMargin);
    const int g = CellHeight(r);
    ReadBand(source, g);
    for (int c = 1; c < gridColumns; ++c) {
      std::fill(std::begin(histogram), std::end(histogram), 0u);
      AccumulateBlock(CellWidth(c), g, sourceStride_, (c - 1) * blockSize + edgeMargin);
      ChooseBlockThreshold(r, c);
    }
    if (progress) progress->OffsetPos(int(step));
  }
}

// Tries each occupied grey as the split between dark and light and keeps the one whose two sides
// have means far apart and little spread. A stored 0 means no threshold, which is what a block of
// a single grey gets. The histogram is scaled in place, so the caller has to refill it for the
// next block.
void CConvAuto::ChooseBlockThreshold(int r, int c) {
  uint32_t total = 0;
  for (uint32_t count : histogram) total += count;
  // Fewer than 65536 pixels keep s2 within 32 bits: 65535 pixels of grey 255 sum to 4261413375. A
  // count of 262144 needs a shift of 3, which drops greys held by fewer than 8 pixels.
  int shift = 0;
  while (total >= 65536) total >>= 1, ++shift;
  uint32_t n = 0, s1 = 0, s2 = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    histogram[i] >>= shift;
    n += histogram[i];
    s1 += i * histogram[i];
    s2 += i * i * histogram[i];
  }
  float variance = 0.0f;
  if (n) {
    const float mean = float(s1) / float(n);
    variance = (float(s2) - float(s1) * mean) / float(n);
  }
  varianceGrid_[Cell(r, c)] = variance;
  // Shifts the threshold by up to a multiple of the block's deviation. An autoLevel of 50 gives 0;
  // 25 with a variance of 400 gives 2 * 20 * 25 / 50 = 20. A positive offset makes more pixels
  // dark. Rounding can leave the variance just below 0, hence the max.
  const int offset = int(2.0f * std::sqrt(std::max(variance, 0.0f)) * float(50 - autoLevel) / 50.0f);

  float best = 0.0f;
  int t = 0;
  bool midpoint = false;
  uint32_t nLo = 0, s1Lo = 0, s2Lo = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    if (histogram[i] < 1) continue;
    nLo += histogram[i];
    s1Lo += i * histogram[i];
    s2Lo += i * i * histogram[i];
    const uint32_t nHi = n - nLo, s1Hi = s1 - s1Lo, s2Hi = s2 - s2Lo;
    if (nLo == 0 || nHi == 0) continue;
    const float mLo = float(s1Lo) / float(nLo), mHi = float(s1Hi) / float(nHi);
    // Met when each side holds a single grey: 40 and 200 alone give the midpoint 120. Stopping
    // here also keeps the score from being computed with both spreads at 0.
    if (float(s2Lo) == float(s1Lo) * mLo && float(s2Hi) == float(s1Hi) * mHi) {
      t = int((mLo + mHi) / 2.0f);
      midpoint = true;
      break;
    }
    const float vLo = (float(s2Lo) - float(s1Lo) * mLo) / float(nLo);
    const float vHi = (float(s2Hi) - float(s1Hi) * mHi) / float(nHi);
    const float nLo2 = float(nLo) * float(nLo), nHi2 = float(nHi) * float(nHi);
    const float d = mLo - mHi;
    const float score = IntPow(d * d, meanPower) * nLo2 * nHi2 /
                        (nHi2 * IntPow(vHi, variancePower) + nLo2 * IntPow(vLo, variancePower));
    if (score > best) {
      best = score;
      t = int(i) + 1;
    }
  }
  // The lower bound of 1 keeps a shifted threshold from turning into the 0 that means none.
  if (t != 0 && !midpoint) t = std::clamp(t + offset, 1, 255);
  thresholdGrid_[Cell(r, c)] = BYTE(t);
}

// Takes the threshold from blocks whose variance is under a limit drawn from the average of all
// blocks. SmoothAndFillThresholds then gives them one from their neighbours.
void CConvAuto::SuppressFlatBlocks() {
  double sum = 0.0;
  int64_t cells = 0;
  for (int r = 1; r < gridRows; ++r)
    for (int c = 1; c < gridColumns; ++c) sum += varianceGrid_[Cell(r, c)], ++cells;
  if (cells == 0) return;
  const float limit = std::sqrt(float(flatFactor) * float(sum / double(cells)));
  for (int r = 1; r < gridRows; ++r)
    for (int c = 1; c < gridColumns; ++c)
      if (varianceGrid_[Cell(r, c)] < limit) thresholdGrid_[Cell(r, c)] = 0;
}

void CConvAuto::SmoothAndFillThresholds() {
  const int64_t cells = int64_t(gridRows + 1) * gridStride;
  BYTE* t = thresholdGrid_.get();
  int* sum = sumGrid_.get();
  const int reach = smoothRadius - 1;
  const int r2 = smoothRadius * smoothRadius;
  bool any = false;
  for (int r = 0; r <= gridRows; ++r)
    for (int c = 0; c <= gridColumns; ++c) {
      sum[Cell(r, c)] = 0;
      if (!t[Cell(r, c)]) continue;
      any = true;
      int64_t weighted = 0, weights = 0;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          const int rr = r + dy, cc = c + dx;
          if (rr < 0 || cc < 0 || rr > gridRows || cc > gridColumns || !t[Cell(rr, cc)]) continue;
          // The weight falls with the squared distance: with smoothRadius 3 the cell itself counts
          // 9, a side neighbour 7, a diagonal one 5, and a cell two steps straight away 1.
          const int w = std::max(0, r2 - 2 * (dx * dx + dy * dy));
          weighted += int64_t(w) * t[Cell(rr, cc)];
          weights += w;
        }
      sum[Cell(r, c)] = weights ? int(weighted / weights) : t[Cell(r, c)];
    }
  // With no threshold anywhere the filling loop below would have nothing to spread and would never
  // end, so the whole grid takes the midpoint of the two extremes.
  if (!any) {
    FillThresholds();
    return;
  }
  // Copied back only after the full pass, so that no average reads a cell already smoothed.
  for (int64_t i = 0; i < cells; ++i) t[i] = BYTE(sum[i]);
  for (bool zeroSeen = true; zeroSeen;) {
    zeroSeen = false;
    // Each round fills the empty cells that touch a filled one, margins included, so thresholds
    // spread one cell at a time until a round meets no zero. Side neighbours count double: 100
    // beside and 130 diagonally give (200 + 130) / 3 = 110.
    for (int r = 0; r <= gridRows; ++r)
      for (int c = 0; c <= gridColumns; ++c) {
        const int64_t at = Cell(r, c);
        sum[at] = t[at];
        if (t[at]) continue;
        zeroSeen = true;
        int weighted = 0, weights = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int rr = r + dy, cc = c + dx;
            if ((!dx && !dy) || rr < 0 || cc < 0 || rr > gridRows || cc > gridColumns || !t[Cell(rr, cc)]) continue;
            const int w = dx && dy ? 1 : 2;
            weighted += w * t[Cell(rr, cc)];
            weights += w;
          }
        sum[at] = weights ? weighted / weights : 0;
      }
    for (int64_t i = 0; i < cells; ++i) t[i] = BYTE(sum[i]);
  }
}

void CConvAuto::ApplyThresholds(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress) {
  const float hM = float(edgeMargin / 2), hB = float(blockSize / 2);
  const int edge = edgeMargin / 2;
  const float pw = float((width_ - bothMargins) % blockSize) / 2.0f;
  const float ph = float((height_ - bothMargins) % blockSize) / 2.0f;
  const unsigned step = (2u * unsigned(height_) / 3u) / unsigned(gridRows);
  auto T = [&](int r, int c) {
    return float(thresholdGrid_[Cell(std::clamp(r, 0, gridRows), std::clamp(c, 0, gridColumns))]);
  };
  // Pair and fraction along one axis for offset k into cell c of size u and n cells past 0.
  struct Pair {
    int first, second;
    float fraction;
  };
  // A threshold belongs to the centre of its cell. An offset in the first half lies between the
  // previous centre and its own, one in the second half between its own and the next. With blocks
  // of 32, well inside the grid, offset 8 in cell 2 gives (8 + 16) / 32 = 0.75 of the way from
  // cell 1 to 2, and offset 24 gives 8 / 32 = 0.25 from 2 to 3. The special cases allow for the
  // narrower margins and the cut-off last block.
  auto pairOf = [&](int k, int c, int u, int last, float rest) {
    const float hu = float(u) / 2.0f;
    const int ku = int(hu);
    if (k < ku) {
      const float l = c == 1 ? hM : hB;
      return Pair{c - 1, c, (float(k) + l) / (l + hu)};
    }
    float d = float(u);
    if (c == 0)
      d = hB + hM;
    else if (c == last - 1)
      d = hu + hM;
    else if (c == last - 2 && rest != 0.0f)
      d = hu + rest;
    return Pair{c, c + 1, float(k - ku) / d};
  };

  for (int r = 0; r <= gridRows; ++r) {
    const int g = CellHeight(r);
    ReadBand(source, g);
    std::memset(outputBand_.get(), 0, size_t(outputStride_) * size_t(g));
    for (int j = 0; j < g; ++j) {
      // The output band is bottom-up like the source band, so row j from the top is written to
      // buffer row g - 1 - j.
      BYTE* out = outputBand_.get() + int64_t(g - 1 - j) * outputStride_;
      const bool rowEdge = (r == 0 && j < edge) || (r == gridRows && j >= edge);
      const Pair vertical = rowEdge ? Pair{r, r, 0.0f} : pairOf(j, r, g, gridRows, ph);
      SetRowPointer(g - 1 - j, sourceStride_, 0);
      int64_t x = 0;
      for (int c = 0; c <= gridColumns; ++c) {
        const int u = CellWidth(c);
        for (int k = 0; k < u; ++k, ++x) {
          int threshold;
          // In the outer half of a margin there is no centre further out, so the cell's own
          // threshold applies unblended.
          if (rowEdge || (c == 0 && k < edge) || (c == gridColumns && k >= edge)) {
            threshold = int(T(r, c));
          } else {
            const Pair h = pairOf(k, c, u, gridColumns, pw);
            const float top =
                T(vertical.first, h.first) + h.fraction * (T(vertical.first, h.second) - T(vertical.first, h.first));
            const float bottom = T(vertical.second, h.first) +
                                 h.fraction * (T(vertical.second, h.second) - T(vertical.second, h.first));
            threshold = int(top + vertical.fraction * (bottom - top));
          }
          // NextGrey moves the shared pointer, so it must run exactly once a pixel, whichever way
          // the threshold was found.
          if (NextGrey() <= threshold) plat::SetBit(out, x);
        }
      }
    }
    destination->WriteLines(outputBand_.get(), g);
    if (progress) progress->OffsetPos(int(step));
  }
  // The steps are rounded down, so this brings the bar up to the full height.
  if (progress) progress->OffsetPos(height_ - progress->GetPos());
}

void CConvAuto::SplitTwoLevels(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress) {
  // With a single value, a dark one sets every bit, while a light one sets none because no pixel
  // differs from it.
  const BOOL dark = IsDarkValue(darkValue);
  // Works out at 6 for every ten rows, close to the two thirds of the height that this pass stands
  // for.
  const int step = int((20u * unsigned(height_) / 3u) / unsigned(height_));
  for (int y = 0; y < height_; ++y) {
    ReadBand(source, 1);
    std::memset(outputBand_.get(), 0, size_t(outputStride_));
    SetRowPointer(0, sourceStride_, 0);
    BYTE* out = outputBand_.get();
    for (int64_t x = 0; x < width_; ++x) {
      const int v = NextValue();
      if (dark ? v == darkValue : v != darkValue) plat::SetBit(out, x);
    }
    destination->WriteLines(out, 1);
    if (progress && y % 10 == 0) progress->OffsetPos(step);
  }
}

void CConvAuto::CollectWholeImage(img::CDib* source) {
  multiLevel = FALSE;
  std::fill(std::begin(histogram), std::end(histogram), 0u);
  for (int y = 0; y < height_; ++y) {
    ReadBand(source, 1);
    AccumulateBlock(width_, 1, sourceStride_, 0);
  }
}

void CConvAuto::ApplyOneThreshold(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress) {
  // Uses cell 0 for the whole image and relies on the histogram left by CollectWholeImage.
  ChooseBlockThreshold(0, 0);
  int threshold = thresholdGrid_[0];
  // No usable split was found, so the midpoint of the extremes is used.
  if (!threshold) threshold = (GreyOfValue(lightValue) + GreyOfValue(darkValue)) / 2;
  for (int y = 0; y < height_; ++y) {
    ReadBand(source, 1);
    std::memset(outputBand_.get(), 0, size_t(outputStride_));
    SetRowPointer(0, sourceStride_, 0);
    BYTE* out = outputBand_.get();
    for (int64_t x = 0; x < width_; ++x)
      if (NextGrey() <= threshold) plat::SetBit(out, x);
    destination->WriteLines(out, 1);
  }
  if (progress) progress->OffsetPos(height_ - progress->GetPos());
}

BOOL CConvAuto::Convert(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress) {
  if (!source || !destination || source->GetWidth() <= 0 || source->GetHeight() <= 0) return FALSE;
  // Rounds up to a multiple of 8 and at least 8: 20 becomes 24.
  blockSize = std::max(8, (blockSize + 7) / 8 * 8);
  // The whole width is laid out, however wide the page.
  const bool small = source->GetWidth() <= bothMargins || source->GetHeight() <= bothMargins;
  // A small image has no room for blocks between its margins, so the grid is laid out for one
  // pixel. Layout also stores the size, which is why the real one is set again afterwards.
  Layout(small ? 1 : source->GetWidth(), small ? 1 : source->GetHeight());
  width_ = source->GetWidth();
  height_ = source->GetHeight();
  sourceStride_ = source->GetLineStride();
  // One bit a pixel, padded to four bytes: a width of 100 takes 16 bytes.
  outputStride_ = int((int64_t(width_) + 31) / 32 * 4);
  // The bands must hold the tallest cell, be it a block or a margin.
  bandRows_ = std::max({blockSize, edgeMargin, 1});
  try {
    outputBand_ = std::make_unique<BYTE[]>(size_t(outputStride_) * size_t(bandRows_));
    sourceBand_ = std::make_unique<BYTE[]>(size_t(sourceStride_) * size_t(bandRows_));
    if (!PrepareGreyTable(source)) return FALSE;
    const int64_t cells = int64_t(gridRows + 1) * gridStride;
    thresholdGrid_ = std::make_unique<BYTE[]>(size_t(cells));
    sumGrid_ = std::make_unique<int[]>(size_t(cells));
    varianceGrid_ = std::make_unique<float[]>(size_t(cells));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  AccessScope access(source);
  if (!access.Begin()) {
    varianceGrid_.reset();
    return FALSE;
  }
  BOOL result = TRUE;
  try {
    if (small)
      CollectWholeImage(source);
    else
      CollectBlockStatistics(source, progress);
    // The first pass has used up the rows, so the read starts again from the top.
    if (!access.Begin()) throw ReadFailure();
    if (small && multiLevel) {
      ApplyOneThreshold(source, destination, progress);
    } else {
      if (multiLevel) {
        SuppressFlatBlocks();
        SmoothAndFillThresholds();
        ApplyThresholds(source, destination, progress);
      } else {
        SplitTwoLevels(source, destination, progress);
      }
    }
  } catch (const std::bad_alloc&) {
    result = FALSE;
  } catch (const ReadFailure&) {
    result = FALSE;
  }
  varianceGrid_.reset();
  return result;
}

}  // namespace imgops
