/*
 * Maps colours to a palette supplied by the caller, so pixels are never examined. BeginWithPalette
 * reduces it to its distinct colours and notes greys and the most frequent value of each channel.
 * ComputePalette then looks for a structure (colour cube, grey ramp, or entries lying on lines or
 * planes), stores it as kind_, and builds a general table where the kind needs one. MakeMapper
 * turns kind_ and the shared tables into a converter, which FinalTable runs over all cells and
 * CreateConvertIndex gives out. The order is fixed: CreateConvertIndex returns null until
 * ComputePalette has set built_.
 */
#include "imageops/DecPaletteTreePalHue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "imageops/ConvertIndexTreePalHue.h"

namespace imgops {

namespace {

bool IsCubeValue(int v) { return v % 51 == 0; }

// Mask bits of the dominant-channel analysis: 4 blue, 2 green, 1 red.
constexpr int kMaskBit[3] = {4, 2, 1};

int MidpointSplit(int lower, int /*median*/, int upper) { return (lower + upper + 1) / 2; }

}  // namespace

CDecPaletteTreePalHue::CDecPaletteTreePalHue() {
  for (int i = 0; i < 128; ++i) atan_[i] = static_cast<BYTE>(static_cast<int>(std::atan(i / 128.0) * 40.7436654 + 0.5));
  for (int v = 0; v < 256; ++v) level_[v] = (v + 25) / 51;
}

CDecPaletteTreePalHue::~CDecPaletteTreePalHue() = default;

bool CDecPaletteTreePalHue::BeginWithPalette(int /*height*/, int width, int stride, int colours,
                                             const RGBQUAD* palette) {
  if (colours < 3 || colours > 256 || palette == nullptr) return false;
  width_ = width;
  stride_ = stride;
  target_ = colours;
  resultCount_ = colours;
  rowsAdded_ = 0;
  built_ = false;
  if (!AllocateWork()) return false;
  grey_.fill(-1);
  flags_.fill(0);
  greyCount_ = 0;
  distinctCount_ = 0;
  for (auto& counts : valueCount_) counts.fill(0);
  kind_ = 1;
  others_.clear();
  palette_.fill(RGBQUAD{255, 255, 255, 255});
  for (int j = 0; j < colours; ++j) {
    palette_[j] = palette[j];
    const Colour c = ColourOf(j);
    // A repeated colour keeps its palette slot, but only its first index enters distinct_, the
    // counts and the grey table, so no mapping is built on the later copies.
    const bool duplicate = std::any_of(distinct_.begin(), distinct_.begin() + distinctCount_,
                                       [&](BYTE e) { return ColourOf(e) == c; });
    if (duplicate) continue;
    distinct_[distinctCount_++] = static_cast<BYTE>(j);
    for (int ch = 0; ch < 3; ++ch) ++valueCount_[ch][c[ch]];
    if (c[0] == c[1] && c[1] == c[2]) {
      grey_[c[0]] = j;
      flags_[j] = 1;
      ++greyCount_;
    }
  }
  for (int ch = 0; ch < 3; ++ch)
    dominant_[ch] = static_cast<int>(std::max_element(valueCount_[ch].begin(), valueCount_[ch].end()) - valueCount_[ch].begin());
  FillGreyGaps();
  return true;
}

// Extends the grey entries to all 256 values, each taking the nearest grey, the higher one on a
// tie: with greys 0 and 5, values 1 and 2 go to 0, 3 and 4 to 5. Without greys every value gets
// entry 0, so later lookups stay in range.
void CDecPaletteTreePalHue::FillGreyGaps() {
  std::vector<int> values;
  for (int v = 0; v < 256; ++v)
    if (grey_[v] >= 0) values.push_back(v);
  if (values.empty()) {
    grey_.fill(0);
    return;
  }
  for (int v = 0; v < values.front(); ++v) grey_[v] = grey_[values.front()];
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    const int k = values[i], l = values[i + 1], middle = (k + l + 1) / 2;
    for (int v = k + 1; v < l; ++v) grey_[v] = v < middle ? grey_[k] : grey_[l];
  }
  for (int v = values.back() + 1; v < 256; ++v) grey_[v] = grey_[values.back()];
}

