#pragma once
// The elliptical figures of the area operations, drawn from the centre: the first point is the
// centre, the second a corner of the box, so that every handle resizes about the centre. The
// circle keeps the box square. Both give row spans and the distance to the outline for burning
// the figure into the page, and the filled-figure preview that the polygon shares.

#include "edit/VEditTool.h"

namespace kelda {

class CVEditToolEllipse : public CVEditTool {
 public:
  using CVEditTool::CVEditTool;

  BOOL NeedsMask() const override { return TRUE; }
  void DragTo(unsigned flags, int x, int y) override;
  void SyncWithCursor(int keyFlag, int reserved) override;
  void DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                        BOOL withTracker) override;
  void RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL reserved,
                   BOOL feedback) override;
  void CopyShapeTo(void* reserved1, void* reserved2, CVEdit* other) override;
  void MakeRelative(const RECT* outer, const RECT* inner, const std::vector<POINT>* points, void* reserved) override;
  // The box about the centre `centre` through the corner `corner`.
  void MakeNormalizedRect(RECT* out, POINT centre, POINT corner) const override;
  std::unique_ptr<std::vector<int>> GetSpans(int row, int left, int right) override;
  int GetDefaultCursorId() const override;
  int StepBack() override { return StepBackBox(); }
  void RestoreUndo(const CVEditToolUndoData& record) override;
  BOOL PrepareDistanceTest(int tolerance, const RECT* rect, const std::vector<POINT>* points) override;
  BOOL IsNearOutline(int x, int y, double* d2) const override;
  int SetImageRect(int x, int y, SIZE image) override;

 protected:
  // The corner point after a resize by drag mode `mode` to the image point `p`.
  virtual void ResizeCorner(int mode, POINT p, POINT& corner) const;
  // The cursor when no handle is hit.
  virtual int FigureCursorId() const { return 4019; }

 private:
  double squaredTolerance_ = 0;
  int halfWidth_ = 0;
  int halfHeight_ = 0;
  int centreX_ = 0;
  int centreY_ = 0;
};

class CVEditToolCircle : public CVEditToolEllipse {
 public:
  using CVEditToolEllipse::CVEditToolEllipse;
  void MakeNormalizedRect(RECT* out, POINT centre, POINT corner) const override;

 protected:
  void ResizeCorner(int mode, POINT p, POINT& corner) const override;
  int FigureCursorId() const override { return 4018; }
};

}  // namespace kelda
