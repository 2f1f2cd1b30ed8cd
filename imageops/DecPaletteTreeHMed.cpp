/*
 * Builds a palette in luminance, hue and chroma, keeping greys out of the tree and giving them an
 * evenly spaced ramp instead. It reuses the base's boxes and projections, with channels 0, 1 and 2
 * standing for those three quantities. The palette holds them in its blue, green and red bytes
 * until ToRgb converts it, which has to come after the inverse table is filled. That table is
 * indexed by halved blue, green and red, unlike the histogram it replaces.
 */
#include "imageops/DecPaletteTreeHMed.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace imgops {

bool CDecPaletteTreeHMed::Init(int height, int width, int stride, int colors) {
  if (!CDecPaletteTree::Init(height, width, stride, colors)) return false;
  try {
    if (!chroma_) chroma_.reset(new HueChroma[511 * 512]);
  } catch (const std::bad_alloc&) {
    FreeWork(true);
    return false;
  }
  for (int i = -255; i <= 255; ++i) {
    for (int j = -256; j <= 255; ++j) {
      const int c = static_cast<int>(std::sqrt(static_cast<double>(i * i + j * j)) + 0.05);
      HueChroma& e = chroma_[(i + 255) * 512 + (j + 256)];
      // Chroma 0 serves as the mark for grey, so differences shorter than 4 are forced to it.
      if (c < 4) {
        e = HueChroma{0, 0};
        continue;
      }
      // Scales a full circle to 256 steps: red difference 10 with blue difference 0 is a quarter
      // turn, hue 64.
      double a = std::atan2(static_cast<double>(i), static_cast<double>(j)) * 40.7436653;
      if (a < 0) a += 256;
      e.hue = static_cast<BYTE>(static_cast<int>(a + 0.5));  // 256 wraps to 0
      e.chroma = static_cast<BYTE>(std::min(c, 255));
    }
  }
  greyCount_ = 0;
  return true;
}

bool CDecPaletteTreeHMed::AddLines(const BYTE* rows, UINT count) {
  if (!histogram_ || !pool_ || !chroma_ || rows == nullptr) return false;
  uint32_t* hist = histogram_.get();
  uint32_t* py = Projection(0);
  uint32_t* ph = Projection(1);
  uint32_t* pc = Projection(2);
  ForEachPixel(rows, count, [&](int b, int g, int r) {
    const int y = Luminance(b, g, r);
    const HueChroma& e = Lookup(r, b, y);
    if (e.chroma != 0) {
      const int yb = y >> 1, hb = e.hue >> 1, cb = e.chroma >> 1;
      ++hist[yb * 16384 + hb * 128 + cb];
      ++py[yb];
      ++ph[hb];
      ++pc[cb];
    } else if (y >= 4 && y <= 252) {
      // Greys close to black or white need no count, because the ramp has at least the entries 0
      // and 255.
      ++greyCount_;
    }
  });
  return true;
}

int CDecPaletteTreeHMed::GreyEntries(uint32_t chromatic) const {
  const int64_t t = target_, g = greyCount_, total = g + chromatic;
  // Only near-black and near-white greys: there is no share to follow.
  if (total == 0) return 2;
  // Init's minimum of 3 colours keeps t - 2 above zero. With 16 colours and equal shares, g0 is 7
  // and f is 9 / 16, which the curve lowers to 6 greys.
  const int64_t q = total / (t - 2);
  const int64_t g0 = q < 32768 ? g * (t - 2) / total : g / q;
  const double f = static_cast<double>(std::min(g0 + 2, t)) / static_cast<double>(t);
  const int grey = static_cast<int>(f * static_cast<double>(t) * (2 * f + 1) / 3 + 0.5);
  // At least one entry is left to the chromatic leaves: the root box is a leaf even when empty.
  return std::clamp(grey, 2, target_ - 1);
}

// A rounded mean in 8-bit units like LeafMean, but without capping large bins.
int CDecPaletteTreeHMed::LeafValue(const Node& leaf, int channel) const {
  const uint32_t* p = Projection(leaf.projection[channel]);
  const int lower = leaf.lower[channel], upper = leaf.upper[channel];
  uint64_t t = 0, w = 0;
  for (int x = lower; x <= upper; ++x) {
    t += p[x];
    w += static_cast<uint64_t>(x - lower) * p[x];
  }
  if (t == 0) return lower + upper;
  return static_cast<int>(2.0 * (lower + static_cast<double>(w) / static_cast<double>(t)) + 0.5);
}