bool CDecPaletteTreePalHue::AllocateWork() {
  FreeWork(true);
  try {
    AllocateTree(256);
    general_.reset(new int32_t[kIndexCells]());
    lookup_.reset(new BYTE[2 * 65536]());
    lists_.assign(256, {});
  } catch (const std::bad_alloc&) {
    FreeWork(true);
    return false;
  }
  return true;
}

// lookup_ outlives a partial release because MakeMapper still copies it for kinds 6 and up;
// general_ is not needed once FinalTable has run.
void CDecPaletteTreePalHue::FreeWork(bool all) {
  CDecPaletteTree::FreeWork(all);
  general_.reset();
  lists_.clear();
  lists_.shrink_to_fit();
  if (all) lookup_.reset();
}

// The palette is fixed in advance, so the rows are only counted.
bool CDecPaletteTreePalHue::AddLines(const BYTE* /*rows*/, UINT count) {
  rowsAdded_ += static_cast<int>(count);
  return true;
}

int64_t CDecPaletteTreePalHue::Distance(int entry, const Colour& c) const {
  const Colour e = ColourOf(entry);
  const int64_t db = e[0] - c[0], dg = e[1] - c[1], dr = e[2] - c[2];
  return db * db + dg * dg + dr * dr;
}

template <class F>
void CDecPaletteTreePalHue::ForEachCell(F f, bool plainSamples) const {
  for (int i = 0; i < 128; ++i) {
    for (int j = 0; j < 128; ++j) {
      for (int k = 0; k < 128; ++k) {
        const Colour c = plainSamples ? Colour{2 * i, 2 * j, 2 * k} : Colour{Sample(i), Sample(j), Sample(k)};
        f(static_cast<int64_t>(i) * 16384 + j * 128 + k, c);
      }
    }
  }
}

// Angle of a over b with 256 steps to a turn. The ratio of the smaller to the larger side is
// looked up for the first eighth, then mirrored into the right octant. For a = 3, b = -4 the ratio
// index is 96, the table gives 26, and 128 - 26 = 102. Two zeros give 0.
int CDecPaletteTreePalHue::IntegerAtan(int a, int b) const {
  if (a == 0) return b >= 0 ? 0 : 128;
  if (b == 0) return a > 0 ? 64 : 192;
  const int aa = std::abs(a), ab = std::abs(b);
  int e = 32;
  if (aa != ab) {
    e = atan_[std::min(127, ((std::min(aa, ab) * 256) / std::max(aa, ab) + 1) / 2)];
    if (aa > ab) e = 64 - e;
  }
  if (b > 0) return a >= 0 ? e : (256 - e) & 255;
  return a >= 0 ? 128 - e : 128 + e;
}

int CDecPaletteTreePalHue::ComputePalette() {
  if (!WorkReady()) return 0;
  kind_ = 1;
  others_.clear();
  FindCube();
  if (greyCount_ == distinctCount_) {
    kind_ = 4;
  } else if (distinctCount_ < 16) {
    SmallPaletteRule();
  } else {
    // Greys above a third select the grey kind, though AnalyseChannels may still replace it. A
    // cube is never overridden: with at most 256 entries it has 46 greys at the most, and 216 / 3
    // is already 72.
    if (distinctCount_ / 3 < greyCount_) kind_ = 4;
    if (kind_ != 2) AnalyseChannels();
    if (kind_ > 1) {
      for (int i = 0; i < distinctCount_ && static_cast<int>(others_.size()) < kMaxOthers; ++i)
        if (flags_[distinct_[i]] == 0) others_.push_back(distinct_[i]);
      // An even kind is a pure structure; the next odd number is the same structure with outside
      // entries.
      if (!others_.empty()) ++kind_;
    }
    if (NeedsIndexTable()) {
      // Below the cap others_ is known to be complete, so a plain search will do; at the cap it
      // may be cut short, and the tree over all distinct colours is used.
      if (kind_ > 1 && static_cast<int>(others_.size()) < kMaxOthers) {
        NearestOfOthers();
      } else {
        KdTreeRule();
      }
    }
  }
  FinalTable();
  resultCount_ = target_;
  built_ = true;
  return resultCount_;
}

