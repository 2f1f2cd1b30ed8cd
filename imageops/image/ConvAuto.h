#pragma once
// Automatic binarisation of whole images: a threshold per block of a grid from the block's grey
// histogram, flat blocks dropped, the thresholds smoothed and spread, and every pixel compared with
// the threshold interpolated between the block centres. An image whose analysed area holds only
// one or two values is split by value instead.
//
// The source is read twice in bands of one grid row; the destination (a 1-bit image of the
// source's size, just created, entry 0 white and 1 black) receives every row, and the caller
// commits it with EndAccess(1). One object serves one Convert.

#include <cstdint>
#include <memory>

#include "platform/core/ProgressBar.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}

namespace imgops {

class CConvAuto {
 public:
  CConvAuto() = default;
  virtual ~CConvAuto();
  CConvAuto(const CConvAuto&) = delete;
  CConvAuto& operator=(const CConvAuto&) = delete;

  // FALSE when memory runs out (or the images cannot be streamed); progress may be null.
  BOOL Convert(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress);

  int blockSize = 50;  // rounded up to a multiple of 8 when Convert starts
  int edgeMargin = 50;
  int bothMargins = 100;
  int smoothRadius = 5;
  int autoLevel = 50;  // 0..100, 50 neutral; lower raises the thresholds
  int meanPower = 4;
  int variancePower = 1;
  int flatFactor = 25;

  int darkValue = -1;
  int lightValue = -1;
  BOOL multiLevel = FALSE;

 protected:
  virtual void AccumulateBlock(int width, int rows, int stride, int x);
  virtual void SetRowPointer(int row, int stride, int x);
  virtual BYTE NextGrey();
  virtual void FillThresholds();
  virtual BOOL IsDarkValue(int v);
  virtual void SplitTwoLevels(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress);
  virtual BOOL PrepareGreyTable(img::CDib* source);

  // The value at the current pixel (index or grey) without its grey; advances like NextGrey.
  virtual int NextValue();
  int GreyOfValue(int v) const { return greyOfIndex_ ? greyOfIndex_[v & 0xFF] : v; }
  // Value tracking and histogram of one pixel.
  void TrackValue(int v);

  uint32_t histogram[256] = {};
  std::unique_ptr<BYTE[]> greyOfIndex_;
  std::unique_ptr<RGBQUAD[]> palette_;
  std::unique_ptr<BYTE[]> sourceBand_;
  const BYTE* current_ = nullptr;

 private:
  void Layout(int width, int height);
  int CellWidth(int c) const;
  int CellHeight(int r) const;
  int64_t Cell(int r, int c) const { return int64_t(r) * gridStride + c; }
  void CollectBlockStatistics(img::CDib* source, plat::CProgressBar* progress);
  void ChooseBlockThreshold(int r, int c);
  void SuppressFlatBlocks();
  void SmoothAndFillThresholds();
  void ApplyThresholds(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress);
  // Images too small for the grid: one block, the whole image.
  void CollectWholeImage(img::CDib* source);
  void ApplyOneThreshold(img::CDib* source, img::CDib* destination, plat::CProgressBar* progress);
  void ReadBand(img::CDib* source, int rows);

  int gridColumns = 0;
  int gridRows = 0;
  int gridStride = 0;
  std::unique_ptr<BYTE[]> thresholdGrid_;
  std::unique_ptr<int[]> sumGrid_;
  std::unique_ptr<float[]> varianceGrid_;
  std::unique_ptr<BYTE[]> outputBand_;
  int width_ = 0;   // columns laid out: the whole width
  int height_ = 0;
  int sourceStride_ = 0;
  int outputStride_ = 0;
  int bandRows_ = 0;
};

// The 24-bit form: values are the greys of the pixels, no palette.
class CConvAuto24Bpp : public CConvAuto {
 public:
  CConvAuto24Bpp() = default;
  ~CConvAuto24Bpp() override = default;

 protected:
  void SetRowPointer(int row, int stride, int x) override;
  BYTE NextGrey() override;
  BOOL PrepareGreyTable(img::CDib* source) override;
  int NextValue() override { return NextGrey(); }
};

}  // namespace imgops
