/*
 * Picks the few colours of a small palette from peaks in a hue histogram and fills the table that
 * maps each colour cell to an entry. AddLines counts chromatic pixels by hue, with luminance and
 * saturation histograms per hue bin; ComputePalette turns them into groups, colours and finally
 * the table. Init must succeed first, since counting and filling both read its hue table.
 * histogram_ holds no counts here: it receives the finished table, while the counts live in work_.
 */
#include "imageops/DecPaletteTreeHue.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace imgops {

bool CDecPaletteTreeHue::Init(int height, int width, int stride, int colors) {
  if (colors < 3 || colors > 8) return false;
  if (!CDecPaletteTree::Init(height, width, stride, colors)) return false;
  try {
    if (!hueTable_) hueTable_.reset(new HueSat[511 * 512]);
  } catch (const std::bad_alloc&) {
    FreeWork(true);
    return false;
  }
  for (int i = -255; i <= 255; ++i) {
    for (int j = -256; j <= 255; ++j) {
      // The factors come to 128 / (2 * pi), so a full turn is 128 hue steps: i = 0, j = -100 gives
      // pi and hue 64.
      double a = std::atan2(static_cast<double>(i), static_cast<double>(j)) * 162.97466 * 0.125;
      if (a < 0) a += 128;
      const double radius = std::sqrt(static_cast<double>(i * i + j * j));
      // The first mask turns a rounded 128 back into hue 0. The second never bites for real
      // pixels: the largest radius, about 229 for pure blue, gives 57.
      hueTable_[(i + 255) * 512 + (j + 256)] =
          HueSat{static_cast<BYTE>(static_cast<int>(a + 0.5) & 127), static_cast<BYTE>(static_cast<int>(radius * 0.25 + 0.05) & 63)};
    }
  }
  return true;
}

bool CDecPaletteTreeHue::AllocateWork() {
  FreeWork(true);
  try {
    histogram_.reset(new uint32_t[kIndexCells]());
    work_ = std::make_unique<Work>();
    work_->groups.reserve(kMaxGroups);
  } catch (const std::bad_alloc&) {
    FreeWork(true);
    return false;
  }
  return true;
}

void CDecPaletteTreeHue::FreeWork(bool all) {
  work_.reset();
  if (all) histogram_.reset();
}

bool CDecPaletteTreeHue::AddLines(const BYTE* rows, UINT count) {
  if (!work_ || !hueTable_ || rows == nullptr) return false;
  Work& w = *work_;
  ForEachPixel(rows, count, [&](int b, int g, int r) {
    const int y = Luminance(b, g, r);
    const HueSat& e = Lookup(r, b, y);
    if (e.saturation <= ChromaThreshold(y)) return;
    ++w.hue[e.hue];
    ++w.luminance[e.hue][y >> 2];
    ++w.saturation[e.hue][e.saturation];
  });
  return true;
}

int CDecPaletteTreeHue::ComputePalette() {
  if (!WorkReady() || !hueTable_) return 0;
  Work& w = *work_;
  uint64_t total = 0;
  uint32_t lowest = UINT32_MAX;
  for (int c = 0; c < 128; ++c) {
    w.hue[128 + c] = w.hue[c];
    total += w.hue[c];
    lowest = std::min(lowest, w.hue[c]);
  }
  // Rounds the smallest bin up to a multiple of 100, at least 100: 250 gives 300, 0 gives 100. So
  // at least one of the first 128 bins is not above it, which ends the search for start.
  const uint32_t threshold = std::max<uint32_t>(1, (lowest + 99) / 100) * 100;
  int start = 0;
  while (w.hue[start] > threshold) ++start;

  for (int tolerance = 500;; tolerance -= 50) {
    ScanPeaks(start, threshold, tolerance);
    if (static_cast<int>(w.groups.size()) >= target_ || tolerance <= 50) break;
  }
  const int slots = target_ - 2;
  if (static_cast<int>(w.groups.size()) > slots) KeepBestGroups(slots);

  int shift = 0;
  while ((total >> shift) > 0x7FFFFF) ++shift;
  for (Group& g : w.groups) GroupColour(g, shift);

  palette_[0] = RGBQUAD{0, 0, 0, 255};
  palette_[1] = RGBQUAD{255, 255, 255, 255};
  w.hueMap.fill(255);
  for (size_t i = 0; i < w.groups.size(); ++i) {
    const Group& g = w.groups[i];
    const BYTE entry = static_cast<BYTE>(2 + i);
    palette_[entry] = RGBQUAD{g.blue, g.green, g.red, 255};
    for (int x = std::max(g.left, g.peak - 5); x <= std::min(g.right, g.peak + 5); ++x) w.hueMap[x & 127] = entry;
  }
  FillTable();
  resultCount_ = target_;
  built_ = true;
  return resultCount_;
}