bool CDecPaletteTreePalHue::FindCube() {
  if (distinctCount_ < 216) return false;
  int cube = 0;
  for (int i = 0; i < distinctCount_; ++i) {
    const Colour c = ColourOf(distinct_[i]);
    cube += IsCubeValue(c[0]) && IsCubeValue(c[1]) && IsCubeValue(c[2]);
  }
  // The colours are distinct and only 6 * 6 * 6 qualify, so a count of 216 means that each one is
  // present.
  if (cube != 216) return false;
  kind_ = 2;
  for (int i = 0; i < distinctCount_; ++i) {
    const int e = distinct_[i];
    const Colour c = ColourOf(e);
    const bool inCube = IsCubeValue(c[0]) && IsCubeValue(c[1]) && IsCubeValue(c[2]);
    flags_[e] = inCube ? 1 : 0;
    // grey_ changes meaning here: it now holds the cube, with blue as the highest digit. Blue 51,
    // green 102, red 255 lands at 36 + 12 + 5 = 53.
    if (inCube) grey_[36 * level_[c[0]] + 6 * level_[c[1]] + level_[c[2]]] = e;
  }
  return true;
}

// Sorts each colour under the set of channels in which it lies within 2 of the dominant value.
// Sets 0 and 7 are passed over, as they fix nothing or leave nothing free. Of 60 colours a set
// needs more than 20, or more than 30 when it stands alone; equal counts favour the lower mask.
int CDecPaletteTreePalHue::SignificantMasks(std::array<int, 2>& masks) const {
  std::array<int, 8> counts{};
  for (int i = 0; i < distinctCount_; ++i) {
    const Colour c = ColourOf(distinct_[i]);
    int mask = 0;
    for (int ch = 0; ch < 3; ++ch)
      if (std::abs(c[ch] - dominant_[ch]) <= 2) mask |= kMaskBit[ch];
    counts[mask] = std::min(counts[mask] + 1, 255);
  }
  std::vector<int> significant;
  for (int m = 1; m <= 6; ++m)
    if (counts[m] > distinctCount_ / 3) significant.push_back(m);
  std::stable_sort(significant.begin(), significant.end(), [&](int x, int y) { return counts[x] > counts[y]; });
  const int found = static_cast<int>(std::min<size_t>(significant.size(), 2));
  for (int i = 0; i < found; ++i) masks[i] = significant[i];
  // A single significant mask gives a structure only when it holds more than half of the entries.
  if (found == 1 && counts[masks[0]] <= distinctCount_ / 2) return 0;
  return found;
}

// Tests only the channels in the mask, so a colour near the dominant value in all three is flagged
// too, and a later call overwrites the flag of an earlier one.
void CDecPaletteTreePalHue::FlagNearDominant(int mask, BYTE flag) {
  for (int i = 0; i < distinctCount_; ++i) {
    const int e = distinct_[i];
    const Colour c = ColourOf(e);
    bool near = true;
    for (int ch = 0; ch < 3; ++ch)
      if ((mask & kMaskBit[ch]) != 0 && std::abs(c[ch] - dominant_[ch]) > 2) near = false;
    if (near) flags_[e] = flag;
  }
}

