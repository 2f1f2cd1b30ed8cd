#pragma once
// The adjustments that leave colours as they are on the scan scale (brightness and contrast 50,
// gamma 100, clips open), for the full-colour-to-palette converters.

#include "imageops/ConvertDepth.h"

namespace imgops {

inline void SetNeutralAdjustments(ConvertDepthInfo& info) {
  for (int c = 0; c < 3; ++c) {
    info.brightness[c] = info.contrast[c] = 50;
    info.gamma[c] = 100;
    info.whiteThreshold[c] = 255;
    info.blackThreshold[c] = 0;
  }
  info.nearWhiteLevel = 255;
  info.nearWhiteSpread = 0;
}

}  // namespace imgops
