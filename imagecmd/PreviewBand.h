#pragma once
// A zoom band of a before/after dialog, kept in the dialog's client coordinates, in the client
// coordinates of the pane it was started over: normalised, and one pixel larger for drawing.

#include <algorithm>

#include "imagecmd/ImagePreView.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Window.h"

namespace kelda {

inline RECT BandInPane(const CImagePreView& pane, const ui::Window& dialog, const RECT& band, int grow = 0) {
  const POINT a = pane.ScreenToClient(dialog.ClientToScreen(POINT{band.left, band.top}));
  const POINT b = pane.ScreenToClient(dialog.ClientToScreen(POINT{band.right, band.bottom}));
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + grow, std::max(a.y, b.y) + grow};
}

// A dialog has no surface of its own: the band is drawn in NOT XOR on the pane it was started over,
// so drawing it twice takes it away.
inline void DrawBandOnPane(CImagePreView* pane, const ui::Window& dialog, const RECT& band, COLORREF color) {
  if (!pane || !pane->IsAttached()) return;
  plat::FrameRectangle(pane->SurfaceDC(), BandInPane(*pane, dialog, band, 1), color, plat::R2_NOTXORPEN);
}

}  // namespace kelda
