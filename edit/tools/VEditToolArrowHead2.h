#pragma once
// The round head of a leader: a filled circle centred on the tip, half the head length across
// each way. It follows the two-click line protocol; the second point only fixes the line.

#include "edit/tools/VEditToolEllipse.h"

namespace kelda {

class CVEditToolArrowHead2 : public CVEditToolCircle {
 public:
  using CVEditToolCircle::CVEditToolCircle;

  BOOL OnMouseMove(unsigned flags, int x, int y) override { return OnMouseMoveLine(flags, x, y); }
  BOOL OnLButtonDown(unsigned flags, int x, int y) override { return OnLButtonDownLine(flags, x, y); }
  void SyncWithCursor(int keyFlag, int reserved) override { OnShiftKey(keyFlag, reserved); }
  void DrawShapeOutline(plat::HDC, const RECT*, const double*, BOOL, BOOL) override {}
  // The tip and the point half the head length above it; the rectangles the circle's square.
  void SetLine(int x1, int y1, int x2, int y2) override;
  void RecordUndo() override { RecordArrowUndo(); }
  // Drawn once more as it stands instead of erasing a tracker, then finished.
  void Deactivate() override { DeactivateArrow(); }
};

}  // namespace kelda
