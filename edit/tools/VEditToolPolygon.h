#pragma once
// The polygon of the area operations: drawn vertex by vertex and closed by a double click, then
// moved, its vertices dragged, inserted on an edge or deleted; carried on a pasted image. Its row
// spans follow the even-odd rule with a vertex rule for rows through a vertex; its distance to
// the outline comes from tables of its edges.

#include "edit/VEditTool.h"

namespace kelda {

namespace shapefill {
struct Place;
}

class CVEditToolPolygon : public CVEditTool {
 public:
  explicit CVEditToolPolygon(CVEdit* owner = nullptr);
  ~CVEditToolPolygon() override;

  BOOL NeedsMask() const override { return TRUE; }
  BOOL CanDeleteVertex() const override;
  BOOL OnLButtonUpPlace(unsigned flags, int x, int y, SIZE image) override;
  BOOL OnMouseMovePlace(unsigned flags, int x, int y, SIZE image) override;
  BOOL OnLButtonDownPlace(unsigned flags, int x, int y, SIZE image) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  void DragTo(unsigned flags, int x, int y) override;
  void SyncWithCursor(int keyFlag, int reserved) override;
  void DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                        BOOL withTracker) override;
  void RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL reserved,
                   BOOL feedback) override;
  void CopyShapeTo(void* reserved1, void* reserved2, CVEdit* other) override;
  void MakeRelative(const RECT* outer, const RECT* inner, const std::vector<POINT>* points, void* reserved) override;
  std::unique_ptr<std::vector<int>> GetSpans(int row, int left, int right) override;
  int GetDefaultCursorId() const override;
  int StepBack() override;
  int HitTest(int x, int y, BOOL bodyOnly) override;
  void CreateDrawFrame() override;
  BOOL InsertVertex(int x, int y) override;
  BOOL DeleteVertex() override;
  BOOL PrepareDistanceTest(int tolerance, const RECT* rect, const std::vector<POINT>* points) override;
  void FreeEdgeTables() override;
  BOOL IsNearOutline(int x, int y, double* d2) const override;
  int SetImageRect(int x, int y, SIZE image) override;

  // One edge in client pixels of the place, clipped.
  void DrawEdge(plat::HDC dc, POINT a, POINT b, const shapefill::Place& place, const RECT& clip) const;

  int GetVertexIndex() const { return vertexIndex_; }
  int GetSegmentIndex() const { return segmentIndex_; }
  int GetEdgeCount() const { return edgeCount_; }
  // A seam for the tests: the edge tables cannot be allocated, as when memory runs out.
  static bool failTableAllocation;

 private:
  // Both rectangles the bounding box of the points; the tracker gets the points and the box.
  void RebuildBounds(std::vector<POINT> pts);
  void MovePoints(int dx, int dy);

  double squaredTolerance_ = 0;
  int edgeCount_ = 0;
  std::vector<int> maxX_, maxY_, minX_, minY_;
  std::vector<int> startX_, startY_, endX_, endY_;
  std::vector<double> slope_, intercept_;
};

}  // namespace kelda
