/*
 * Implements kelda::IPaletteToolView without any drawing or editing. Setters write to the public
 * fields and vectors and getters read fields, so a test sets up a state, drives a tool and then
 * looks at what arrived. KeyWindow returns the object itself, which brings the keys back to
 * OnKeyDown.
 */
#pragma once
// The main view as the palette tools see it: a plain window that records what it is told and
// the keys posted to it.

#include <cstdint>
#include <vector>

#include "imagecmd/PaletteToolView.h"
#include "platform/ui/Window.h"

namespace imagecmdtest {

class FakeView : public ui::Window, public kelda::IPaletteToolView {
 public:
  FakeView() { Create(nullptr, RECT{0, 0, 50, 50}, 0, 1); }
  void SetEditColor(int value) override { colors.push_back(value); }
  void SetTransparentMode(BOOL o, int m) override { on = o, mode = m; }
  // Just logged: GetTransparencyValue keeps returning `value` until the test changes it.
  void SetTransparencyValue(int v) override { values.push_back(v); }
  int GetTransparentFillMode() const override { return mode; }
  // A switch that is on doesn't count while transparency is unusable.
  BOOL GetTransparentOn() const override { return on && usable; }
  BOOL GetTransparentSwitch() const override { return on; }
  int GetTransparencyValue() const override { return value; }
  BOOL IsEditInProgress() const override { return inProgress; }
  BOOL IsEditShapeComplete() const override { return complete; }
  BOOL IsToolBusy() const override { return busy; }
  BOOL CanUseTransparent() const override { return usable; }
  BOOL CanUseTranslucent() const override { return translucent; }
  BOOL IsZoomDragging() const override { return zoomDrag; }
  // The added one tells a converted value from a raw colour: 0 becomes 1.
  int ColorToPageValue(COLORREF color) const override { return int(color) + 1; }
  ui::Window* KeyWindow() override { return this; }
  void OnKeyDown(uint32_t key, uint32_t, uint32_t) override { keys.push_back(key); }

  std::vector<int> colors, values;
  std::vector<uint32_t> keys;
  BOOL on = FALSE, usable = TRUE, translucent = FALSE, inProgress = FALSE, complete = FALSE, busy = FALSE, zoomDrag = FALSE;
  int mode = 1, value = 0;
};

}  // namespace imagecmdtest
