/*
 * Rotates by looking up, for each result pixel, the source position it comes from. InitRotate
 * sizes a ring of source rows framed by fill margins; PutLinesRotate loads lines into it and, once
 * it is full, has RotateLine make one result line per step, with Sample turning result positions
 * into ring coordinates. Results leave through the base class's store, and the shear mode is
 * inherited unchanged.
 */
#include "imageops/Deskew8Bpp.h"

#include <cmath>
#include <cstring>
#include <new>

namespace imgops {

namespace {

int64_t Ceil5(double v) { return static_cast<int64_t>(v + 0.99999); }

}  // namespace

std::vector<uint8_t> CDeskew8Bpp::AllocRowBuffer(int64_t bytes) {
  return std::vector<uint8_t>(static_cast<size_t>((bytes + 3) / 4 * 4), 0);
}

int CDeskew8Bpp::InitRotate(double angleDegrees, DeskewParam* param) {
  if (const int r = SetUpGeometry(angleDegrees, param); r != kOk) return r;
  // Rotation uses this value of pi, not the angle functions' one.
  const double a = angleDegrees * 3.1415926535 / 180;
  cos_ = std::cos(a);
  sin_ = std::sin(a);
  const double cx = width_ / 2.0;
  const double cy = height_ / 2.0;
  // x0 and y0 are where the turn takes the corner (0, 0); each margin is twice that distance,
  // rounded up first. A 1000 by 1000 image at 1 degree has x0 -8.65 and y0 8.80, so both margins
  // are 18.
  const double x0 = cx + (0 - cx) * cos_ - (cy - 0) * sin_;
  const double y0 = cy - (0 - cx) * sin_ - (cy - 0) * cos_;
  const int64_t mh = 2 * Ceil5(std::fabs(x0));
  const int64_t mv = 2 * Ceil5(std::fabs(y0));
  if (mh > INT32_MAX / 8 || mv > INT32_MAX / 2) return kNoMemory;
  mh_ = static_cast<int>(mh);
  mv_ = static_cast<int>(mv);
  paddedPixels_ = width_ + 2 * mh;
  const int64_t rowBytes = pixelBits_ == 8 ? (paddedPixels_ + 3) / 4 * 4
                                           : 6 * mh + (3 * int64_t{width_} + 3) / 4 * 4;
  // Added to the margin are the rows a slanted line crosses over the padded width: in the same
  // example tan times 1036 is 18.08, so the ring has 18 + 19 = 37 rows.
  const int64_t n = mv + Ceil5(std::fabs(std::tan(a) * static_cast<double>(paddedPixels_)));
  if (n > INT32_MAX / 2) return kNoMemory;
  if (!AllocateWork(n, rowBytes)) return kNoMemory;
  try {
    outputLine_ = AllocRowBuffer(lineStride_);
  } catch (const std::bad_alloc&) {
    FreeWork();
    return kNoMemory;
  }
  // The side margins keep this fill for good, as PutLinesRotate writes the middle width_ pixels
  // alone.
  for (int k = 0; k < n_; ++k) FillWholeRow(RingRow(k));
  t_ = mv_;
  ready_ = true;
  return kOk;
}

bool CDeskew8Bpp::Sample(int x, int j, int64_t& m, double& wx, int64_t& v, double& wy) const {
  const double cx = width_ / 2.0;
  const double cy = height_ / 2.0;
  const double sx = cx + (x - cx) * cos_ + (cy - j) * sin_;
  const double sy = cy + (x - cx) * sin_ - (cy - j) * cos_;
  const double u = mh_ + sx;
  // While line j is made, ring row 0 stands for source line j - mv_.
  const double vv = mv_ - j + sy;
  // The margins keep every sample of an accepted angle on the ring; this guards the rest.
  if (!(u >= 0) || !(vv >= 0) || u >= static_cast<double>(paddedPixels_ - 1) ||
      vv >= static_cast<double>(n_ - 1)) {
    return false;
  }
  m = static_cast<int64_t>(u);
  // For u 12.25, m is 12 and wx is 0.75.
  wx = static_cast<double>(m) + 1 - u;
  v = static_cast<int64_t>(vv);
  wy = static_cast<double>(v) + 1 - vv;
  return true;
}

void CDeskew8Bpp::RotateLine(int j, uint8_t* out) {
  const int channels = pixelBits_ / 8;
  for (int x = 0; x < width_; ++x) {
    int64_t m, v;
    double wx, wy;
    uint8_t* pixel = out + static_cast<int64_t>(x) * channels;
    if (!Sample(x, j, m, wx, v, wy)) {
      std::memcpy(pixel, fill_, static_cast<size_t>(channels));
      continue;
    }
    const uint8_t* p = RingRow(static_cast<int>(v)) + m * channels;
    const uint8_t* q = RingRow(static_cast<int>(v + 1)) + m * channels;
    for (int c = 0; c < channels; ++c) {
      const double value = ((1 - wx) * q[c + channels] + wx * q[c]) * (1 - wy) +
                           wy * ((1 - wx) * p[c + channels] + wx * p[c]);
      pixel[c] = static_cast<uint8_t>(value);
    }
  }
}

int CDeskew8Bpp::PutLinesRotate(const uint8_t* lines, int count) {
  if (const int r = CheckPut(lines, count); r != kOk) return r;
  block_ = lines;
  blockCount_ = count;
  blockTaken_ = 0;
  waiting_ = 0;
  const int channels = pixelBits_ / 8;
  // After the last source line the loop goes on with fill rows until height_ lines are out.
  while ((blockTaken_ < blockCount_ || taken_ >= height_) && linesOut_ < height_) {
    uint8_t* row = nullptr;
    if (t_ < n_) {
      row = RingRow(static_cast<int>(t_));
    } else {
      uint8_t* out = NextStoreLine();
      const int j = linesOut_;
      ++linesOut_;
      if (out == nullptr) return kStoreFull;
      RotateLine(j, out);
      std::memset(out + lineBytes_, 0, static_cast<size_t>(lineStride_ - lineBytes_));
      ++waiting_;
      RotateRing();
      row = RingRow(n_ - 1);
    }
    uint8_t* at = row + static_cast<int64_t>(mh_) * channels;
    if (taken_ >= height_) {
      // The row is a reused one, so its old image pixels have to be overwritten.
      FillPixels(at, width_);
    } else {
      std::memcpy(at, NextSourceLine(), static_cast<size_t>(lineBytes_));
    }
    ++t_;
  }
  return kOk;
}

}  // namespace imgops
