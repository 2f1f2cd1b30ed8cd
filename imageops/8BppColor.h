#pragma once
// 1-bit rows to one palette index (0 or 1) per pixel; rows of other depths pass unchanged.

#include "imageops/ConvertDepth.h"

namespace imgops {

class C8BppColor : public CConvertDepth {
 public:
  C8BppColor() = default;
  ~C8BppColor() override = default;

  // Always TRUE.
  BOOL Init(const ConvertDepthInfo* info) override;
  // Polarity 1: a set bit gives index 1; any other polarity: a set bit gives 0.
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 protected:
  int polarity = 1;
};

}  // namespace imgops
