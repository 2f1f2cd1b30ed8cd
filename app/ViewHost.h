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
  // The palette tool: the view it is attached to (null: none), whether the user wants it shown,
  // and making it follow a view (attach FALSE: the view goes).
  virtual CQUILLARNView* GetPaletteToolView() const { return nullptr; }
  virtual void SetPaletteToolView(CQUILLARNView*) {}
  virtual bool IsPaletteToolShown() const { return false; }
  virtual void UpdatePaletteTool(CQUILLARNView* /*view*/, BOOL /*attach*/) {}
};

// The application's host (null until the main frame installs itself).
IViewHost* GetViewHost();
void SetViewHost(IViewHost* host);

}  // namespace kelda