// With flaggedFreeOnly every colour competes, and a flagged one is measured in the two free
// channels alone, its deviation of up to 2 in the fixed one being ignored. Otherwise only flagged
// colours compete, at full distance.
void CDecPaletteTreePalHue::FillPlane(BYTE* table, int fixed, const std::array<int, 2>& free, BYTE flag,
                                      bool flaggedFreeOnly) {
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      Colour point{};
      point[fixed] = dominant_[fixed];
      point[free[0]] = x;
      point[free[1]] = y;
      int best = distinct_[0];
      int64_t bestDist = INT64_MAX;
      for (int i = 0; i < distinctCount_; ++i) {
        const int e = distinct_[i];
        const bool flagged = flags_[e] == flag;
        if (!flaggedFreeOnly && !flagged) continue;
        int64_t d = Distance(e, point);
        if (flaggedFreeOnly && flagged) {
          const Colour c = ColourOf(e);
          d = int64_t{c[free[0]] - x} * (c[free[0]] - x) + int64_t{c[free[1]] - y} * (c[free[1]] - y);
        }
        if (d < bestDist) best = e, bestDist = d;
      }
      table[x * 256 + y] = static_cast<BYTE>(best);
    }
  }
}

// Unlike FillPlane, this lets unflagged colours compete in both modes. It writes only the first
// 256 bytes of its table.
void CDecPaletteTreePalHue::FillLine(BYTE* table, int fixedMask, int free, BYTE flag, bool flaggedFreeOnly) {
  for (int v = 0; v < 256; ++v) {
    Colour point{};
    for (int ch = 0; ch < 3; ++ch) point[ch] = (fixedMask & kMaskBit[ch]) != 0 ? dominant_[ch] : v;
    int best = distinct_[0];
    int64_t bestDist = INT64_MAX;
    for (int i = 0; i < distinctCount_; ++i) {
      const int e = distinct_[i];
      int64_t d = Distance(e, point);
      if (flaggedFreeOnly && flags_[e] == flag) {
        const int64_t df = ColourOf(e)[free] - v;
        d = df * df;
      }
      if (d < bestDist) best = e, bestDist = d;
    }
    table[v] = static_cast<BYTE>(best);
  }
}

void CDecPaletteTreePalHue::AnalyseChannels() {
  std::array<int, 2> masks{};
  const int found = SignificantMasks(masks);
  if (found == 0) return;
  const auto channels = [](int mask) {
    std::vector<int> in, out;
    for (int ch = 0; ch < 3; ++ch) ((mask & kMaskBit[ch]) != 0 ? in : out).push_back(ch);
    return std::pair{in, out};
  };
  if (found == 1) {
    const auto [in, out] = channels(masks[0]);
    std::fill(flags_.begin(), flags_.end(), 0);
    FlagNearDominant(masks[0], 1);
    if (in.size() == 1) {
      kind_ = 8;
      free_ = {out[0], out[1]};
      FillPlane(lookup_.get(), in[0], free_, 1, true);
    } else {
      kind_ = 6;
      free_ = {out[0], out[0]};
      FillLine(lookup_.get(), masks[0], out[0], 1, true);
    }
    return;
  }
  kind_ = 10;
  std::fill(flags_.begin(), flags_.end(), 0);
  for (int g = 0; g < 2; ++g) {
    const auto [in, out] = channels(masks[g]);
    const BYTE flag = static_cast<BYTE>(g + 1);
    BYTE* table = lookup_.get() + g * 65536;
    // Each group must be flagged and filled before the next is flagged: a colour near both belongs
    // to the first table as well, but ends with flag 2.
    FlagNearDominant(masks[g], flag);
    if (in.size() == 1) {
      groups_[g] = GroupRecord{static_cast<BYTE>(out[0]), static_cast<BYTE>(out[1]), 1};
      FillPlane(table, in[0], {out[0], out[1]}, flag, false);
    } else {
      groups_[g] = GroupRecord{static_cast<BYTE>(out[0]), static_cast<BYTE>(out[0]), 2};
      FillLine(table, masks[g], out[0], flag, false);
    }
  }
}

