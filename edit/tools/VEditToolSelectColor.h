#pragma once
// The figure of the pick-colour operation: a click reads the value of the pixel under it, as the
// page looks with its pending edits burnt in, and makes it the page's foreground value.

#include "edit/VEditTool.h"

namespace kelda {

class CVEditToolSelectColor : public CVEditTool {
 public:
  using CVEditTool::CVEditTool;

  // The pick; always FALSE (nothing to commit).
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDownPlace(unsigned, int, int, SIZE) override { return FALSE; }
  BOOL OnMouseMovePlace(unsigned, int, int, SIZE) override { return FALSE; }
  BOOL OnLButtonUpPlace(unsigned, int, int, SIZE) override { return FALSE; }
  void SyncWithCursor(int, int) override {}
  void DragTo(unsigned, int, int) override {}
  int GetDefaultCursorId() const override { return 4001; }
};

}  // namespace kelda
