#pragma once
// A control that shows one colour (the colour buttons of the panes): the frame's fallback
// updates give it the menu colour while no image window is active. Setting the colour it shows
// already repaints nothing.

#include "platform/core/Types.h"

namespace kelda {

class IColorSwatch {
 public:
  virtual ~IColorSwatch() = default;
  virtual void SetColor(COLORREF color) = 0;
};

}  // namespace kelda
