#pragma once
// Colours to and from hue (degrees), lightness and saturation (0..255), in integer arithmetic.

#include "platform/core/Types.h"

namespace imgops {

class CHLSColorSpace {
 public:
  CHLSColorSpace() = default;
  virtual ~CHLSColorSpace() = default;

  virtual COLORREF ToColorRef();
  // Returns the new hue.
  virtual int FromColorRef(COLORREF color);
  // The hue stays within 0..360: 360 itself is kept.
  void RotateHue(int degrees);

  int hue = 0;
  BYTE saturation = 0;
  BYTE lightness = 127;
};

}  // namespace imgops
