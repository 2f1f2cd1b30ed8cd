#pragma once
// The active window and centring: a window makes its top-level window the active one, and a
// window is moved over the middle of another.

#include "platform/ui/Window.h"

namespace ui {

// Makes the top-level window of `window` the active window; whether it is.
void SetActiveWindow(Window& window);
bool IsActiveWindow(const Window& window);
// Moves the window over the middle of `over` (its parent when null; the work area without one).
void CenterWindow(Window& window, const Window* over = nullptr);

}  // namespace ui