// A cell near the grey axis is matched by luminance among low-chroma entries, provided there are
// at least two, since one alone would swallow all greys. Otherwise the score joins luminance and
// hue: 10 levels and 10 hue steps apart cost 100 + 200 = 300.
void CDecPaletteTreePalHue::SmallPaletteRule() {
  const auto luminance = [](const Colour& c) { return (151 * c[1] + 77 * c[2] + 28 * c[0] + 128) >> 8; };
  for (int i = 0; i < distinctCount_; ++i) {
    const Colour c = ColourOf(distinct_[i]);
    const int y = luminance(c), dr = c[2] - y, db = c[0] - y;
    lhc_[distinct_[i]] = {y, IntegerAtan(dr, db), static_cast<int>(std::sqrt(static_cast<double>(dr * dr + db * db)) + 0.5)};
  }
  ForEachCell(
      [&](int64_t cell, const Colour& c) {
        const int y = luminance(c), dr = c[2] - y, db = c[0] - y;
        const bool bright = y > 127;
        int best = -1;
        if (dr * dr + db * db < (bright ? brightRadius_ : darkRadius_)) {
          const int limit = bright ? 32 : 28;
          int candidates = 0, bestDist = INT32_MAX;
          for (int i = 0; i < distinctCount_; ++i) {
            const auto& e = lhc_[distinct_[i]];
            if (e[2] >= limit) continue;
            ++candidates;
            const int d = (e[0] - y) * (e[0] - y);
            if (d < bestDist) best = distinct_[i], bestDist = d;
          }
          if (candidates < 2) best = -1;
        }
        if (best < 0) {
          const int hue = IntegerAtan(dr, db);
          int bestDist = INT32_MAX;
          for (int i = 0; i < distinctCount_; ++i) {
            const auto& e = lhc_[distinct_[i]];
            const int d = (e[0] - y) * (e[0] - y) + 2 * (e[1] - hue) * (e[1] - hue);
            if (d < bestDist) best = distinct_[i], bestDist = d;
          }
        }
        general_[cell] = best;
      },
      true);
}

// Needs a non-empty others_. Structured entries are left out, so this table is not the final
// answer until FinalTable has run the mapper over it.
void CDecPaletteTreePalHue::NearestOfOthers() {
  ForEachCell([&](int64_t cell, const Colour& c) {
    int best = others_[0];
    int64_t bestDist = INT64_MAX;
    for (BYTE e : others_) {
      const int64_t d = Distance(e, c);
      if (d < bestDist) best = e, bestDist = d;
    }
    general_[cell] = best;
  });
}

void CDecPaletteTreePalHue::ProjectBox(const Node& box, int channelA, uint32_t* projA, int channelB,
                                       uint32_t* projB) const {
  for (int i = 0; i < distinctCount_; ++i) {
    const Colour c = ColourOf(distinct_[i]);
    bool inside = true;
    for (int ch = 0; ch < 3; ++ch) inside = inside && c[ch] >= box.lower[ch] && c[ch] <= box.upper[ch];
    if (!inside) continue;
    ++projA[c[channelA]];
    ++projB[c[channelB]];
  }
}

