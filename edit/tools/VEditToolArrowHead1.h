#pragma once
// The outline head of a leader, drawn as a polyline with the line's pen at the leader's tip:
// diamond, closed triangle, open V, or one barb on the left or on the right. It follows the
// two-click line protocol and is rebuilt from the tip and the second point by SetLine.

#include "edit/tools/VEditToolLine.h"

namespace kelda {

class CVEditToolArrowHead1 : public CVEditToolLine {
 public:
  using CVEditToolLine::CVEditToolLine;

  enum Style { kDiamond = 0, kClosedTriangle = 1, kOpenV = 2, kLeftBarb = 3, kRightBarb = 4 };

  BOOL OnMouseMove(unsigned flags, int x, int y) override { return OnMouseMoveLine(flags, x, y); }
  BOOL OnLButtonDown(unsigned flags, int x, int y) override { return OnLButtonDownLine(flags, x, y); }
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  void SyncWithCursor(int keyFlag, int reserved) override { OnShiftKey(keyFlag, reserved); }
  void DrawShapeOutline(plat::HDC, const RECT*, const double*, BOOL, BOOL) override {}
  // The head's segments, each from its later point back to its earlier one; no stroke mask.
  void RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL reserved,
                   BOOL feedback) override;
  void SetPenWidth(int width) override;
  int GetDefaultCursorId() const override { return 4015; }
  void SetLine(int x1, int y1, int x2, int y2) override;
  void AddPoint(int x, int y, BOOL close) override;
  void RecordUndo() override { RecordArrowUndo(); }
  // Index 0: the tip, 1: the second point.
  POINT GetPoint(int index) const override;
  BOOL OnLButtonDownPlace(unsigned, int, int, SIZE) override { return FALSE; }
  BOOL OnMouseMovePlace(unsigned, int, int, SIZE) override { return FALSE; }
  BOOL OnLButtonUpPlace(unsigned, int, int, SIZE) override { return FALSE; }

  int GetStyle() const { return style_; }
  void SetStyle(int style) { style_ = style; }

 private:
  int style_ = kOpenV;
};

}  // namespace kelda
