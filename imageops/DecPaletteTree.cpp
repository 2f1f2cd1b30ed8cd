/*
 * Reduces a 24-bit image to at most 256 colours by cutting the box of used colours in two again
 * and again near its pixel median. Init sets the sizes and allocates, AddLines can be called
 * repeatedly to count pixels, and Build then splits boxes, averages each leaf into a palette entry
 * and frees the working arrays. The cell counts and the inverse colour table share one array, so
 * the counts are gone once the table is filled. Each node finds its per-channel counts through
 * projection numbers into a common pool.
 */
#include "imageops/DecPaletteTree.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <numeric>

namespace imgops {

namespace {

constexpr std::array<int64_t, 3> kCellStride = {16384, 128, 1};

// First bin in from..to (inclusive) whose count is not zero, else fallback.
int FirstNonZero(const uint32_t* p, int from, int to, int fallback) {
  for (int x = from; x <= to; ++x)
    if (p[x] != 0) return x;
  return fallback;
}

// Last bin in from..to (searched downward from to) whose count is not zero, else fallback.
int LastNonZero(const uint32_t* p, int from, int to, int fallback) {
  for (int x = to; x >= from; --x)
    if (p[x] != 0) return x;
  return fallback;
}

}  // namespace

CDecPaletteTree::~CDecPaletteTree() = default;

bool CDecPaletteTree::Init(int /*height*/, int width, int stride, int colors) {
  // The upper limit keeps every palette index within a byte.
  if (colors < 3 || colors > 256) return false;
  width_ = width;
  stride_ = stride;
  target_ = colors;
  // A provisional size; ComputePalette raises it to the full target.
  resultCount_ = colors - 2;
  rowsAdded_ = 0;
  built_ = false;
  if (!AllocateWork()) return false;
  // Entries that no leaf claims stay white, since the result size is the target even when an image
  // yields fewer leaves.
  palette_.fill(RGBQUAD{255, 255, 255, 255});
  return true;
}

bool CDecPaletteTree::AllocateWork() {
  // The old arrays go first, so two sets are not held at once.
  FreeWork(true);
  try {
    AllocateTree(128);
  } catch (const std::bad_alloc&) {
    FreeWork(true);
    return false;
  }
  return true;
}

void CDecPaletteTree::AllocateTree(int bins) {
  bins_ = bins;
  // The trailing parentheses zero the arrays, which AddLines relies on because it only increments.
  histogram_.reset(new uint32_t[kIndexCells]());
  pool_.reset(new uint32_t[static_cast<int64_t>(kProjections) * bins]());
  nodes_.reset(new Node[kMaxNodes]());
  neighbours_.reset(new BYTE[256 * kMaxNeighbours]());
  // Projections 0 to 2 belong to the root and are filled by AddLines; splits take theirs from 3
  // on.
  nextProjection_ = 3;
  nodeCount_ = splittable_ = unsplittable_ = 0;
  entryCount_.fill(0);
  neighbourCount_.fill(0);
}

void CDecPaletteTree::FreeWork(bool all) {
  pool_.reset();
  nodes_.reset();
  neighbours_.reset();
  // The histogram outlives Build because it then holds the inverse table that CopyIndexTable
  // reads.
  if (all) histogram_.reset();
}

bool CDecPaletteTree::AddLines(const BYTE* rows, UINT count) {
  if (!histogram_ || !pool_ || rows == nullptr) return false;
  uint32_t* hist = histogram_.get();
  uint32_t* blue = Projection(0);
  uint32_t* green = Projection(1);
  uint32_t* red = Projection(2);
  ForEachPixel(rows, count, [=](int b, int g, int r) {
    // Halving gives 0 to 127 per channel: blue 200, green 100, red 50 land in bins 100, 50, 25,
    // which is cell 1644825.
    b >>= 1, g >>= 1, r >>= 1;
    ++hist[b * 16384 + g * 128 + r];
    ++blue[b];
    ++green[g];
    ++red[r];
  });
  return true;
}

bool CDecPaletteTree::Build(bool compute) {
  if (!WorkReady()) return false;
  if (compute) ComputePalette();
  // This releases the pool and nodes, so a second Build fails until Init has run again.
  FreeWork(false);
  return true;
}

int CDecPaletteTree::GetPaletteTriples(BYTE* out) {
  if (!built_) return -1;
  for (int i = 0; i < resultCount_; ++i) {
    const RGBQUAD e = OutputEntry(i);
    out[3 * i] = e.rgbBlue;
    out[3 * i + 1] = e.rgbGreen;
    out[3 * i + 2] = e.rgbRed;
  }
  return resultCount_;
}

int CDecPaletteTree::GetPalette(RGBQUAD* out) {
  if (resultCount_ == 0) return -1;
  // A null out asks only for the number of entries.
  if (out == nullptr) return resultCount_;
  for (int i = 0; i < resultCount_; ++i) out[i] = OutputEntry(i);
  return resultCount_;
}

std::unique_ptr<int32_t[]> CDecPaletteTree::CopyIndexTable(int* count) {
  if (count != nullptr) *count = 0;
  if (!histogram_) return nullptr;
  std::unique_ptr<int32_t[]> copy(new (std::nothrow) int32_t[kIndexCells]);
  if (!copy) return nullptr;
  std::copy(histogram_.get(), histogram_.get() + kIndexCells, copy.get());
  if (count != nullptr) *count = static_cast<int>(kIndexCells);
  return copy;
}

std::unique_ptr<CConvertIndex> CDecPaletteTree::CreateConvertIndex() {
  auto table = CopyIndexTable(nullptr);
  if (!table) return nullptr;
  try {
    // The converter gets its own copy of the table, so it does not depend on the builder's
    // lifetime.
    return std::make_unique<CConvertIndexTree>(std::move(table), TreeOrderTable());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The order of steps matters: splitting reads the histogram, leaf means read the projections, the
// neighbour lists need finished colours, and the inverse table comes last because it destroys the
// histogram.
int CDecPaletteTree::ComputePalette() {
  if (!WorkReady()) return 0;
  SetRootBox(static_cast<uint32_t>(static_cast<int64_t>(width_) * rowsAdded_));
  SplitNodes(target_, NodeChoice::kWeighted, MedianSplit);
  const int entries = NumberLeaves();
  for (int i = 0; i < nodeCount_; ++i) {
    const Node& leaf = nodes_[i];
    if (!leaf.IsLeaf()) continue;
    int b = LeafMean(leaf, 0), g = LeafMean(leaf, 1), r = LeafMean(leaf, 2);
    SnapLeafColour(b, g, r);
    palette_[leaf.priority] = RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 255};
    entryCount_[leaf.priority] = leaf.count;
  }
  BuildNeighbourLists(entries, std::min(kMaxNeighbours, target_), {1, 1, 1});
  FillInverseTable(nullptr);
  resultCount_ = target_;
  built_ = true;
  return resultCount_;
}

int CDecPaletteTree::MedianSplit(int /*lower*/, int median, int /*upper*/) { return median; }

// Picks the widest channel; equal extents favour the lower channel number. The crossed bounds of
// an empty box give a negative extent, which becomes 0 so that the box is left alone.
void CDecPaletteTree::ChooseSplitChannel(Node& node) const {
  int best = 0, extent = node.upper[0] - node.lower[0];
  for (int c = 1; c < 3; ++c) {
    const int e = node.upper[c] - node.lower[c];
    if (e > extent) best = c, extent = e;
  }
  node.splitChannel = static_cast<uint8_t>(best);
  node.priority = static_cast<uint8_t>(std::max(extent, 0));
}

void CDecPaletteTree::SetRootBox(uint32_t count) {
  Node& root = nodes_[0];
  root = Node{};
  for (int c = 0; c < 3; ++c) {
    const uint32_t* p = Projection(c);
    // Shrinks the box to the occupied bins. With no pixels both bounds end at the last bin, so the
    // extent is 0 and the root stays a single leaf.
    const int lower = FirstNonZero(p, 0, bins_ - 2, bins_ - 1);
    root.lower[c] = static_cast<uint8_t>(lower);
    root.upper[c] = static_cast<uint8_t>(LastNonZero(p, lower + 1, bins_ - 1, lower));
    root.projection[c] = static_cast<uint16_t>(c);
  }
  root.count = count;
  ChooseSplitChannel(root);
  nodeCount_ = 1;
  splittable_ = 1;
  unsplittable_ = 0;
  nextProjection_ = 3;
}

// Priority 0 marks inner nodes as well as boxes that cannot be split, and -1 means no candidate is
// left. Ties keep the lowest node number. When weighted, extent 10 with 500 pixels (5000) beats
// extent 100 with 40 (4000).
int CDecPaletteTree::ChooseNode(NodeChoice choice) const {
  int best = -1;
  double bestProduct = 0.0;
  for (int i = 0; i < nodeCount_; ++i) {
    const Node& n = nodes_[i];
    if (n.priority == 0) continue;
    if (choice == NodeChoice::kFirst) return i;
    const double product = choice == NodeChoice::kWeighted ? static_cast<double>(n.priority) * n.count : n.priority;
    if (product > bestProduct) best = i, bestProduct = product;
  }
  return best;
}

void CDecPaletteTree::SplitNodes(int leaves, NodeChoice choice, SplitPoint point) {
  // The two counters add up to the number of leaves, and each split adds one leaf, two nodes and
  // four projections. Reaching 256 leaves takes 255 splits, so 511 nodes and 1023 projections,
  // just inside the limits.
  while (splittable_ > 0 && splittable_ + unsplittable_ < leaves && nodeCount_ + 2 <= kMaxNodes &&
         nextProjection_ + 4 <= kProjections) {
    const int number = ChooseNode(choice);
    if (number < 0) return;
    SplitNode(number, point);
  }
}

void CDecPaletteTree::SplitNode(int number, SplitPoint point) {
  Node& parent = nodes_[number];
  const int c = parent.splitChannel;
  const int lower = parent.lower[c], upper = parent.upper[c];
  const uint32_t* p = Projection(parent.projection[c]);
  const uint32_t half = parent.count >> 1;
  // Finds the first bin where the running count reaches half; a median split gives that bin to the
  // upper child. Counts 1, 2, 5, 2 in bins 10 to 13 have half 5 and reach 8 at bin 12, so the
  // children hold 3 and 7 pixels. Staying within lower + 1 to upper leaves each side at least one
  // bin.
  int median = lower + 1;
  if (p[lower] < half) {
    uint64_t total = p[lower];
    for (median = lower + 1; median < upper; ++median) {
      total += p[median];
      if (total >= half) break;
    }
  }
  const int s = point(lower, median, upper);
  uint64_t lowerCount = 0;
  for (int x = lower; x < s; ++x) lowerCount += p[x];

  const int first = nodeCount_;
  Node& lo = nodes_[first];
  Node& hi = nodes_[first + 1];
  // The copies keep the parent's projection of the split channel: inside a child's narrower range
  // the counts are the same, so only the other two channels need new projections.
  lo = parent;
  hi = parent;
  // 0 can mean no child because node 0 is the root.
  lo.firstChild = hi.firstChild = 0;
  lo.splitValue = hi.splitValue = 0;
  lo.count = static_cast<uint32_t>(lowerCount);
  hi.count = parent.count - lo.count;
  lo.upper[c] = static_cast<uint8_t>(LastNonZero(p, lower + 1, s - 1, lower));
  hi.lower[c] = static_cast<uint8_t>(FirstNonZero(p, s, upper, upper));
  parent.splitValue = static_cast<uint16_t>(s);
  parent.firstChild = static_cast<uint16_t>(first);
  parent.priority = 0;

  const int a = c == 0 ? 1 : 0;
  const int b = c == 2 ? 1 : 2;
  for (Node* child : {&lo, &hi}) {
    const int projA = nextProjection_++;
    const int projB = nextProjection_++;
    uint32_t* pa = Projection(projA);
    uint32_t* pb = Projection(projB);
    std::fill(pa, pa + bins_, 0u);
    std::fill(pb, pb + bins_, 0u);
    // Runs while the child still has the parent's bounds on both channels; the resulting counts
    // then tighten them.
    ProjectBox(*child, a, pa, b, pb);
    const auto bound = [&](int channel, const uint32_t* proj, int projection) {
      const int plo = parent.lower[channel], phi = parent.upper[channel];
      child->projection[channel] = static_cast<uint16_t>(projection);
      child->lower[channel] = static_cast<uint8_t>(FirstNonZero(proj, plo, phi - 1, phi));
      child->upper[channel] = static_cast<uint8_t>(LastNonZero(proj, plo + 1, phi, plo));
    };
    bound(a, pa, projA);
    bound(b, pb, projB);
    // Bounds crossed over only in an empty box: nothing to split there.
    ChooseSplitChannel(*child);
  }
  nodeCount_ += 2;

  // The parent is no longer a splittable leaf, so two splittable children add just one, and a
  // mixed pair leaves splittable_ unchanged.
  const bool loSplits = lo.priority != 0, hiSplits = hi.priority != 0;
  if (loSplits && hiSplits) {
    ++splittable_;
  } else if (loSplits || hiSplits) {
    ++unsplittable_;
  } else {
    unsplittable_ += 2;
    --splittable_;
  }
}

void CDecPaletteTree::ProjectBox(const Node& box, int channelA, uint32_t* projA, int channelB,
                                 uint32_t* projB) const {
  const uint32_t* hist = histogram_.get();
  for (int b = box.lower[0]; b <= box.upper[0]; ++b) {
    for (int g = box.lower[1]; g <= box.upper[1]; ++g) {
      const uint32_t* row = hist + b * 16384 + g * 128;
      for (int r = box.lower[2]; r <= box.upper[2]; ++r) {
        const uint32_t v = row[r];
        if (v == 0) continue;
        const int coord[3] = {b, g, r};
        projA[coord[channelA]] += v;
        projB[coord[channelB]] += v;
      }
    }
  }
}

// Must run once, after the last split: a leaf's priority changes from extent to palette index, and
// a second pass would double the split values again. Split bin 64 becomes value 128.
int CDecPaletteTree::NumberLeaves(int first) {
  int next = first;
  for (int i = 0; i < nodeCount_; ++i) {
    Node& n = nodes_[i];
    if (!n.IsLeaf()) {
      n.splitValue = static_cast<uint16_t>(n.splitValue * 2);
      continue;
    }
    n.splitValue = 0;
    n.priority = static_cast<uint8_t>(next++);
  }
  return next - first;
}

// A rounded mean in 8-bit units, which are twice the bin. Bins 10 and 11 holding 1 and 3 pixels
// give t = 4 and w = 3, so 20 + (2 + 6) / 4 = 22.
int CDecPaletteTree::LeafMean(const Node& leaf, int channel) const {
  const uint32_t* p = Projection(leaf.projection[channel]);
  const int lower = leaf.lower[channel], upper = leaf.upper[channel];
  const int64_t extent = upper - lower;
  // Damps the peaks of a wide, heavily filled box the way the weights have always been damped.
  const bool limit = extent > 0 && static_cast<int64_t>(leaf.count >> 16) * extent >= 32768;
  // For extent 64 the cap applies from 33554432 pixels on. Testing the extent also avoids a
  // division by zero.
  const uint64_t cap = extent > 0 ? leaf.count / static_cast<uint64_t>(extent) + 1 : 0;
  // 64-bit sums: the weighted sum of a large scan overflows 32 bits.
  uint64_t t = 0, w = 0;
  for (int x = lower; x <= upper; ++x) {
    uint64_t v = p[x];
    if (limit && x > lower) v = std::min(v, cap);
    t += v;
    w += static_cast<uint64_t>(x - lower) * v;
  }
  // An empty box has no mean and takes its midpoint.
  if (t == 0) return (2 * lower + 2 * upper + 1) / 2;
  return static_cast<int>(2 * lower + (t / 2 + 2 * w) / t);
}

void CDecPaletteTree::SnapLeafColour(int& blue, int& green, int& red) {
  // Without snapping white is out of reach, since halved bins give a mean of at most 254.
  // Near-greys are then averaged: 100, 101, 102 become 101.
  blue = Snap(blue);
  green = Snap(green);
  red = Snap(red);
  if (std::abs(blue - green) < 3 && std::abs(blue - red) < 3 && std::abs(green - red) < 3)
    blue = green = red = (blue + green + red + 1) / 3;
  MergeClosePair(blue, green, red);
}

void CDecPaletteTree::MergeClosePair(int& blue, int& green, int& red) {
  int* pairs[3][2] = {{&blue, &green}, {&blue, &red}, {&green, &red}};
  // Starting at 6 with a strict comparison rejects differences of 6 or more and gives ties to the
  // earlier pair: 100, 104, 150 becomes 102, 102, 150.
  int best = -1, bestDiff = 6;
  for (int i = 0; i < 3; ++i) {
    const int d = std::abs(*pairs[i][0] - *pairs[i][1]);
    if (d < bestDiff) best = i, bestDiff = d;
  }
  if (best < 0) return;
  const int v = (*pairs[best][0] + *pairs[best][1] + 1) / 2;
  *pairs[best][0] = *pairs[best][1] = v;
}

void CDecPaletteTree::BuildNeighbourLists(int entries, int k, const std::array<int, 3>& weights) {
  std::array<int, 256> order{};
  std::array<int64_t, 256> dist{};
  for (int i = 0; i < entries; ++i) {
    const RGBQUAD& e = palette_[i];
    for (int j = 0; j < entries; ++j) {
      const RGBQUAD& o = palette_[j];
      const int db = e.rgbBlue - o.rgbBlue, dg = e.rgbGreen - o.rgbGreen, dr = e.rgbRed - o.rgbRed;
      dist[j] = int64_t{weights[0]} * db * db + int64_t{weights[1]} * dg * dg + int64_t{weights[2]} * dr * dr;
    }
    std::iota(order.begin(), order.begin() + entries, 0);
    const int n = std::min(k, entries);
    // Here k must not exceed kMaxNeighbours, the fixed spacing of the lists. Comparing indexes on
    // equal distances keeps the order repeatable when colours coincide.
    std::partial_sort(order.begin(), order.begin() + n, order.begin() + entries,
                      [&](int x, int y) { return dist[x] != dist[y] ? dist[x] < dist[y] : x < y; });
    for (int j = 0; j < n; ++j) neighbours_[i * kMaxNeighbours + j] = static_cast<BYTE>(order[j]);
    neighbourCount_[i] = static_cast<BYTE>(n);
  }
}

void CDecPaletteTree::FillInverseTable(const BYTE* remap) {
  // Starts from the whole cube, not the root's shrunk box, so colours absent from the image get an
  // entry too.
  FillRegion(0, {0, 0, 0}, {127, 127, 127}, remap);
}

void CDecPaletteTree::FillRegion(int number, std::array<int, 3> lower, std::array<int, 3> upper,
                                 const BYTE* remap) {
  const Node& n = nodes_[number];
  if (!n.IsLeaf()) {
    // A cell goes to the upper child when its value (twice its bin) reaches the split value.
    const int c = n.splitChannel, k = n.splitValue >> 1;
    // Split value 128 gives k = 64: bins up to 63 go to the lower child, 64 and above to the
    // upper.
    std::array<int, 3> loUpper = upper, hiLower = lower;
    loUpper[c] = std::min(upper[c], k - 1);
    hiLower[c] = std::max(lower[c], k);
    if (lower[c] <= loUpper[c]) FillRegion(n.firstChild, lower, loUpper, remap);
    if (hiLower[c] <= upper[c]) FillRegion(n.firstChild + 1, hiLower, upper, remap);
    return;
  }
  const BYTE* list = neighbours_.get() + n.priority * kMaxNeighbours;
  const int length = neighbourCount_[n.priority];
  uint32_t* table = histogram_.get();
  // Only the neighbours of the leaf's entry are tried, not the whole palette, which limits the
  // work to 16 distances per cell. A tie keeps the entry listed first.
  for (int b = lower[0]; b <= upper[0]; ++b) {
    for (int g = lower[1]; g <= upper[1]; ++g) {
      for (int r = lower[2]; r <= upper[2]; ++r) {
        int best = list[0];
        int64_t bestDist = INT64_MAX;
        for (int j = 0; j < length; ++j) {
          const RGBQUAD& e = palette_[list[j]];
          const int db = 2 * b - e.rgbBlue, dg = 2 * g - e.rgbGreen, dr = 2 * r - e.rgbRed;
          const int64_t d = db * db + dg * dg + dr * dr;
          if (d < bestDist) best = list[j], bestDist = d;
        }
        table[b * 16384 + g * 128 + r] = remap != nullptr ? remap[best] : static_cast<uint32_t>(best);
      }
    }
  }
}

}  // namespace imgops
