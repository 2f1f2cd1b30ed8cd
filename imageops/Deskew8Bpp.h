#pragma once
// Deskew of 8-bit grey images: shear as the 1-bit engine does, pixel by pixel, or rotation with
// bilinear interpolation.

#include <vector>

#include "imageops/Deskew.h"

namespace imgops {

class CDeskew8Bpp : public CDeskew {
 public:
  CDeskew8Bpp() { pixelBits_ = 8; }

  int InitRotate(double angleDegrees, DeskewParam* param) override;
  int PutLinesRotate(const uint8_t* lines, int count) override;

  int GetHorizontalMargin() const { return mh_; }
  int GetVerticalMargin() const { return mv_; }

 protected:
  virtual std::vector<uint8_t> AllocRowBuffer(int64_t bytes);
  // Result line j of the rotation into out (lineBytes_ bytes).
  virtual void RotateLine(int j, uint8_t* out);
  // The source position of result pixel x of line j in ring coordinates: pixel m and weight wx of
  // it (m + 1 takes 1 - wx), ring row v and weight wy of it. False when it falls off the ring.
  bool Sample(int x, int j, int64_t& m, double& wx, int64_t& v, double& wy) const;

  double cos_ = 1;
  double sin_ = 0;
  int mh_ = 0;
  int mv_ = 0;
  int64_t paddedPixels_ = 0;
  std::vector<uint8_t> outputLine_;
};

}  // namespace imgops