// Asks for as many leaves as there are distinct colours, cut at midpoints. Each leaf takes the
// first colour found in its box; a box without one falls back to distinct_[0]. A cell descends to
// a leaf, and only that colour's neighbour list is searched instead of the whole palette.
void CDecPaletteTreePalHue::KdTreeRule() {
  for (int ch = 0; ch < 3; ++ch) std::copy(valueCount_[ch].begin(), valueCount_[ch].end(), Projection(ch));
  SetRootBox(static_cast<uint32_t>(distinctCount_));
  SplitNodes(distinctCount_, NodeChoice::kFirst, MidpointSplit);
  for (int n = 0; n < nodeCount_; ++n) {
    const Node& node = nodes_[n];
    leafEntry_[n] = distinct_[0];
    if (!node.IsLeaf()) continue;
    for (int i = 0; i < distinctCount_; ++i) {
      const Colour c = ColourOf(distinct_[i]);
      if (c[0] >= node.lower[0] && c[0] <= node.upper[0] && c[1] >= node.lower[1] && c[1] <= node.upper[1] &&
          c[2] >= node.lower[2] && c[2] <= node.upper[2]) {
        leafEntry_[n] = distinct_[i];
        break;
      }
    }
  }
  BuildOctantLists();
  const bool nonGreyOnly = kind_ == 4 || kind_ == 5;
  ForEachCell([&](int64_t cell, const Colour& c) {
    int n = 0;
    while (!nodes_[n].IsLeaf()) {
      const Node& node = nodes_[n];
      // Clearing the low bit on both sides keeps each two-value cell on one side of a cut: with a
      // split at 101, sample 100 already goes to the upper child.
      n = node.firstChild + ((node.splitValue & 0xFE) <= (c[node.splitChannel] & 0xFE) ? 1 : 0);
    }
    const int entry = leafEntry_[n];
    // The grey chosen by luminance is the first candidate and may win against the list; that is
    // why kinds 4 and 5 can skip flagged greys below.
    int best = grey_[(151 * c[1] + 28 * c[0] + 77 * c[2] + 128) >> 8];
    int64_t bestDist = Distance(best, c);
    for (int j = 0; j < listLength_[entry]; ++j) {
      const int e = lists_[entry][j];
      if (nonGreyOnly && flags_[e] != 0) continue;
      const int64_t d = Distance(e, c);
      if (d < bestDist) best = e, bestDist = d;
    }
    general_[cell] = best;
  });
}

// Finds for each colour the four nearest per octant by insertion, with green weighted double: 10
// put into 5, 9, 12, 20 leaves 5, 9, 10, 12. The colour itself falls into octant 0 at distance 0
// and so heads its own list.
void CDecPaletteTreePalHue::BuildOctantLists() {
  struct Near {
    int entry;
    int64_t dist;
  };
  for (int i = 0; i < distinctCount_; ++i) {
    const int e = distinct_[i];
    const Colour ce = ColourOf(e);
    std::array<std::array<Near, 4>, 8> octant{};
    std::array<int, 8> count{};
    for (int j = 0; j < distinctCount_; ++j) {
      const int o = distinct_[j];
      const Colour co = ColourOf(o);
      const int number = 4 * (co[0] < ce[0]) + 2 * (co[1] < ce[1]) + (co[2] < ce[2]);
      const int64_t db = co[0] - ce[0], dg = co[1] - ce[1], dr = co[2] - ce[2];
      const Near candidate{o, dr * dr + 2 * dg * dg + db * db};
      auto& list = octant[number];
      int& n = count[number];
      int at = n;
      while (at > 0 && list[at - 1].dist > candidate.dist) --at;
      if (at >= 4) continue;
      for (int k = std::min(n, 3); k > at; --k) list[k] = list[k - 1];
      list[at] = candidate;
      n = std::min(n + 1, 4);
    }
    int length = 0;
    for (int number = 0; number < 8; ++number) {
      for (int k = 0; k < count[number]; ++k) {
        // The first two of an octant are taken at any distance, a third or fourth only under 4, so
        // a list has at most 32 entries.
        if (k >= 2 && octant[number][k].dist >= 4) break;
        lists_[e][length++] = static_cast<BYTE>(octant[number][k].entry);
      }
    }
    listLength_[e] = static_cast<BYTE>(length);
  }
}

