#pragma once
// Speck removal on 8-bit lines: a pixel is dark or light against the median of the c x c
// neighbourhood around it, and a removed speck takes that median.

#include <cstddef>
#include <vector>

#include "imageops/DespeckleEx.h"

namespace imgops {

class CDespeckleEx8Bpp : public CDespeckleEx {
 public:
  CDespeckleEx8Bpp() { channels_ = 1; }

  BOOL Init(int width, int bytesPerLine, int maxSpeck, int foreground, BOOL lightPass) override;
  int ProcessLines(BYTE* lines, int count, BOOL flush) override;

  int GetContrast() const { return contrast_; }

 protected:
  void FreeBuffers() override;
  void RemoveSpeckAt(int x) override;
  void PushLine(const BYTE* line) override;
  virtual void PushMedianLine(const BYTE* line);
  virtual void RotateMedianLines();
  virtual void MedianLine(BYTE* out);

  BYTE* MedianWindowLine(int line) {
    return medianWindow_[static_cast<size_t>(medianOrder_[line])].data();
  }
  bool MedianWindowFull() const { return medianFilled_ == medianSize_; }

  int medianSize_ = 0;
  int medianFilled_ = 0;
  int medianRadius_ = 0;
  // Lines of the image in the median window that have not reached its centre yet.
  int medianPending_ = 0;
  std::vector<std::vector<BYTE>> medianWindow_;
  std::vector<int> medianOrder_;
  std::vector<int> histogram_;
  std::vector<const BYTE*> medianLines_;
  int contrast_ = 8;
};

// The 24-bit form: three-byte pixels, one histogram per channel; a pixel is dark or light when
// any channel is.
class CDespeckleEx24Bpp : public CDespeckleEx8Bpp {
 public:
  CDespeckleEx24Bpp() { channels_ = 3; }
};

}  // namespace imgops
