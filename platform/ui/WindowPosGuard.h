#pragma once
// The framework's side of the position hooks (WindowPos.cpp): what MoveWindow may do, and the
// user's moves, sizes and window-state changes of a top-level window put back when refused.

#include "platform/ui/Window.h"

class QEvent;
class QWidget;

namespace ui::detail {

// The rectangle MoveWindow may set: the refused parts stay as they are.
RECT AllowedGeometry(Window& window, const RECT& wanted);
// Places a top-level widget by its frame's top-left corner (title bar included), sized by its
// client area: as the desktop's window rectangle is placed, shown or not yet shown.
void PlaceTopLevel(QWidget& widget, int left, int top, int width, int height);
// True when the event was taken (a refused change was put back).
bool GuardGeometry(Window& window, QEvent* event);

}  // namespace ui::detail
