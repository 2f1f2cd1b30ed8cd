#pragma once
// Median-cut palette builder over a 128 x 128 x 128 histogram of the image's colours (each channel
// halved). After the palette is computed the histogram is overwritten with the inverse colour table,
// so mapping a pixel is one table read.

#include <array>
#include <cstdint>
#include <memory>

#include "imageops/DecreasePalette.h"

namespace imgops {

class CDecPaletteTree : public CDecreasePalette {
 public:
  // Maps through a copy of a builder's inverse colour table.
  class CConvertIndexTree : public CConvertIndex {
   public:
    explicit CConvertIndexTree(std::unique_ptr<int32_t[]> table, bool treeOrder = false)
        : CConvertIndex(std::move(table)), treeOrder_(treeOrder) {}
    int Map(int red, int green, int blue) const override { return table_[IndexCell(blue, green, red)]; }
    // The table holds positions of the tree-ordered palette of CDecPaletteTreeOptErr, which its error
    // diffusion needs.
    bool TreeOrder() const { return treeOrder_; }

   private:
    bool treeOrder_;
  };

  CDecPaletteTree() = default;
  ~CDecPaletteTree() override;

  bool Init(int height, int width, int stride, int colors) override;
  bool AddLines(const BYTE* rows, UINT count) override;
  bool Build(bool compute) override;
  int GetPaletteTriples(BYTE* out) override;
  int GetPalette(RGBQUAD* out) override;
  std::unique_ptr<int32_t[]> CopyIndexTable(int* count) override;
  std::unique_ptr<CConvertIndex> CreateConvertIndex() override;

 protected:
  static constexpr int kMaxNodes = 512;
  static constexpr int kProjections = 1024;
  static constexpr int kMaxNeighbours = 16;

  // A box of the colour cube. Bounds are inclusive bins (values in a 256-bin tree).
  struct Node {
    uint32_t count = 0;
    uint16_t splitValue = 0;  // the split bin while splitting, an 8-bit value once the palette is made
    uint16_t firstChild = 0;  // children are firstChild and firstChild + 1; 0 for a leaf
    std::array<uint16_t, 3> projection{};
    std::array<uint8_t, 3> lower{};
    std::array<uint8_t, 3> upper{};
    uint8_t priority = 0;  // largest extent, 0 when not to be split; a leaf's palette index at the end
    uint8_t splitChannel = 0;
    bool IsLeaf() const { return firstChild == 0; }
  };

  enum class NodeChoice {
    kWeighted,  // largest extent x count
    kWidest,    // largest extent
    kFirst,     // first splittable node
  };
  // The split bin from the box bounds and the median bin of the split channel.
  using SplitPoint = int (*)(int lower, int median, int upper);
  static int MedianSplit(int lower, int median, int upper);

  int ComputePalette() override;
  bool AllocateWork() override;
  void FreeWork(bool all) override;

  virtual bool WorkReady() const { return histogram_ && pool_ && nodes_; }
  // Allocates the arrays of this class; bins is the number of bins per channel.
  void AllocateTree(int bins);
  uint32_t* Projection(int number) const { return pool_.get() + static_cast<int64_t>(number) * bins_; }

  // Calls f(blue, green, red) for every pixel of count 24-bit rows, stride apart; counts the rows.
  template <class F>
  void ForEachPixel(const BYTE* rows, UINT count, F f) {
    for (UINT i = 0; i < count; ++i) {
      const BYTE* p = rows + static_cast<int64_t>(i) * stride_;
      for (int x = 0; x < width_; ++x, p += 3) f(p[0], p[1], p[2]);
    }
    rowsAdded_ += static_cast<int>(count);
  }

  void SetRootBox(uint32_t count);
  void SplitNodes(int leaves, NodeChoice choice, SplitPoint point);
  // Counts what lies inside box (bounds of all three channels) into the projections of two channels.
  virtual void ProjectBox(const Node& box, int channelA, uint32_t* projA, int channelB, uint32_t* projB) const;

  // Doubles the inner nodes' split values and numbers the leaves in node order from first; the
  // number of leaves.
  int NumberLeaves(int first = 0);
  // The base's mean of a leaf on one channel as an 8-bit value, before snapping.
  int LeafMean(const Node& leaf, int channel) const;
  static int Snap(int value) { return value < 3 ? 0 : (value >= 253 ? 255 : value); }
  // Snaps a leaf mean (blue, green, red) and draws near-greys to grey.
  static void SnapLeafColour(int& blue, int& green, int& red);
  // The pair with the smallest difference below 6 (blue-green, blue-red, green-red) meets halfway.
  static void MergeClosePair(int& blue, int& green, int& red);

  // The inverse table indexes the palette in tree order.
  virtual bool TreeOrderTable() const { return false; }

  // The entry that GetPalette lists at position (reserved byte 0).
  virtual RGBQUAD OutputEntry(int position) const {
    const RGBQUAD& e = palette_[position];
    return RGBQUAD{e.rgbBlue, e.rgbGreen, e.rgbRed, 0};
  }

  // weights per channel (blue, green, red) of the squared distance.
  void BuildNeighbourLists(int entries, int k, const std::array<int, 3>& weights);
  // The inverse colour table from the tree and the neighbour lists; remap, when given, turns the
  // chosen palette entry into what the table stores.
  void FillInverseTable(const BYTE* remap);

  int target_ = 0;
  int bins_ = 128;
  std::unique_ptr<uint32_t[]> histogram_;  // counts, then the inverse colour table
  std::unique_ptr<uint32_t[]> pool_;
  int nextProjection_ = 0;
  std::unique_ptr<Node[]> nodes_;
  int nodeCount_ = 0;
  int splittable_ = 0;
  int unsplittable_ = 0;
  std::array<RGBQUAD, 256> palette_{};
  std::array<uint32_t, 256> entryCount_{};
  std::unique_ptr<BYTE[]> neighbours_;  // kMaxNeighbours per entry
  std::array<BYTE, 256> neighbourCount_{};

 private:
  void ChooseSplitChannel(Node& node) const;
  int ChooseNode(NodeChoice choice) const;
  void SplitNode(int number, SplitPoint point);
  void FillRegion(int number, std::array<int, 3> lower, std::array<int, 3> upper, const BYTE* remap);
};

}  // namespace imgops
