#pragma once
// A polyline of two or more vertices with the square pen of the stroke: drawn click by click as a
// reversible rubber band, finished by a double click, then moved whole or vertex by vertex, with
// vertices inserted on a segment or deleted, through a line tracker with vertex and segment hits.
// It draws exactly as the stroke does.

#include "edit/tools/VEditToolBrush.h"

namespace kelda {

class CVEditToolLine : public CVEditToolBrush {
 public:
  using CVEditToolBrush::CVEditToolBrush;

  // Flag bits of the mouse operations beside the base's.
  static constexpr unsigned kSnap = 0x01;         // Shift snaps to 0, 45 and 90 degrees
  static constexpr unsigned kOwnerRedraws = 0x02;  // no tracker erase or redraw, no repaint
  static constexpr unsigned kXorFinal = 0x20;      // the final drawing is reversible too

  BOOL CanDeleteVertex() const override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  // TRUE only for a click on an active line that hits nothing: the owner commits.
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  void DragTo(unsigned flags, int x, int y) override;
  void SyncWithCursor(int keyFlag, int reserved) override;
  // A polyline has no outline of its own: only its tracker, while active.
  void DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                        BOOL withTracker) override;
  void SetPenWidth(int width) override;
  int GetDefaultCursorId() const override;
  int GetOutlineRop(BOOL wantXor) const override { return wantXor ? plat::R2_NOTXORPEN : plat::R2_COPYPEN; }
  void AddPoint(int x, int y, BOOL close) override;
  int HitTest(int x, int y, BOOL bodyOnly) override;
  void CreateDrawFrame() override;
  // On the last hit segment and vertex; always TRUE.
  BOOL InsertVertex(int x, int y) override;
  BOOL DeleteVertex() override;

  int GetVertexIndex() const { return vertexIndex_; }
  int GetSegmentIndex() const { return segmentIndex_; }
  // The index of the last fixed vertex (the one after it follows the mouse), for the line
  // operation's step back.
  void SetLastFixed(int index) { lastFixed_ = index; }
  using CVEditTool::CursorImagePoint;
  using CVEditTool::SetBothRects;

 protected:
  // Both rectangles: the union of the pen squares of every vertex.
  void BoundVerticesWithPen();
  // Both rectangles: the box of the vertices themselves, no pen margin.
  void BoundVerticesBare();
  // The tracker takes the vertices and the bounding rectangle.
  void UpdateTracker();
  // The rubber band (or the committed line) on the view.
  void DrawLine(BOOL xorMode);
  // The image point of a click, snapped relative to `reference` when allowed and Shift is down.
  POINT SnappedImagePoint(unsigned flags, int x, int y, POINT reference) const;
  // The first step of editing an active line (button down or double click on it).
  BOOL GrabActive(unsigned flags, int x, int y);
};

}  // namespace kelda
