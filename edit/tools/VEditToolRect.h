#pragma once
// The axis-aligned rectangle of the area operations: two opposite corners, resized by corner and
// edge handles, its row spans and distance to its edges for burning it into the page, and the
// preview of the painted rectangle with its frame, transparency and edge gradient.

#include "edit/VEditTool.h"

namespace kelda {

class CVEditToolRect : public CVEditTool {
 public:
  using CVEditTool::CVEditTool;
  ~CVEditToolRect() override = default;

  // Client point; the corners change by the drag mode, the box is normalised.
  void DragTo(unsigned flags, int x, int y) override;
  void SyncWithCursor(int keyFlag, int reserved) override;
  void DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                        BOOL withTracker) override;
  void RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL reserved,
                   BOOL feedback) override;
  void MakeRelative(const RECT* outer, const RECT* inner, const std::vector<POINT>* points, void* reserved) override;
  std::unique_ptr<std::vector<int>> GetSpans(int row, int left, int right) override;
  int GetDefaultCursorId() const override;
  int StepBack() override { return StepBackBox(); }
  void SetCorners(int x1, int y1, int x2, int y2) override;
  BOOL PrepareDistanceTest(int tolerance, const RECT* rect, const std::vector<POINT>* points) override;
  BOOL IsNearOutline(int x, int y, double* d2) const override;

 private:
  double squaredTolerance_ = 0;
  int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

}  // namespace kelda
