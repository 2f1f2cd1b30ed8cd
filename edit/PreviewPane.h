#pragma once
// What the direct paste needs of an image-operation dialog's preview pane to draw its region on
// it: the pane's drawing context and its coordinates. The preview panes provide it; the editing
// operations need nothing else of them.

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace kelda {

class IPreviewPane {
 public:
  virtual ~IPreviewPane() = default;
  // The context of the pane's window, given back with ReleasePaneDC; null without one.
  virtual plat::HDC GetPaneDC() = 0;
  virtual void ReleasePaneDC(plat::HDC dc) = 0;
  virtual RECT GetPaneClientRect() const = 0;
  // A client rectangle moved by the pane's scroll position (zoomed coordinates).
  virtual void AddPaneScrollPosition(RECT& rect) const = 0;
  virtual void PaneZoomedToImage(POINT* points, int count) const = 0;
  // Two image points to client points at the pane's scroll position.
  virtual void PaneImageRectToClient(POINT& first, POINT& second) const = 0;
};

}  // namespace kelda