int CDecPaletteTreeHMed::ComputePalette() {
  if (!WorkReady() || !chroma_) return 0;
  const uint32_t* py = Projection(0);
  uint32_t chromatic = 0;
  // Greys never entered the projections, so the root count is summed here and not taken from the
  // image size.
  for (int x = 0; x < 128; ++x) chromatic += py[x];
  SetRootBox(chromatic);
  const int greys = GreyEntries(chromatic);
  // Choosing by extent alone lets small coloured areas be split too. PulledSplit moves the cut
  // towards the middle of the box: bounds 0 and 80 with median 10 give 18.
  if (target_ - greys > 1) SplitNodes(target_ - greys, NodeChoice::kWidest, PulledSplit);
  // Having at least two greys keeps the divisor above zero; six greys give 0, 51, 102, 153, 204,
  // 255.
  for (int k = 0; k < greys; ++k) palette_[k] = RGBQUAD{static_cast<BYTE>(255 * k / (greys - 1)), 0, 0, 255};
  const int leaves = NumberLeaves(greys);
  for (int i = 0; i < nodeCount_; ++i) {
    const Node& leaf = nodes_[i];
    if (!leaf.IsLeaf()) continue;
    const auto v = [&](int c) { return static_cast<BYTE>(std::clamp(LeafValue(leaf, c), 0, 255)); };
    palette_[leaf.priority] = RGBQUAD{v(0), v(1), v(2), 255};
    entryCount_[leaf.priority] = leaf.count;
  }
  const int entries = greys + leaves;
  // These weights must match the distance used in FillTable.
  BuildNeighbourLists(entries, std::min(kMaxNeighbours, entries), {1, 2, 1});
  FillTable(greys, entries);
  ToRgb(entries);
  // From here on the field holds the number of grey entries, no longer pixels.
  greyCount_ = static_cast<uint32_t>(greys);
  resultCount_ = target_;
  built_ = true;
  return resultCount_;
}

void CDecPaletteTreeHMed::FillTable(int greys, int /*entries*/) {
  uint32_t* table = histogram_.get();
  for (int i = 0; i < 128; ++i) {
    for (int j = 0; j < 128; ++j) {
      for (int k = 0; k < 128; ++k) {
        const int b = 2 * i + 1, g = 2 * j + 1, r = 2 * k + 1;
        const int y = (28 * b + 151 * g + 77 * r + 128) >> 8;
        const HueChroma& e = Lookup(r, b, y);
        const int value[3] = {y, e.hue, e.chroma};
        int start;
        if (e.chroma == 0) {
          start = std::min(((greys - 1) * y + 128) >> 8, greys - 1);
        } else {
          int n = 0;
          // A box in luminance, hue and chroma is not a box in blue, green and red, so each cell
          // walks the tree itself. NumberLeaves has already doubled the split values to suit these
          // 8-bit values.
          while (!nodes_[n].IsLeaf())
            n = nodes_[n].firstChild + (value[nodes_[n].splitChannel] >= nodes_[n].splitValue ? 1 : 0);
          start = nodes_[n].priority;
        }
        const BYTE* list = neighbours_.get() + start * kMaxNeighbours;
        int best = list[0];
        int64_t bestDist = INT64_MAX;
        for (int n = 0; n < neighbourCount_[start]; ++n) {
          const RGBQUAD& p = palette_[list[n]];
          const int dy = y - p.rgbBlue, dh = e.hue - p.rgbGreen, dc = e.chroma - p.rgbRed;
          const int64_t d = dy * dy + 2 * dh * dh + dc * dc;
          if (d < bestDist) best = list[n], bestDist = d;
        }
        table[i * 16384 + j * 128 + k] = static_cast<uint32_t>(best);
      }
    }
  }
}

void CDecPaletteTreeHMed::ToRgb(int entries) {
  for (int i = 0; i < entries; ++i) {
    RGBQUAD& e = palette_[i];
    const double y = e.rgbBlue, angle = e.rgbGreen * 0.02454369, c = e.rgbRed;
    // Sine carries the red difference and cosine the blue, as in the lookup table; green is offset
    // the other way to hold the luminance. Luminance 100, hue 64, chroma 50 gives red 150, green
    // 75, blue 100.
    const double s = c * std::sin(angle), k = c * std::cos(angle);
    const auto channel = [](double v) { return static_cast<BYTE>(std::clamp(static_cast<int>(v + 0.5), 0, 255)); };
    e = RGBQUAD{channel(y + k), channel(y - 0.5084746 * s - 0.1864407 * k), channel(y + s), 255};
  }
}

}  // namespace imgops
