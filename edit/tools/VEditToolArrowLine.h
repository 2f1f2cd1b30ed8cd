#pragma once
// The filled heads of a leader, drawn as one polygon at the tip: a triangle (the diamond for
// CVEditToolArrowLine2) and, for pens wider than one pixel, the shaft up to the far side of the
// second point's pen square. They follow the two-click line protocol; once active, a line frame
// with a handle on the tip moves them or drags either end.

#include "edit/tools/VEditToolPolygon.h"

namespace kelda {

class CVEditToolArrowLine : public CVEditToolPolygon {
 public:
  explicit CVEditToolArrowLine(CVEdit* owner = nullptr);

  BOOL NeedsMask() const override { return FALSE; }
  BOOL OnMouseMove(unsigned flags, int x, int y) override { return OnMouseMoveLine(flags, x, y); }
  BOOL OnLButtonDown(unsigned flags, int x, int y) override { return OnLButtonDownLine(flags, x, y); }
  // Ends a drag: the hit taken again, one undo record; the operation redraws.
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }
  void SyncWithCursor(int keyFlag, int reserved) override { OnShiftKey(keyFlag, reserved); }
  // Only the tracker, with a handle on the tip alone.
  void DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                        BOOL withTracker) override;
  void SetPenWidth(int width) override;
  int GetDefaultCursorId() const override;
  void SetLine(int x1, int y1, int x2, int y2) override;
  void AddPoint(int x, int y, BOOL close) override;
  void RecordUndo() override { RecordArrowUndo(); }
  void RestoreUndo(const CVEditToolUndoData& record) override;
  void Deactivate() override { DeactivateArrow(); }
  // 11 with the vertex index (0 the tip, 1 the second point), 1 with the drag origin, or 0.
  int HitTest(int x, int y, BOOL bodyOnly) override;
  // Moves both points (13) or one of them (23, snapped with Shift under flag 0x01).
  void DragTo(unsigned flags, int x, int y) override;
  // No tracker for a one-pixel pen.
  void CreateDrawFrame() override;
  void GetPenRect(RECT* out, POINT point, int width) const override;
  BOOL OnLButtonDownPlace(unsigned, int, int, SIZE) override { return FALSE; }
  BOOL OnMouseMovePlace(unsigned, int, int, SIZE) override { return FALSE; }
  BOOL OnLButtonUpPlace(unsigned, int, int, SIZE) override { return FALSE; }

  int GetStyle() const { return style_; }
  void SetStyle(int style) { style_ = style; }

 protected:
  virtual bool Diamond() const { return false; }

 private:
  void UpdateLineTracker();

  int style_ = 4;
};

// The filled diamond head.
class CVEditToolArrowLine2 : public CVEditToolArrowLine {
 public:
  using CVEditToolArrowLine::CVEditToolArrowLine;

 protected:
  bool Diamond() const override;
};

}  // namespace kelda