// The mapper gets copies of what its kind needs and owns table, so it does not depend on this
// object's later state.
std::unique_ptr<CDecPaletteTreePalHue::CConvertIndexTreePalHue> CDecPaletteTreePalHue::MakeMapper(
    std::unique_ptr<int32_t[]> table) const {
  std::unique_ptr<CConvertIndexTreePalHue> m;
  switch (kind_) {
    case 1: m = std::make_unique<CConvertIndexTreePalHuePalB>(); break;
    case 2: m = std::make_unique<CConvertIndexTreePalHueStdA>(); break;
    case 3: m = std::make_unique<CConvertIndexTreePalHueStdB>(); break;
    case 4: m = std::make_unique<CConvertIndexTreePalHueGray>(); break;
    case 5: m = std::make_unique<CConvertIndexTreePalHueGrayMeny>(); break;
    case 6: m = std::make_unique<CConvertIndexTreePalHueLineA>(); break;
    case 7: m = std::make_unique<CConvertIndexTreePalHueLineB>(); break;
    case 8: m = std::make_unique<CConvertIndexTreePalHuePhaseA>(); break;
    case 9: m = std::make_unique<CConvertIndexTreePalHuePhaseB>(); break;
    default: m = std::make_unique<CConvertIndexTreePalHueOther>(); break;
  }
  const bool withPalette = kind_ == 3 || kind_ == 5 || kind_ >= 7;
  const bool withLookups = kind_ >= 6;
  const bool withCube = kind_ == 2 || kind_ == 3;
  const bool withGrey = kind_ == 4 || kind_ == 5;
  if (withPalette) {
    m->palette_.reset(new RGBQUAD[256]);
    std::copy(palette_.begin(), palette_.end(), m->palette_.get());
  }
  if (withLookups) {
    m->lookup_.reset(new BYTE[2 * 65536]);
    std::copy(lookup_.get(), lookup_.get() + 2 * 65536, m->lookup_.get());
  }
  if (withCube) {
    m->level_.reset(new int32_t[256]);
    std::copy(level_.begin(), level_.end(), m->level_.get());
  }
  if (withCube || withGrey) {
    m->grey_.reset(new int32_t[256]);
    std::copy(grey_.begin(), grey_.end(), m->grey_.get());
  }
  m->free_ = free_;
  m->groups_ = groups_;
  m->noIndexTable_ = kind_ == 10;
  m->table_ = std::move(table);
  return m;
}

void CDecPaletteTreePalHue::FinalTable() {
  // The final table is what the mapper answers at each cell's sample colour, with the general
  // table in place of the final one.
  const bool withTable = NeedsIndexTable();
  // general_ is only lent: the mapper reads it while the loop writes histogram_, and it is taken
  // back afterwards.
  auto mapper = MakeMapper(withTable ? std::move(general_) : nullptr);
  uint32_t* table = histogram_.get();
  ForEachCell([&](int64_t cell, const Colour& c) { table[cell] = static_cast<uint32_t>(mapper->Map(c[2], c[1], c[0])); });
  if (withTable) general_ = std::move(mapper->table_);
}

std::unique_ptr<CConvertIndex> CDecPaletteTreePalHue::CreateConvertIndex() {
  if (!built_) return nullptr;
  std::unique_ptr<int32_t[]> table;
  if (NeedsIndexTable()) {
    table = CopyIndexTable(nullptr);
    if (!table) return nullptr;
  }
  try {
    return MakeMapper(std::move(table));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The mappers.

CDecPaletteTreePalHue::CConvertIndexTreePalHue::~CConvertIndexTreePalHue() = default;

int CDecPaletteTreePalHue::CConvertIndexTreePalHue::Nearer(int current, int candidate, int red, int green,
                                                          int blue) const {
  const auto distance = [&](int entry) {
    const RGBQUAD& e = palette_[entry];
    const int db = e.rgbBlue - blue, dg = e.rgbGreen - green, dr = e.rgbRed - red;
    return db * db + dg * dg + dr * dr;
  };
  // On equal distances the current entry stays.
  return distance(candidate) < distance(current) ? candidate : current;
}

// One fixed channel leaves two free ones to index a plane; with two fixed, first and second are
// the same channel and one index suffices.
int CDecPaletteTreePalHue::CConvertIndexTreePalHue::Group(int group, int red, int green, int blue) const {
  const GroupRecord& g = groups_[group];
  if (g.fixedChannels == 1) return Plane(group, Channel(g.first, red, green, blue), Channel(g.second, red, green, blue));
  return Line(group, Channel(g.first, red, green, blue));
}

}  // namespace imgops