// Alternates between climbing and falling: a climb ends once a count drops more than tolerance
// below the maximum, a fall once it rises more than tolerance above the minimum. Only that rise
// stores the group, so the last peaks depend on the copied bins beyond 127. With tolerance 500 a
// peak of 900 ends below 400, and one of 500 never ends.
void CDecPaletteTreeHue::ScanPeaks(int start, uint32_t threshold, int tolerance) {
  Work& w = *work_;
  const auto& h = w.hue;
  const int64_t n = tolerance;
  w.groups.clear();
  bool climbing = true;
  int64_t maximum = h[start], minimum = 0;
  int peak = start, valley = start, left = start;
  for (int c = start; c <= 255; ++c) {
    const int64_t v = h[c];
    if (climbing) {
      if (v > maximum) {
        maximum = v;
        peak = c;
      } else if (v < maximum - n) {
        climbing = false;
        minimum = v;
        valley = c;
      }
      continue;
    }
    if (v < minimum) {
      minimum = v;
      valley = c;
      continue;
    }
    if (v <= minimum + n) continue;
    for (int x = peak - 1; x >= left; --x) {
      if (h[x] <= threshold) {
        left = x;
        break;
      }
    }
    Group g;
    g.peak = peak;
    g.score = maximum;
    g.left = left;
    g.right = valley;
    w.groups.push_back(g);
    // The records hold no more; a histogram this ragged has long filled every palette slot.
    if (static_cast<int>(w.groups.size()) == kMaxGroups) return;
    left = valley;
    climbing = true;
    maximum = v;
    peak = c;
    // After more than a full turn, a valley under the threshold ends the scan, which would
    // otherwise meet the same peaks again.
    if (c > start + 128 && minimum < threshold) return;
  }
}

// Scores the area above the higher edge times the longest run above it, which favours broad humps:
// over an edge of 100, bins 300, 400, 200 give 601 * 3 = 1803, a lone 1000 gives 901. Needs count
// to be no more than the number of groups.
void CDecPaletteTreeHue::KeepBestGroups(int count) {
  auto& groups = work_->groups;
  const auto& h = work_->hue;
  for (Group& g : groups) {
    const int64_t floor = std::max(h[g.left], h[g.right]);
    int64_t b = 1;
    int run = 0, longest = 1;
    for (int x = g.left; x <= g.right; ++x) {
      if (h[x] > floor) {
        b += h[x] - floor;
        longest = std::max(longest, ++run);
      } else {
        run = 0;
      }
    }
    g.score = b * longest;
  }
  std::vector<int> order(groups.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return groups[x].score > groups[y].score; });
  order.resize(static_cast<size_t>(count));
  std::sort(order.begin(), order.end());  // back to the order in which they were found
  std::vector<Group> kept;
  for (int i : order) kept.push_back(groups[i]);
  groups = std::move(kept);
}

void CDecPaletteTreeHue::GroupColour(Group& group, int shift) const {
  const Work& w = *work_;
  int64_t count = 0, hueSum = 0, lumCount = 0, lumSum = 0, satCount = 0, satSum = 0;
  for (int x = group.peak - 1; x <= group.peak + 1; ++x) {
    const int bin = x & 127;
    const int64_t c = w.hue[bin] >> shift;
    count += c;
    hueSum += x * c;
    for (int k = 0; k < 64; ++k) {
      const int64_t l = w.luminance[bin][k] >> shift;
      lumCount += l;
      lumSum += k * l;
    }
    int64_t taken = 0;
    // Goes from the strongest saturation down until half the bin's count is taken, so pale pixels
    // do not dull the colour: of 100, 30 at level 40 and 25 at 39 are enough.
    for (int k = 63; k >= 0 && 2 * taken < c; --k) {
      const int64_t s = w.saturation[bin][k] >> shift;
      taken += s;
      satCount += s;
      satSum += k * s;
    }
  }
  // A small group can vanish under the shift: its unshifted counts still give its colour.
  if (shift > 0 && (count == 0 || lumCount == 0 || satCount == 0)) return GroupColour(group, 0);
  const int64_t hue = count > 0 ? hueSum / count : group.peak;
  const int64_t y = lumCount > 0 ? 4 * lumSum / lumCount : 0;
  const int64_t sat = satCount > 0 ? 4 * (satSum / satCount) : 0;
  const double angle = static_cast<double>(hue) * 0.09817 * 0.5;
  const double s = static_cast<double>(sat) * std::sin(angle), k = static_cast<double>(sat) * std::cos(angle);
  const auto channel = [](double v) { return static_cast<BYTE>(std::clamp(static_cast<int>(v + 0.5), 0, 255)); };
  const double yy = static_cast<double>(y);
  group.red = channel(yy + s);
  group.blue = channel(yy + k);
  // Solves the luminance formula for green; the factors are 30/59 and 11/59, the other two weights
  // over that of green.
  group.green = channel(yy - 0.5084746 * s - 0.1864407 * k);
}

void CDecPaletteTreeHue::FillTable() {
  const Work& w = *work_;
  uint32_t* table = histogram_.get();
  for (int i = 0; i < 128; ++i) {
    for (int j = 0; j < 128; ++j) {
      for (int k = 0; k < 128; ++k) {
        const int b = 2 * i, g = 2 * j, r = 2 * k;
        const int y = Luminance(b, g, r);
        uint32_t index = y > 127 ? 1 : 0;
        const HueSat& e = Lookup(r, b, y);
        const BYTE entry = w.hueMap[e.hue];
        if (e.saturation > ChromaThreshold(y) && entry != 255) {
          const RGBQUAD& p = palette_[entry];
          const int db = b - p.rgbBlue, dg = g - p.rgbGreen, dr = r - p.rgbRed;
          // An ink gives way to black where black is nearer: with an entry of red 200 alone, red
          // 80 becomes black (6400 < 14400), red 120 stays.
          index = b * b + g * g + r * r < db * db + dg * dg + dr * dr ? 0 : entry;
        }
        table[i * 16384 + j * 128 + k] = index;
      }
    }
  }
}

}  // namespace imgops
