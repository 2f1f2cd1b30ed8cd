#pragma once
// Maps colours onto a palette that already exists (an image's own palette after a geometric
// transform, a palette file): the palette's structure is recognised (colour cube, grey ramp, entries
// sharing one or two channel values, two such groups) and the mapper that fits it is built.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imageops/DecPaletteTree.h"

namespace imgops {

class CDecPaletteTreePalHue : public CDecPaletteTree {
 public:
  class CConvertIndexTreePalHue;
  class CConvertIndexTreePalHuePalB;
  class CConvertIndexTreePalHueStdA;
  class CConvertIndexTreePalHueStdB;
  class CConvertIndexTreePalHueGray;
  class CConvertIndexTreePalHueGrayMeny;
  class CConvertIndexTreePalHueLineA;
  class CConvertIndexTreePalHueLineB;
  class CConvertIndexTreePalHuePhaseA;
  class CConvertIndexTreePalHuePhaseB;
  class CConvertIndexTreePalHueOther;

  // A group of entries that share one channel value (two free channels, a plane table) or two
  // (one free channel, a line table).
  struct GroupRecord {
    BYTE first = 0;
    BYTE second = 0;
    BYTE fixedChannels = 0;
  };

  CDecPaletteTreePalHue();
  ~CDecPaletteTreePalHue() override;

  // In place of Init: the palette to map onto, colours entries (3..256). The height is not used.
  bool BeginWithPalette(int height, int width, int stride, int colours, const RGBQUAD* palette);
  bool AddLines(const BYTE* rows, UINT count) override;
  std::unique_ptr<CConvertIndex> CreateConvertIndex() override;

  // The recognised structure, 1..11 (valid after Build).
  int PaletteKind() const { return kind_; }

  // Integer arctangent of (a, b), 256 units per turn.
  int IntegerAtan(int a, int b) const;

 protected:
  int ComputePalette() override;
  bool AllocateWork() override;
  void FreeWork(bool all) override;
  bool WorkReady() const override { return histogram_ && pool_ && nodes_ && general_ && lookup_; }
  void ProjectBox(const Node& box, int channelA, uint32_t* projA, int channelB, uint32_t* projB) const override;

 private:
  static constexpr int kMaxOthers = 16;
  static constexpr int kMaxList = 32;
  using Colour = std::array<int, 3>;  // blue, green, red

  Colour ColourOf(int entry) const {
    return {palette_[entry].rgbBlue, palette_[entry].rgbGreen, palette_[entry].rgbRed};
  }
  int64_t Distance(int entry, const Colour& c) const;
  static int Sample(int bin) { return bin <= 32 ? 2 * bin : 2 * bin + 1; }
  // Runs f(cell, colour) for every cell of the tables at its sample colour.
  template <class F>
  void ForEachCell(F f, bool plainSamples = false) const;

  void FillGreyGaps();
  bool FindCube();
  void AnalyseChannels();
  int SignificantMasks(std::array<int, 2>& masks) const;
  void FlagNearDominant(int mask, BYTE flag);
  void FillPlane(BYTE* table, int fixed, const std::array<int, 2>& free, BYTE flag, bool flaggedFreeOnly);
  void FillLine(BYTE* table, int fixedMask, int free, BYTE flag, bool flaggedFreeOnly);
  void SmallPaletteRule();
  void NearestOfOthers();
  void KdTreeRule();
  void BuildOctantLists();
  // The mapper of the palette kind over the given index table (null for the kinds without one).
  std::unique_ptr<CConvertIndexTreePalHue> MakeMapper(std::unique_ptr<int32_t[]> table) const;
  bool NeedsIndexTable() const { return kind_ % 2 == 1; }
  void FinalTable();

  // Palette analysis, kept for the mappers.
  std::array<BYTE, 256> distinct_{};
  int distinctCount_ = 0;
  std::array<std::array<uint32_t, 256>, 3> valueCount_{};
  std::array<int, 3> dominant_{};
  std::array<int32_t, 256> grey_{};  // grey lookup; its first 216 places hold the cube table for a cube
  int greyCount_ = 0;
  std::array<BYTE, 256> flags_{};
  int kind_ = 1;
  std::array<int32_t, 256> level_{};
  std::array<int, 2> free_{};
  std::unique_ptr<BYTE[]> lookup_;  // two tables of 65,536 bytes: plane tables, or line tables in their first 256
  std::array<GroupRecord, 2> groups_{};
  std::vector<BYTE> others_;
  std::array<std::array<int, 3>, 256> lhc_{};  // luminance, hue, chroma of each entry
  std::array<BYTE, 128> atan_{};
  int brightRadius_ = 1024;
  int darkRadius_ = 784;

  // Working state of the table construction.
  std::unique_ptr<int32_t[]> general_;
  std::array<int16_t, kMaxNodes> leafEntry_{};
  std::vector<std::array<BYTE, kMaxList>> lists_;
  std::array<BYTE, 256> listLength_{};
};

}  // namespace imgops
