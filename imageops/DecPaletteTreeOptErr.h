#pragma once
// Median cut for the optimised palette with error diffusion: split points pulled toward the middle of
// the box, exact black and white entries, and the palette listed in tree order, so that neighbouring
// boxes get neighbouring indices.

#include <array>

#include "imageops/DecPaletteTree.h"

namespace imgops {

class CDecPaletteTreeOptErr : public CDecPaletteTree {
 protected:
  int ComputePalette() override;
  int OutputPosition(int entry) const { return outputPosition_[entry]; }
  bool AllocateWork() override;

 private:
  static int PulledSplit(int lower, int median, int upper) { return (lower + 4 * median + upper + 3) / 6; }
  void SetExtremes(int entries);
  void WalkTree(int number);
  RGBQUAD OutputEntry(int position) const override;
  bool TreeOrderTable() const override { return true; }

  std::array<BYTE, 256> outputOrder_{};     // palette entry at each output position
  std::array<BYTE, 256> outputPosition_{};  // output position of each palette entry
  int treeOrder_ = 0;                       // positions given so far (the leaves walked)
};

}  // namespace imgops
