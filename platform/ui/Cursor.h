#pragma once
// Cursor shapes by id and the nested wait cursor.

#include <cstdint>

namespace ui {

class Window;

// The usual ids of the system's shapes; a program's own cursors are registered with their id.
enum : uint32_t {
  IDC_ARROW = 32512,
  IDC_IBEAM = 32513,
  IDC_WAIT = 32514,
  IDC_CROSS = 32515,
  IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642,
  IDC_SIZENESW = 32643,
  IDC_SIZEWE = 32644,
  IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646,
  IDC_NO = 32648,
  IDC_HAND = 32649,
};

// A program cursor: a 32 x 32 (or any size) ARGB image with its hot spot.
void RegisterCursor(uint32_t id, const uint32_t* argb, int width, int height, int hotX, int hotY);
// The shape over a window (from its set-cursor handler); the last one set is kept for tests.
void SetCursor(Window& window, uint32_t id);
uint32_t CurrentCursor();

// While any wait cursor lives, the wait shape overrides every window's.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  // Puts the wait shape back after something (a dialog, a box) changed it.
  void Restore();
  static int Depth();
};

}  // namespace ui
