/*
 * Straightens a four-cornered area of an image: the quadrilateral given by corners is stretched
 * onto targetRect, and each result row is sampled along a slanted line through the source. SetUp
 * must succeed first; it finds the source positions of the result's own four corners and sizes a
 * ring of source lines. Run for a whole image, or ProcessLines for strips, then feeds lines from
 * top to bottom through TakeLine and calls SampleRow, which sets left_ and right_ for the sampler
 * of each pixel depth.
 */
#include "imageops/image/4PCorrect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "image/Dib.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/image/AccessScope.h"

namespace imgops {

namespace {

constexpr int64_t kOne = 65536;

C4PCorrect::Point2 Lerp(const C4PCorrect::Point2& a, const C4PCorrect::Point2& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

C4PCorrect::~C4PCorrect() = default;

int C4PCorrect::RowBytes(int width) { return (width + 31) / 32 * 4; }

void C4PCorrect::FillRow(BYTE* row, int bytes) { std::memset(row, fillValue & 0xFF, size_t(bytes)); }

int C4PCorrect::SetUp(int height, int width) {
  if (height <= 0 || width <= 0) return 0;
  width_ = width;
  height_ = height;
  // The corner nearest the origin, and the one nearest the bottom-left; they must be neighbours.
  int tl = 0, bl = 0;
  for (int i = 1; i < 4; ++i) {
    if (int64_t(corners[i].x) + corners[i].y < int64_t(corners[tl].x) + corners[tl].y) tl = i;
    if (int64_t(corners[i].x) - corners[i].y < int64_t(corners[bl].x) - corners[bl].y) bl = i;
  }
  // The corners may run in either direction. For (0,0), (80,0), (80,100), (0,100) the smallest x +
  // y gives tl = 0 and the smallest x - y gives bl = 3; a gap of 3 means stepping backwards, so br
  // = 2 and tr = 1.
  const int gap = (bl - tl + 4) % 4;
  if (gap != 1 && gap != 3) return 0;
  const int direction = gap == 1 ? 1 : 3;
  const int br = (bl + direction) % 4;
  const int tr = (br + direction) % 4;
  auto point = [&](int i) { return Point2{double(corners[i].x), double(corners[i].y)}; };
  const Point2 TL = point(tl), BL = point(bl), BR = point(br), TR = point(tr);
  if (BR.y < TR.y) return 0;

  const double xl = std::min(targetRect.left, targetRect.right);
  const double xr = std::max(targetRect.left, targetRect.right);
  const double yt = std::min(targetRect.top, targetRect.bottom);
  const double yb = std::max(targetRect.top, targetRect.bottom);
  // A rectangle without area would divide by zero below.
  if (xr == xl || yb == yt) return 0;
  // Source position of result row r, column c. Outside targetRect the fractions leave 0..1 and
  // extend the quadrilateral: with xl = 10 and xr = 110, column 0 lies a tenth of the width beyond
  // the left side.
  auto at = [&](double r, double c) {
    const double v = (r - yt) / (yb - yt);
    const Point2 leftEnd = Lerp(TL, BL, v);
    const Point2 rightEnd = Lerp(TR, BR, v);
    return Lerp(leftEnd, rightEnd, (c - xl) / (xr - xl));
  };
  s00_ = at(0, 0);
  s0h_ = at(height, 0);
  swh_ = at(height, width);
  sw0_ = at(0, width);
  // Rows must run rightward, and both their ends must move down the source from row to row. The
  // feeding loops depend on this, since lines that have left the ring cannot be fetched again.
  if (!(sw0_.x > s00_.x && swh_.x > s0h_.x && s0h_.y > s00_.y && swh_.y > sw0_.y)) return 0;

  // The ring must hold the lines that one result row crosses. The drop changes linearly from the
  // top row to the bottom one, so the larger of the two decides. A drop of 5.4 gives 5 + 4 = 9
  // lines, with room for rounding and for the line below that interpolation reads.
  const double spread = std::max(std::fabs(s00_.y - sw0_.y), std::fabs(s0h_.y - swh_.y));
  if (!(spread < double(height))) {
    ringLines_ = height;
  } else {
    ringLines_ = int(std::min<int64_t>(int64_t(spread) + 4, height));
  }
  rowBytes_ = RowBytes(width);
  try {
    ringStore_.assign(size_t(ringLines_) * size_t(rowBytes_), 0);
    ring_.resize(size_t(ringLines_));
    for (int i = 0; i < ringLines_; ++i) ring_[size_t(i)] = ringStore_.data() + size_t(i) * size_t(rowBytes_);
    output_.assign(size_t(rowBytes_) + 4, 0);
  } catch (const std::bad_alloc&) {
    ringStore_.clear();
    ring_.clear();
    output_.clear();
    return 0;
  }
  linesRead_ = 0;
  ringFirst_ = 0;
  rowsDone_ = 0;
  return 1;
}

// Null when line y is outside the image, has left the ring or has not been read yet; the samplers
// then show the fill. ring_[0] holds line ringFirst_.
const BYTE* C4PCorrect::RingLine(int64_t y) const {
  if (y < ringFirst_ || y >= linesRead_ || y >= height_ || y - ringFirst_ >= ringLines_) return nullptr;
  return ring_[size_t(y - ringFirst_)];
}

void C4PCorrect::RowPoints(int r, Point2& left, Point2& right) const {
  // Multiplied before the division, so that whole-pixel corners give whole-pixel rows.
  auto along = [&](const Point2& a, const Point2& b) {
    return Point2{a.x + (b.x - a.x) * r / height_, a.y + (b.y - a.y) * r / height_};
  };
  left = along(s00_, s0h_);
  right = along(sw0_, swh_);
}

BYTE* C4PCorrect::AdvanceRing() {
  std::rotate(ring_.begin(), ring_.begin() + 1, ring_.end());
  ++ringFirst_;
  return ring_.back();
}

void C4PCorrect::TakeLine(const BYTE* line) {
  BYTE* row = linesRead_ < ringLines_ ? ring_[size_t(linesRead_)] : AdvanceRing();
  if (line) {
    std::memcpy(row, line, size_t(rowBytes_));
  } else {
    FillRow(row, rowBytes_);
  }
  ++linesRead_;
}

BYTE* C4PCorrect::SampleRow(BYTE* row) {
  RowPoints(rowsDone_, left_, right_);
  if (interpolate) {
    ResampleRowInterpolated(row);
  } else {
    ResampleRowNearest(row);
  }
  return OutputRow(row);
}

// ---- 1-bit: a walk per pixel ----

int C4PCorrect::ResampleRowInterpolated(BYTE* row) { return ResampleRowNearest(row); }

int C4PCorrect::ResampleRowNearest(BYTE* row) {
  BYTE* out = OutputRow(row);
  const int bytes = (width_ + 7) / 8;
  const bool ones = fillValue == 1;
  // Starting from the fill leaves pixels without a source as they are; put changes a bit only
  // where the source differs.
  std::memset(out, ones ? 0xFF : 0x00, size_t(bytes));
  const double dx = right_.x - left_.x;
  const double w = width_;
  auto put = [&](int i, int64_t column, int64_t line) {
    const BYTE* src = column >= 0 && column < width_ ? RingLine(line) : nullptr;
    if (!src) return;
    const bool set = (src[column >> 3] & (0x80 >> (column & 7))) != 0;
    if (ones && !set) out[i >> 3] &= BYTE(~(0x80 >> (i & 7)));
    if (!ones && set) out[i >> 3] |= BYTE(0x80 >> (i & 7));
  };
  if (dx < 28000) {
    // 16.16 fixed point; kept in 64 bits so that positions past 32767 pixels do not overflow.
    const int64_t base = std::max<int64_t>(0, int64_t(left_.y + 0.5));
    int64_t fy = int64_t((left_.y + 0.5 - double(base)) * kOne);
    int64_t x = int64_t((left_.x + 0.5) * kOne);
    const int64_t stepX = int64_t(dx / w * kOne);
    const int64_t stepY = int64_t((right_.y - left_.y) / w * kOne);
    for (int i = 0; i < width_; ++i, x += stepX, fy += stepY) put(i, x >> 16, base + (fy >> 16));
  } else {
    double x = left_.x + 0.5, y = left_.y + 0.5;
    const double stepX = dx / w, stepY = (right_.y - left_.y) / w;
    for (int i = 0; i < width_; ++i, x += stepX, y += stepY) put(i, int64_t(x), int64_t(y));
  }
  return 1;
}

// ---- byte depths: runs of pixels along one source line ----

void C4PCorrect::SampleRuns(BYTE* out, int channels, const BYTE* fill, double offset, bool interpolated,
                            const BYTE* colours) const {
  const int sourceStep = colours ? 1 : channels;
  auto neighbour = [&](const BYTE* line, int64_t column) -> const BYTE* {
    if (!line || column < 0 || column >= width_) return nullptr;
    const BYTE* p = line + column * sourceStep;
    return colours ? colours + 3 * size_t(*p) : p;
  };
  const Point2 L = left_, R = right_;
  int64_t x = int64_t((L.x + offset) * kOne);
  const int64_t step = int64_t((R.x - L.x) / double(width_) * kOne);
  const int64_t y0 = std::max<int64_t>(0, int64_t(L.y + offset));
  const int64_t fy = int64_t((L.y + offset - double(y0)) * kOne);
  const int64_t xEnd = int64_t((R.x + offset) * kOne);
  const int64_t yEnd = int64_t(R.y - double(y0) + offset);
  const int64_t first = y0 + (fy >> 16);
  // Never more than the row's pixels: a step truncated to 0 would otherwise never reach xEnd.
  int count = 0;
  auto put = [&](const BYTE* p) { std::memcpy(out + int64_t(count) * channels, p ? p : fill, size_t(channels)); };

  // A row that starts and ends on one source line, or drops by at most 0.9, is copied from that
  // line alone, without blending.
  if (yEnd == (fy >> 16) || std::fabs(R.y - L.y) <= 0.9) {
    const BYTE* line = RingLine(first);
    for (; x < xEnd && count < width_; x += step, ++count) put(neighbour(line, x >> 16));
  } else {
    const int d = yEnd > (fy >> 16) ? 1 : -1;
    const double dy = R.y - L.y;
    const int64_t s = int64_t(std::fabs(double(xEnd - x) / dy));
    const int64_t g = int64_t(std::fabs(double(xEnd - x) / dy * double(fy & 0xFFFF) / double(kOne)));
    const int64_t start = d > 0 ? x - g : x - (s - g);
    const int64_t runLength = std::max<int64_t>(s, 1);
    const int64_t wholePixels = s >> 16;
    for (; x < xEnd && count < width_; x += step, ++count) {
      const int64_t k = (x - start) / runLength;
      const int64_t runStart = start + k * runLength;
      const int64_t lineNo = first + k * d;
      const BYTE* P = RingLine(lineNo);
      const int64_t c = x >> 16;
      if (!interpolated) {
        put(neighbour(P, c));
        continue;
      }
      const BYTE* Q = RingLine(lineNo + 1);
      // Position within the run as a 16.16 fraction. wholePixels is rounded down, so a run of 25.9
      // pixels divided by 25 can pass 1 and is capped below.
      int64_t wy = wholePixels ? (x - runStart) / wholePixels : kOne;
      if (wy > kOne) wy = kOne;
      // P is the upper line, Q the one below it. Moving down, P loses weight along the run; moving
      // up, it gains.
      const int64_t a = d > 0 ? kOne - wy : wy;
      const int64_t b = kOne - a;
      const int64_t fx = x & 0xFFFF;
      const BYTE* n[4] = {neighbour(P, c), neighbour(P, c + 1), neighbour(Q, c), neighbour(Q, c + 1)};
      const int64_t weight[4] = {(a * (kOne - fx)) >> 16, (a * fx) >> 16, (b * (kOne - fx)) >> 16,
                                 (b * fx) >> 16};
      BYTE* pixel = out + int64_t(count) * channels;
      for (int ch = 0; ch < channels; ++ch) {
        int64_t v[4];
        for (int j = 0; j < 4; ++j) v[j] = n[j] ? n[j][ch] : fill[ch];
        // The weights are each rounded down and can total less than 65536, which would darken flat
        // areas: 255 * 65533 >> 16 is 254.
        if (v[0] == v[1] && v[1] == v[2] && v[2] == v[3]) {
          pixel[ch] = BYTE(v[0]);
          continue;
        }
        const int64_t sum = v[0] * weight[0] + v[1] * weight[1] + v[2] * weight[2] + v[3] * weight[3];
        pixel[ch] = BYTE(std::clamp<int64_t>(sum >> 16, 0, 255));
      }
    }
  }
  // Truncated ends can leave the last pixels unreached: they take the fill, not stale bytes.
  for (; count < width_; ++count) put(nullptr);
}

int C4PCorrect8Bpp::RowBytes(int width) { return (width + 3) / 4 * 4; }

int C4PCorrect8Bpp::ResampleRowNearest(BYTE* row) {
  const BYTE fill = BYTE(fillValue);
  SampleRuns(OutputRow(row), 1, &fill, 0.5, false, nullptr);
  return 1;
}

int C4PCorrect8Bpp::ResampleRowInterpolated(BYTE* row) {
  const BYTE fill = BYTE(fillValue);
  SampleRuns(OutputRow(row), 1, &fill, 0.0, true, nullptr);
  return 1;
}

C4PCorrect8BppPal::C4PCorrect8BppPal() = default;
C4PCorrect8BppPal::~C4PCorrect8BppPal() = default;

int C4PCorrect8BppPal::SetUp(int height, int width) {
  converter_.reset();
  colourRow_.clear();
  if (!palette || paletteEntries < 0 || paletteEntries > 256) return 0;
  // The geometry first: the palette analysis is the costly part, and useless when that fails.
  if (!C4PCorrect8Bpp::SetUp(height, width)) return 0;
  std::memset(colours_, 0, sizeof colours_);
  for (int i = 0; i < paletteEntries; ++i) {
    colours_[3 * i] = palette[i].rgbBlue;
    colours_[3 * i + 1] = palette[i].rgbGreen;
    colours_[3 * i + 2] = palette[i].rgbRed;
  }
  try {
    colourRow_.assign(size_t((3 * int64_t(width) + 6) / 4 * 4), 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  converter_ = CreatePaletteMapper(height, width, RowBytes(width), paletteEntries, palette);
  if (!converter_) {
    colourRow_.clear();
    return 0;
  }
  return 1;
}

int C4PCorrect8BppPal::ResampleRowInterpolated(BYTE* row) {
  // Palette indexes cannot be averaged, so the row is blended as blue, green, red, and converter_
  // then turns it back into indexes.
  SampleRuns(colourRow_.data(), 3, &colours_[3 * (fillValue & 0xFF)], 0.0, true, colours_);
  converter_->ConvertLine(OutputRow(row), colourRow_.data());
  return 1;
}

int C4PCorrect24Bpp::RowBytes(int width) { return int((3 * int64_t(width) + 3) / 4 * 4); }

void C4PCorrect24Bpp::FillPixel(BYTE* pixel) const {
  // COLORREF keeps red in its low byte, while the row stores blue first: fillValue 0x0000FF gives
  // the bytes 0, 0, 255.
  pixel[0] = GetBValue(COLORREF(fillValue));
  pixel[1] = GetGValue(COLORREF(fillValue));
  pixel[2] = GetRValue(COLORREF(fillValue));
}

void C4PCorrect24Bpp::FillRow(BYTE* row, int bytes) {
  for (int i = 0; i + 3 <= bytes; i += 3) FillPixel(row + i);
}

int C4PCorrect24Bpp::ResampleRowNearest(BYTE* row) {
  BYTE fill[3];
  FillPixel(fill);
  SampleRuns(OutputRow(row), 3, fill, 0.5, false, nullptr);
  return 1;
}

int C4PCorrect24Bpp::ResampleRowInterpolated(BYTE* row) {
  BYTE fill[3];
  FillPixel(fill);
  SampleRuns(OutputRow(row), 3, fill, 0.5, true, nullptr);
  return 1;
}

// ---- whole image and streaming ----

int C4PCorrect::Prepare(img::CDib* source) {
  if (!source) return 0;
  return SetUp(source->GetHeight(), source->GetWidth());
}

std::unique_ptr<img::CDib> C4PCorrect::Correct(img::CDib* source, plat::CProgressBar* progress) {
  if (!source || ring_.empty()) return nullptr;
  std::unique_ptr<img::CDib> result;
  try {
    result = source->CreateCompatible(width_, height_, 0, 0, 0, 0);
  } catch (...) {
    return nullptr;
  }
  if (!result || !Run(source, result.get(), progress)) return nullptr;
  return result;
}

int C4PCorrect::Run(img::CDib* source, img::CDib* result, plat::CProgressBar* progress) {
  if (!source || !result || ring_.empty()) return 0;
  AccessScope written(result, true);
  AccessScope read(source);
  if (!read.Begin()) {
    written.SetCommit(0);
    return 0;
  }
  if (source->GetLineStride() != rowBytes_ || source->GetWidth() != width_ || source->GetHeight() != height_) {
    return 0;
  }
  try {
    // Restarts the reading, so one SetUp serves several runs. The ring pointers may stay rotated,
    // since any buffer can hold any line.
    linesRead_ = ringFirst_ = 0;
    std::vector<BYTE> line(size_t(rowBytes_), 0);
    auto readLine = [&] {
      if (source->ReadLines(line.data(), 1) != 1) throw std::bad_alloc();
      TakeLine(line.data());
    };
    for (int i = 0; i < ringLines_; ++i) readLine();
    for (rowsDone_ = 0; rowsDone_ < height_; ++rowsDone_) {
      Point2 left, right;
      RowPoints(rowsDone_, left, right);
      const int64_t need = int64_t(std::max(left.y, right.y) + 0.5);
      while (need + 1 >= linesRead_ && linesRead_ < height_) readLine();
      const BYTE* out = SampleRow(nullptr);
      if (result->WriteLines(out, 1) != 1) return 0;
      if (progress && (rowsDone_ + 1) % 10 == 0) progress->OffsetPos(10);
    }
  } catch (...) {
    return 0;
  }
  return 1;
}

// Streaming form of Run: linesRead_, ringFirst_ and rowsDone_ carry over between calls. Returns
// the rows written, or -1 when the ring or a needed buffer is missing. consumed_ tells how many
// source rows were taken; when outputFull is set, the rest must be passed again in the next call.
int C4PCorrect::ProcessLines(const BYTE* sourceRows, BYTE* resultRows, int rowCount, int* outputFull,
                             BOOL lastCall) {
  if (outputFull) *outputFull = 0;
  consumed_ = 0;
  if (ring_.empty() || (rowCount > 0 && !sourceRows)) return -1;
  const int64_t stride = srcRowBytes > 0 ? srcRowBytes : rowBytes_;
  int taken = 0;
  auto take = [&]() -> bool {
    if (taken < rowCount) {
      TakeLine(sourceRows + int64_t(taken++) * stride);
      consumed_ = taken;
      return true;
    }
    if (!lastCall) return false;
    // After the last strip, fill lines stand in for missing source lines, so pending rows can
    // still be finished.
    TakeLine(nullptr);
    return true;
  };
  while (linesRead_ < ringLines_)
    if (!take()) return 0;
  int written = 0;
  const int limit = std::max(1, maxRowsPerCall);
  const int64_t outStride = destStride > 0 ? destStride : rowBytes_;
  while (rowsDone_ < height_) {
    Point2 left, right;
    RowPoints(rowsDone_, left, right);
    const int64_t need = int64_t(std::max(left.y, right.y) + 0.5);
    while (need + 1 >= linesRead_ && linesRead_ < height_)
      if (!take()) return written;
    // Checked before sampling and without advancing rowsDone_, so the next call resumes with this
    // same row.
    if (written >= limit) {
      if (outputFull) *outputFull = 1;
      return written;
    }
    if (!resultRows) return -1;
    SampleRow(resultRows + int64_t(written) * outStride);
    ++written;
    ++rowsDone_;
  }
  return written;
}

}  // namespace imgops
