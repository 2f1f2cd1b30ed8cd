#pragma once
// Images and measures shared by the palette tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imageops/DecPaletteTree.h"

namespace imgops::test {

// 24-bit rows (blue, green, red), top row first, rows packed without padding.
struct BgrImage {
  int width = 0, height = 0;
  std::vector<BYTE> pixels;
  BYTE* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  const BYTE* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  int Stride() const { return width * 3; }
};

inline BgrImage Solid(int width, int height, BYTE blue, BYTE green, BYTE red) {
  BgrImage img{width, height, {}};
  for (int i = 0; i < width * height; ++i) img.pixels.insert(img.pixels.end(), {blue, green, red});
  return img;
}

// Smooth colour fields with fine noise: what a photograph offers a palette builder.
inline BgrImage Photo(int width, int height, uint32_t seed = 1) {
  BgrImage img{width, height, std::vector<BYTE>(static_cast<size_t>(width) * height * 3)};
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28) - 8;
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const double r = 128 + 110 * std::sin(6.0 * u + 2.0 * v) + noise;
      const double g = 120 + 100 * std::cos(4.0 * v - 3.0 * u * v) + noise;
      const double b = 90 + 80 * std::sin(9.0 * u * v + 1.0) + 40 * v + noise;
      BYTE* p = img.Row(y) + 3 * x;
      p[0] = static_cast<BYTE>(std::clamp(b, 0.0, 255.0));
      p[1] = static_cast<BYTE>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<BYTE>(std::clamp(r, 0.0, 255.0));
    }
  }
  return img;
}

// A scanned map: paper with grain, flat tinted areas, dark lines and lettering strokes, with the
// scanner's noise in every channel.
inline BgrImage Map(int width, int height, uint32_t seed = 3) {
  BgrImage img{width, height, std::vector<BYTE>(static_cast<size_t>(width) * height * 3)};
  const BYTE tints[5][3] = {{200, 235, 245}, {170, 220, 180}, {230, 200, 160}, {150, 190, 240}, {215, 215, 215}};
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int area = ((x / 37 + y / 29) ^ (x / 53)) % 5;
      int c[3] = {tints[area][0], tints[area][1], tints[area][2]};
      const bool road = (x + 2 * y) % 61 < 3 || (3 * x - y + 1000) % 97 < 2;
      const bool river = std::abs(y - height / 2 - static_cast<int>(20 * std::sin(x / 15.0))) < 4;
      const bool contour = (x * x + y * y) % 2311 < 12;
      if (road) c[0] = 40, c[1] = 40, c[2] = 200;
      if (river) c[0] = 220, c[1] = 140, c[2] = 60;
      if (contour) c[0] = 60, c[1] = 90, c[2] = 140;
      BYTE* p = img.Row(y) + 3 * x;
      for (int k = 0; k < 3; ++k) {
        state = state * 1664525u + 1013904223u;
        const int grain = static_cast<int>(state >> 27) - 16;
        p[k] = static_cast<BYTE>(std::clamp(c[k] + grain, 0, 255));
      }
    }
  }
  return img;
}

// Opens a median-cut builder up, so that a test can check its inverse table against the rule it
// comes from.
template <class Builder>
class OpenTree : public Builder {
 public:
  using Builder::ComputePalette;
  using Builder::SnapLeafColour;

  // The tree descent and neighbour search for one cell, evaluated directly.
  int DirectIndex(int blue, int green, int red) const {
    const int value[3] = {2 * (blue >> 1), 2 * (green >> 1), 2 * (red >> 1)};
    const auto* nodes = this->nodes_.get();
    int n = 0;
    while (!nodes[n].IsLeaf()) n = nodes[n].firstChild + (value[nodes[n].splitChannel] >= nodes[n].splitValue);
    const int p = nodes[n].priority;
    const BYTE* list = this->neighbours_.get() + p * Builder::kMaxNeighbours;
    int best = -1, bestDist = 1 << 30;
    for (int j = 0; j < this->neighbourCount_[p]; ++j) {
      const RGBQUAD& e = this->palette_[list[j]];
      const int db = value[0] - e.rgbBlue, dg = value[1] - e.rgbGreen, dr = value[2] - e.rgbRed;
      const int d = db * db + dg * dg + dr * dr;
      if (d < bestDist) best = list[j], bestDist = d;
    }
    return best;
  }
  uint32_t TableAt(int blue, int green, int red) const { return this->histogram_[IndexCell(blue, green, red)]; }
  int NeighbourCount(int entry) const { return this->neighbourCount_[entry]; }
};

// Streams an image through a started builder, one row per call as the clients do, and builds.
inline bool AddAndBuild(CDecreasePalette& builder, const BgrImage& img) {
  for (int y = 0; y < img.height; ++y)
    if (!builder.AddLines(img.Row(y), 1)) return false;
  return builder.Build(true);
}

// Starts the builder on the image, streams it and returns the palette; empty on any failure.
inline std::vector<RGBQUAD> Reduce(CDecreasePalette& builder, const BgrImage& img, int colors) {
  if (!builder.Init(img.height, img.width, img.Stride(), colors) || !AddAndBuild(builder, img)) return {};
  std::vector<RGBQUAD> pal(256);
  pal.resize(static_cast<size_t>(std::max(builder.GetPalette(pal.data()), 0)));
  return pal;
}

// Writes row y of out from palette indexes.
inline void PutIndexes(BgrImage& out, int y, const BYTE* indexes, const std::vector<RGBQUAD>& palette) {
  BYTE* p = out.Row(y);
  for (int x = 0; x < out.width; ++x, p += 3) {
    const RGBQUAD& e = palette[indexes[x]];
    p[0] = e.rgbBlue, p[1] = e.rgbGreen, p[2] = e.rgbRed;
  }
}

inline double Psnr(const BgrImage& a, const BgrImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.pixels.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The image read back through the builder's palette and mapper.
inline BgrImage MapThrough(CDecreasePalette& builder, const BgrImage& img) {
  std::vector<RGBQUAD> pal(256);
  builder.GetPalette(pal.data());
  const auto mapper = builder.CreateConvertIndex();
  BgrImage out = img;
  if (!mapper) return out;
  for (size_t i = 0; i < img.pixels.size(); i += 3) {
    const int p = mapper->Map(img.pixels[i + 2], img.pixels[i + 1], img.pixels[i]);
    const RGBQUAD& e = pal[static_cast<size_t>(p) & 255];
    out.pixels[i] = e.rgbBlue, out.pixels[i + 1] = e.rgbGreen, out.pixels[i + 2] = e.rgbRed;
  }
  return out;
}

}  // namespace imgops::test
