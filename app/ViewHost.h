#pragma once
// What the main image views ask of the main frame, as an interface the frame implements, so
// that the views do not depend on the frame's code. Without a host (tests, a frame not yet
// made) the views do without.

#include <string>
#include <string_view>

#include "platform/core/Types.h"

namespace kelda {

class CQUILLARNView;

class IViewHost {
 public:
  virtual ~IViewHost() = default;
  // The page-number edit of the page tool bar shows `text`.
  virtual void SetPageNumberText(std::string_view text) = 0;
  // The main window is minimised (views leave the frame's tool windows alone meanwhile).
  virtual bool IsMainWindowIconic() const { return false; }
  // The magnifier window, when shown, magnifies `imagePoint` of `view`'s page.
  virtual void SetMagnifyPoint(CQUILLARNView* view, POINT imagePoint) { (void)view, (void)imagePoint; }
  // The colour pane is shown (it shows the value under the mouse).
  virtual bool IsColorToolVisible() const { return false; }
  // The palette tool, when shown, shows `view`'s page colours again (after a pick).
  virtual void RefreshPaletteTool(CQUILLARNView* view) { (void)view; }
};

// The application's host (null until the main frame installs itself).
IViewHost* GetViewHost();
void SetViewHost(IViewHost* host);

}  // namespace kelda
