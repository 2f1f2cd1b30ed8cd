#pragma once
// The shape an editing operation draws: what the operation and the view ask of every shape
// (its drawing state and its bounds). The shape kinds, their mouse handling and their spans come
// with the drawing tools; this base holds only the state they all share.

#include <vector>

#include "platform/core/Types.h"

namespace kelda {

class CVEditTool {
 public:
  CVEditTool() = default;
  virtual ~CVEditTool() = default;
  CVEditTool(const CVEditTool&) = delete;
  CVEditTool& operator=(const CVEditTool&) = delete;

  // The figure has begun and is being drawn.
  BOOL IsDrawing() const { return drawing_; }
  // The figure is complete and still open for changes.
  BOOL IsComplete() const { return complete_; }
  BOOL IsMoving() const { return moving_; }
  // Something was drawn that must be committed.
  BOOL IsDrawn() const { return drawn_; }
  // The view's Escape handling reads and sets this mark.
  BOOL IsPlaced() const { return placed_; }

  void SetDrawing(BOOL on) { drawing_ = on; }
  void SetComplete(BOOL on) { complete_ = on; }
  void SetMoving(BOOL on) { moving_ = on; }
  void SetDrawn(BOOL on) { drawn_ = on; }
  void SetPlaced(BOOL on) { placed_ = on; }

  // The figure's points in image pixels (a polygon's vertices; the top-left corner first for
  // circles and ellipses).
  const std::vector<POINT>& GetPoints() const { return points_; }
  void SetPoints(std::vector<POINT> points) { points_ = std::move(points); }
  // The rectangle the figure was last drawn in (circles and ellipses take their radii from it).
  RECT GetUpdateRect() const { return update_; }
  void SetUpdateRect(const RECT& rect) { update_ = rect; }

  // Clips a sorted list of crossing positions (taken in pairs as spans) to [left, right] in place.
  static void ClipSpans(std::vector<int>& crossings, int left, int right);

  // Bounds of the figure in image pixels.
  virtual RECT GetBoundRect() const { return bound_; }
  virtual void SetBoundRect(const RECT& rect) { bound_ = rect; }
  // The cursor the figure wants while it is drawn; 0: the view's own.
  virtual int GetDefaultCursorId() const { return 0; }
  // Finishes the figure: not complete, not moving, drawn.
  virtual void Deactivate() {
    complete_ = FALSE;
    moving_ = FALSE;
    drawn_ = TRUE;
  }

 private:
  BOOL drawing_ = FALSE;
  BOOL complete_ = FALSE;
  BOOL moving_ = FALSE;
  BOOL drawn_ = FALSE;
  BOOL placed_ = FALSE;
  RECT bound_{0, 0, 0, 0};
  RECT update_{0, 0, 0, 0};
  std::vector<POINT> points_;
};

}  // namespace kelda
