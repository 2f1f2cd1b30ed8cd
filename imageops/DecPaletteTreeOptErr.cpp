/*
 * Cuts the pixel histogram into boxes, gives each leaf its mean colour and publishes the palette
 * in the order in which the tree is walked. Entries keep their leaf numbers internally; WalkTree
 * fills two mutually inverse tables between those numbers and output positions, which
 * FillInverseTable and OutputEntry then use.
 */
#include "imageops/DecPaletteTreeOptErr.h"

#include <algorithm>
#include <cstdlib>

namespace imgops {

bool CDecPaletteTreeOptErr::AllocateWork() {
  outputOrder_.fill(255);
  outputPosition_.fill(255);
  treeOrder_ = 0;
  return CDecPaletteTree::AllocateWork();
}

int CDecPaletteTreeOptErr::ComputePalette() {
  if (!WorkReady()) return 0;
  SetRootBox(static_cast<uint32_t>(static_cast<int64_t>(width_) * rowsAdded_));
  // PulledSplit shifts each cut from the median toward the middle: bounds 0 and 240 with median 30
  // give 363 / 6 = 60.
  SplitNodes(target_, NodeChoice::kWeighted, PulledSplit);
  const int entries = NumberLeaves();
  for (int i = 0; i < nodeCount_; ++i) {
    const Node& leaf = nodes_[i];
    if (!leaf.IsLeaf()) continue;
    int b = Snap(LeafMean(leaf, 0)), g = Snap(LeafMean(leaf, 1)), r = Snap(LeafMean(leaf, 2));
    if (std::abs(b - g) < 3 && std::abs(g - r) < 3) {
      int v = (b + g + r + 1) / 3;
      v = v < 2 ? 0 : (v >= 254 ? 255 : v);
      b = g = r = v;
    }
    MergeClosePair(b, g, r);
    palette_[leaf.priority] = RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 255};
    entryCount_[leaf.priority] = leaf.count;
  }
  SetExtremes(entries);
  outputOrder_.fill(255);
  outputPosition_.fill(255);
  treeOrder_ = 0;
  WalkTree(0);
  BuildNeighbourLists(entries, std::min(8, target_), {1, 1, 1});
  FillInverseTable(outputPosition_.data());
  resultCount_ = target_;
  built_ = true;
  return resultCount_;
}

// White is written first, black second, so a palette with a single entry ends up black; ties go to
// the lowest index.
void CDecPaletteTreeOptErr::SetExtremes(int entries) {
  const auto sum = [this](int i) { return palette_[i].rgbBlue + palette_[i].rgbGreen + palette_[i].rgbRed; };
  int lightest = 0;
  for (int i = 1; i < entries; ++i)
    if (sum(i) > sum(lightest)) lightest = i;
  palette_[lightest] = RGBQUAD{255, 255, 255, 255};
  int darkest = 0;
  for (int i = 1; i < entries; ++i)
    if (sum(i) < sum(darkest)) darkest = i;
  palette_[darkest] = RGBQUAD{0, 0, 0, 255};
}

// Must start with treeOrder_ at 0. Leaves met with numbers 2, 0, 1 give outputOrder_ 2, 0, 1 and
// outputPosition_ 1, 2, 0.
void CDecPaletteTreeOptErr::WalkTree(int number) {
  const Node& n = nodes_[number];
  if (!n.IsLeaf()) {
    WalkTree(n.firstChild);
    WalkTree(n.firstChild + 1);
    return;
  }
  outputOrder_[treeOrder_] = n.priority;
  outputPosition_[n.priority] = static_cast<BYTE>(treeOrder_);
  ++treeOrder_;
}

// Listed in tree order, so that the inverse table's output positions index what GetPalette gives.
RGBQUAD CDecPaletteTreeOptErr::OutputEntry(int position) const {
  if (position >= treeOrder_) return RGBQUAD{255, 255, 255, 0};
  const RGBQUAD& e = palette_[outputOrder_[position]];
  return RGBQUAD{e.rgbBlue, e.rgbGreen, e.rgbRed, 0};
}

}  // namespace imgops
