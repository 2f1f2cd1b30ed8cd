#pragma once
// The framework's side of the position hooks (WindowPos.cpp): what MoveWindow may do, and the
// user's moves, sizes and window-state changes of a top-level window put back when refused.

#include "platform/ui/Window.h"

class QEvent;

namespace ui::detail {

// The rectangle MoveWindow may set: the refused parts stay as they are.
RECT AllowedGeometry(Window& window, const RECT& wanted);
// True when the event was taken (a refused change was put back).
bool GuardGeometry(Window& window, QEvent* event);

}  // namespace ui::detail
