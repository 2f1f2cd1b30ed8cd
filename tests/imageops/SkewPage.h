#pragma once
// Synthetic 1-bit pages with lines of "words", tilted by a known angle, and the deskew driver.

#include <algorithm>
#include <cmath>
#include <vector>

#include "imageops/AutoDeg.h"
#include "imageops/Deskew.h"
#include "tests/imageops/FilterDriver.h"

namespace imgops::test {

// Text lines whose top edges run y = y0 + x * tan(tilt): set bits are dark.
inline Plane MakeTiltedPage(int width, int height, double tiltDegrees, uint32_t seed = 1) {
  Plane page = MakePlane(width, height, (width + 7) / 8);
  const double t = tiltDegrees * M_PI / 180;
  const double cs = std::cos(t), sn = std::sin(t);
  const double cx = width / 2.0, cy = height / 2.0;
  const double margin = width / 8.0;
  // Word boundaries along a line: alternating word and gap lengths.
  Noise noise(seed);
  std::vector<double> edges;
  for (double u = -width; u < width;) {
    edges.push_back(u);
    u += 20 + noise.Next() % 120;
    edges.push_back(u);
    u += 8 + noise.Next() % 20;
  }
  for (int y = 0; y < height; ++y) {
    // Only the pixels inside the tilted text block need the word test.
    for (int x = 0; x < width; ++x) {
      const double u = (x - cx) * cs + (y - cy) * sn;
      const double v = -(x - cx) * sn + (y - cy) * cs + cy;
      if (std::fabs(u) > cx - margin || v < height / 6.0 || v > height * 5 / 6.0) continue;
      if (std::fmod(v, 60.0) >= 24) continue;
      // Lines shift their words so that gaps do not line up.
      const double shifted = u + 37 * std::floor(v / 60.0);
      const auto it = std::upper_bound(edges.begin(), edges.end(), shifted);
      if (((it - edges.begin()) & 1) == 0) continue;
      page.Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  return page;
}

// Skew the way the clients measure it: blocks bottom-up, rows visited last buffer row first.
inline double MeasureSkew(const Plane& page, int blockLines = 64) {
  CAutoDeg autoDeg;
  if (autoDeg.Init(page.width, 4, false, 0) != 1) return NAN;
  std::vector<uint8_t> block(static_cast<size_t>(page.stride) * blockLines);
  for (int y = 0; y < page.height; y += blockLines) {
    const int n = std::min(blockLines, page.height - y);
    for (int i = 0; i < n; ++i)
      std::copy(page.Row(y + i), page.Row(y + i) + page.stride, block.begin() + static_cast<int64_t>(n - 1 - i) * page.stride);
    autoDeg.AddLines(block.data(), n);
  }
  autoDeg.Calculate();
  return autoDeg.GetAngle();
}

// Streams an image through a deskew engine set up by the caller; out.height is the number of
// lines that came out, and *result the first code other than 0.
inline Plane RunDeskew(CDeskew& engine, const Plane& in, int linesPerBlock, int* result = nullptr) {
  Plane out = in;
  out.height = 0;
  std::vector<uint8_t> block(static_cast<size_t>(in.stride) * linesPerBlock);
  if (result) *result = 0;
  for (int y = 0; y < in.height; y += linesPerBlock) {
    const int n = std::min(linesPerBlock, in.height - y);
    for (int i = 0; i < n; ++i)
      std::copy(in.Row(y + i), in.Row(y + i) + in.stride, block.begin() + static_cast<int64_t>(n - 1 - i) * in.stride);
    const int r = engine.PutLines(block.data(), n);
    if (r != 0) {
      if (result) *result = r;
      return out;
    }
    const int made = engine.GetOutputLineCount();
    const uint8_t* lines = engine.GetOutputLines();
    for (int i = 0; i < made && out.height < in.height; ++i) {
      const uint8_t* line = lines + static_cast<int64_t>(made - 1 - i) * engine.GetLineStride();
      std::copy(line, line + in.stride, out.Row(out.height++));
    }
  }
  return out;
}

}  // namespace imgops::test
