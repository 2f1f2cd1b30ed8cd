#pragma once
// Three to eight colours from the peaks of the hue histogram: black, white and one entry per dominant
// hue, for maps and drawings whose few inks matter more than their shades.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imageops/DecPaletteTree.h"

namespace imgops {

class CDecPaletteTreeHue : public CDecPaletteTree {
 public:
  bool Init(int height, int width, int stride, int colors) override;
  bool AddLines(const BYTE* rows, UINT count) override;

  static constexpr int kMaxGroups = 64;

 protected:
  int ComputePalette() override;
  bool AllocateWork() override;
  void FreeWork(bool all) override;
  bool WorkReady() const override { return histogram_ && work_; }

 private:
  struct HueSat {
    BYTE hue;         // 0..127
    BYTE saturation;  // 0..63
  };
  struct Group {
    int peak = 0;
    int64_t score = 0;  // the peak count until the groups are ranked
    int left = 0, right = 0;
    BYTE blue = 0, green = 0, red = 0;
  };
  struct Work {
    std::array<uint32_t, 256> hue{};  // 128 bins and their copy, so that a scan may wrap once
    std::array<std::array<uint32_t, 64>, 128> luminance{};
    std::array<std::array<uint32_t, 64>, 128> saturation{};
    std::vector<Group> groups;
    std::array<BYTE, 128> hueMap{};
  };

  static int Luminance(int blue, int green, int red) { return (59 * green + 30 * red + 11 * blue + 50) / 100; }
  const HueSat& Lookup(int red, int blue, int y) const { return hueTable_[(red - y + 255) * 512 + (blue - y + 256)]; }
  int ChromaThreshold(int y) const { return y >= 128 ? brightThreshold_ : darkThreshold_; }

  void ScanPeaks(int start, uint32_t threshold, int tolerance);
  void KeepBestGroups(int count);
  void GroupColour(Group& group, int shift) const;
  void FillTable();

  std::unique_ptr<HueSat[]> hueTable_;
  std::unique_ptr<Work> work_;
  int brightThreshold_ = 7;
  int darkThreshold_ = 6;
};

}  // namespace imgops
