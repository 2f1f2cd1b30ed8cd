#pragma once
// Median cut in luminance, hue and chroma, with a ramp of grey entries sized by the share of grey
// pixels: scans with large neutral areas keep clean greys, and hues keep their own entries.

#include <memory>

#include "imageops/DecPaletteTree.h"

namespace imgops {

class CDecPaletteTreeHMed : public CDecPaletteTree {
 public:
  bool Init(int height, int width, int stride, int colors) override;
  bool AddLines(const BYTE* rows, UINT count) override;

 protected:
  int ComputePalette() override;

 private:
  struct HueChroma {
    BYTE hue;
    BYTE chroma;
  };
  // (hue, chroma) of the colour differences red - Y and blue - Y.
  const HueChroma& Lookup(int red, int blue, int y) const { return chroma_[(red - y + 255) * 512 + (blue - y + 256)]; }
  static int Luminance(int blue, int green, int red) { return (151 * green + 77 * red + 28 * blue + 128) >> 8; }
  static int PulledSplit(int lower, int median, int upper) { return (lower + 6 * median + upper + 4) / 8; }
  int GreyEntries(uint32_t chromatic) const;
  int LeafValue(const Node& leaf, int channel) const;
  void FillTable(int greys, int entries);
  void ToRgb(int entries);

  std::unique_ptr<HueChroma[]> chroma_;
  uint32_t greyCount_ = 0;
};

}  // namespace imgops
