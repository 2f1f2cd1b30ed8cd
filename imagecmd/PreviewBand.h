#pragma once
// A zoom band of a before/after dialog, kept in the dialog's client coordinates, in the client
// coordinates of the pane it was started over: normalised, and one pixel larger for drawing.

#include <algorithm>

#include "imagecmd/ImagePreView.h"
#include "platform/ui/Window.h"

namespace kelda {

inline RECT BandInPane(const CImagePreView& pane, const ui::Window& dialog, const RECT& band, int grow = 0) {
  const POINT a = pane.ScreenToClient(dialog.ClientToScreen(POINT{band.left, band.top}));
  const POINT b = pane.ScreenToClient(dialog.ClientToScreen(POINT{band.right, band.bottom}));
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + grow, std::max(a.y, b.y) + grow};
}

}  // namespace kelda
