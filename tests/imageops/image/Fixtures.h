#pragma once
// Small helpers the whole-image operation tests share.

#include <array>

#include "platform/core/Types.h"

namespace optest {

inline std::array<RGBQUAD, 256> GreyRamp() {
  std::array<RGBQUAD, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return p;
}

}  // namespace optest
