/*
 * Reaches through each window to its Qt widget for activation, doing nothing while there is none,
 * and centres by moving the window's rectangle.
 */
#include "platform/ui/Activation.h"

#include <QWidget>

namespace ui {

void SetActiveWindow(Window& window) {
  if (QWidget* w = window.Widget()) w->window()->activateWindow();
}

bool IsActiveWindow(const Window& window) {
  const QWidget* w = window.Widget();
  return w && w->isActiveWindow();
}

void CenterWindow(Window& window, const Window* over) {
  if (!window.IsCreated()) return;
  if (!over) over = window.GetParent();
  const RECT area = over && over->IsCreated() ? over->GetWindowRect() : WorkArea();
  const RECT own = window.GetWindowRect();
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  // Half the spare width goes to each side: a window 400 wide over an area from 100 to 1100 starts
  // at 100 + (1000 - 400) / 2 = 400.
  const LONG left = area.left + ((area.right - area.left) - width) / 2;
  const LONG top = area.top + ((area.bottom - area.top) - height) / 2;
  window.MoveWindow(RECT{left, top, left + width, top + height});
}

}  // namespace ui
