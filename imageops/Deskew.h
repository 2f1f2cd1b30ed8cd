#pragma once
// Deskew engines: an image turns by a small angle (up to about 7.1 degrees) about its centre while
// it streams through block by block; exactly as many lines come out as go in. CDeskew is the 1-bit
// engine (shear only); the 8-bit and 24-bit engines add bilinear rotation.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace imgops {

struct DeskewParam {
  DeskewParam() = default;

  int32_t width = 0;
  int32_t height = 0;
  uint8_t alignment = 4;
  int32_t fillValue = 0;
  int32_t linesPerBlock = 128;
  int32_t mode = 0;
  const RGBQUAD* palette = nullptr;
  int32_t paletteEntries = 0;
};

class CDeskew {
 public:
  enum Result {
    kOk = 0,
    kNoShift = 1,
    kAngleTooLarge = 2,
    kBadPalette = 3,
    kNoMemory = 4,
    kBadCall = 7,
    kStoreFull = 8,
    kNotSupported = 9,
  };

  CDeskew() = default;
  CDeskew(const CDeskew&) = delete;
  CDeskew& operator=(const CDeskew&) = delete;
  virtual ~CDeskew() = default;

  int Init(double angleDegrees, DeskewParam* param);
  // count source lines, bottom-up at the line stride (the block's first line last).
  int PutLines(const uint8_t* lines, int count);
  int GetOutputLineCount() const { return waiting_; }
  // The finished lines of the last PutLines, bottom-up at the line stride.
  const uint8_t* GetOutputLines() const;

  virtual int InitShear(double angleDegrees, DeskewParam* param);
  virtual int InitRotate(double angleDegrees, DeskewParam* param);
  virtual int PutLinesShear(const uint8_t* lines, int count);
  virtual int PutLinesRotate(const uint8_t* lines, int count);

  int GetLineStride() const { return lineStride_; }
  int GetRingRows() const { return n_; }
  // Bytes the engine holds for its work: ring, output store and tables.
  int64_t GetWorkBytes() const;

  // The horizontal shear offset of step t out of steps, before it is divided by the width. It
  // passes 32 bits on long scans at large angles.
  static int64_t ShearOffset(int64_t t, int64_t steps, int64_t e, int64_t width);
  // The cosine deficit of the slope f / width, from the series the engines share.
  static double CosineDeficit(int f, int width);

 protected:
  // Line geometry, fill and the two angle tests shared by both modes; 0 or a result code.
  int SetUpGeometry(double angleDegrees, const DeskewParam* param);
  bool TakesSourceLine() const { return blockTaken_ < blockCount_ && taken_ < height_; }
  const uint8_t* NextSourceLine();
  // The store line for the next finished line, or null when the store is full.
  uint8_t* NextStoreLine();
  uint8_t* RingRow(int k) { return ring_[static_cast<size_t>((ringHead_ + k) % n_)].data(); }
  void RotateRing() { ringHead_ = (ringHead_ + 1) % n_; }
  int CheckPut(const uint8_t* lines, int count) const;
  void FreeWork();
  bool AllocateWork(int64_t ringRows, int64_t ringRowBytes);
  void FillPixels(uint8_t* dst, int64_t pixels) const;

  // Shear pieces that differ by depth.
  void ComposeLine(uint8_t* out);
  void ShearRow(uint8_t* row, const uint8_t* src, int64_t h);
  void ShearRowBits(uint8_t* row, const uint8_t* src, int64_t h);
  void FillWholeRow(uint8_t* row);

  int pixelBits_ = 1;
  int mode_ = 0;
  int width_ = 0;
  int height_ = 0;
  int lineBytes_ = 0;
  int lineStride_ = 0;
  int linesPerBlock_ = 0;
  uint8_t fill_[3] = {0, 0, 0};
  int e_ = 0;
  int f_ = 0;
  double c_ = 0;
  int n_ = 0;
  int64_t steps_ = 0;
  int64_t t_ = 0;
  int drop_ = 0;
  int64_t rowBytes_ = 0;
  std::vector<int32_t> bandEnds_;
  std::vector<uint8_t> store_;
  int storeLines_ = 0;
  std::vector<std::vector<uint8_t>> ring_;
  int ringHead_ = 0;
  std::vector<int32_t> fieldIndex_;
  std::vector<uint8_t> scratch_;
  int taken_ = 0;
  double verticalSum_ = 0;
  const uint8_t* block_ = nullptr;
  int blockCount_ = 0;
  int blockTaken_ = 0;
  int waiting_ = 0;
  int linesOut_ = 0;
  bool ready_ = false;
};

}  // namespace imgops
