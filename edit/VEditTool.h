#pragma once
// The shape an editing operation draws: the figure's points and rectangles in image pixels of the
// current page, its life-cycle flags (creating, active, grabbed, finished), the hit codes and drag
// modes of its tracker frame, the cursor it wants, mirroring when the page is mirrored, and the
// figure's own undo history while it is still open. The shape kinds derive from it.

#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace img {
class CDib;
class CTile;
}  // namespace img

namespace kelda {

class CDrawFrame;
class CVEdit;

// One step of a figure's own undo history.
class CVEditToolUndoData {
 public:
  virtual ~CVEditToolUndoData() = default;
  std::vector<POINT> points;
  POINT startPoint{0, 0};
  POINT currentPoint{0, 0};
  BOOL mirrorState = FALSE;
  RECT boundRect{0, 0, 0, 0};
  int foreValue = 0;
  int backValue = 0;
};

// Hit codes, drag modes and the cursors of the shapes.
enum : int {
  kHitNone = 0,
  kHitBody = 1,
  kHitInner = 2,
  kHitCorner0 = 3,
  kHitCorner1 = 4,
  kHitCorner2 = 5,
  kHitCorner3 = 6,
  kHitLeftEdge = 7,
  kHitRightEdge = 8,
  kHitTopEdge = 9,
  kHitBottomEdge = 10,
  kHitVertex = 11,
  kHitSegment = 12,
  kDragMove = 13,
  kDragVertex = 23,
  kCursorMove = 4002,
  kCursorInner = 4010,
  kCursorNone = 4023,
  kCursorSegment = 4036,
  kCursorSizeWE = 4037,
  kCursorSizeNS = 4038,
  kCursorSizeNESW = 4039,
  kCursorSizeNWSE = 4040,
  kCursorSizeAll = 4041,
};

class CVEditTool {
 public:
  explicit CVEditTool(CVEdit* owner = nullptr);
  virtual ~CVEditTool();
  CVEditTool(const CVEditTool&) = delete;
  CVEditTool& operator=(const CVEditTool&) = delete;

  // ---- life-cycle flags ----
  // Creating: a rubber band is being drawn.
  BOOL IsDrawing() const { return drawing_; }
  // Active: the figure is complete and can be grabbed, moved and resized.
  BOOL IsComplete() const { return complete_; }
  // Grabbed: the figure is being dragged.
  BOOL IsMoving() const { return moving_; }
  // Finished: something was drawn that must be committed.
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
  // Rebuilds the figure from a record's points, mirrored when the page's mirror state is not the
  // one the points were stored for.
  void SetPoints(const CVEditToolUndoData& record);
  // The rectangle the figure was last drawn in (circles and ellipses take their radii from it).
  RECT GetUpdateRect() const { return update_; }
  void SetUpdateRect(const RECT& rect) { update_ = rect; }

  // Clips a sorted list of crossing positions (taken in pairs as spans) to [left, right] in place.
  static void ClipSpans(std::vector<int>& crossings, int left, int right);

  // ---- operations every shape may override ----
  // A new empty tile for the page image's depth (1, 8, 24 bits); null otherwise.
  virtual std::unique_ptr<img::CTile> CreateTile() const;
  // Back to no figure: flags cleared, points and rectangles emptied, tracker deleted.
  virtual void Reset();
  virtual void ClearUndo();
  virtual BOOL NeedsMask() const { return FALSE; }
  virtual BOOL CanDeleteVertex() const { return FALSE; }
  virtual void DragTo(unsigned flags, int x, int y) { (void)flags, (void)x, (void)y; }
  // Bounds of the figure in image pixels: the mirror twin while the page's mirror state differs
  // from the one the figure was made on.
  virtual RECT GetBoundRect() const;
  virtual void SetBoundRect(const RECT& rect);
  virtual RECT GetPrevRect() const;
  // The cursor the figure wants while it is drawn; 0: the view's own.
  virtual int GetDefaultCursorId() const { return 0; }
  // Finishes the figure: its tracker erased, not complete, not moving, drawn; the history
  // restarts with the finished figure.
  virtual void Deactivate();
  // Erases the whole figure first (its outline as placed, with the tracker), then Deactivate.
  virtual void DeactivateAndErase();
  // Undoes the last click or reopens a finished figure; -1: nothing to step back.
  virtual int StepBack() { return -1; }

  // ---- drawing (reversible while the figure is edited) ----
  // Image area and zoom null: at the view's scroll origin, clipped to its client area.
  virtual void DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                                BOOL withTracker) {
    (void)dc, (void)imageArea, (void)zoom, (void)placed, (void)withTracker;
  }
  virtual void RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL reserved,
                           BOOL feedback) {
    (void)dc, (void)imageArea, (void)zoom, (void)lastIndex, (void)reserved, (void)feedback;
  }
  virtual void DrawTracker(plat::HDC dc) { DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE); }
  // R2_NOTXORPEN while the owner has started a figure and xor is wanted, else R2_COPYPEN.
  virtual int GetOutlineRop(BOOL wantXor) const;
  virtual void SetCorners(int x1, int y1, int x2, int y2) { (void)x1, (void)y1, (void)x2, (void)y2; }
  virtual void SetLine(int x1, int y1, int x2, int y2) { (void)x1, (void)y1, (void)x2, (void)y2; }

  // ---- mouse, client coordinates; TRUE from a button-down: the click missed, commit ----
  // Free figures.
  virtual BOOL OnLButtonDown(unsigned flags, int x, int y);
  virtual BOOL OnMouseMove(unsigned flags, int x, int y);
  virtual BOOL OnLButtonUp(unsigned flags, int x, int y);
  virtual BOOL OnLButtonDblClk(unsigned flags, int x, int y) { (void)flags, (void)x, (void)y; return FALSE; }
  // Placing a figure of the size of an image (paste).
  virtual BOOL OnLButtonDownPlace(unsigned flags, int x, int y, SIZE image);
  virtual BOOL OnMouseMovePlace(unsigned flags, int x, int y, SIZE image);
  virtual BOOL OnLButtonUpPlace(unsigned flags, int x, int y, SIZE image);
  virtual void SyncWithCursor(int keyFlag, int reserved) { (void)keyFlag, (void)reserved; }
  // The hit code of a client point from the tracker's tests (body only: 1 or 0), stored.
  virtual int HitTest(int x, int y, BOOL bodyOnly);
  // Turns the last hit code into a drag mode, the image point becoming the drag origin of a move.
  virtual int BeginDrag(int x, int y);
  virtual int GetCursorId() const;
  virtual void AddPoint(int x, int y, BOOL close);
  // The whole figure mirrored about the page width; the rectangles exchanged with their twins.
  virtual void Mirror();
  // The undo history inside the figure.
  virtual void RecordUndo();
  virtual BOOL Undo();
  virtual BOOL Redo();
  virtual void RestoreUndo(const CVEditToolUndoData& record);
  BOOL CanUndo() const { return undoPos_ >= 0; }
  BOOL CanRedo() const { return undoPos_ + 1 < static_cast<int>(undo_.size()); }
  // A new plain tracker frame on the owner's view at the bounding rectangle.
  virtual void CreateDrawFrame();
  virtual void SetPenWidth(int width);
  // The pen square of an image point for a pen width, right and bottom exclusive; the base leaves
  // the rectangle as it is.
  virtual void GetPenRect(RECT* out, POINT point, int width) const { (void)out, (void)point, (void)width; }
  // The two-click line protocol of the arrow shapes, driven by the owner's line stage (0 first
  // click, 1 second point following the mouse, 2 finishing click). Bit 0x01 of the flags allows
  // Shift snapping; a button-down outside an active figure answers TRUE.
  virtual BOOL OnLButtonDownLine(unsigned flags, int x, int y);
  virtual BOOL OnMouseMoveLine(unsigned flags, int x, int y);
  // While the second point follows the mouse: it takes the cursor's place (snapped while Shift is
  // down) and the head is rebuilt; the caller redraws.
  virtual void OnShiftKey(int keyFlag, int reserved);
  // Vertex editing of the polyline-like shapes on the last hit; TRUE in the base.
  virtual BOOL InsertVertex(int x, int y) { (void)x, (void)y; return TRUE; }
  virtual BOOL DeleteVertex() { return TRUE; }

  // ---- filled figures: row spans, distance to the outline, previews composed through a mask ----
  // The crossings of image row `row` within [left, right], sorted, read in pairs (start included,
  // end excluded; a last unpaired value is ignored); null: none. The caller owns the list.
  virtual std::unique_ptr<std::vector<int>> GetSpans(int row, int left, int right) {
    (void)row, (void)left, (void)right;
    return nullptr;
  }
  virtual std::unique_ptr<std::vector<int>> GetRowSpans(int row) { return GetSpans(row, 0, PageWidth()); }
  // Prepares IsNearOutline for a band of `tolerance` pixels around the outline of `rect` (box
  // figures) or of `points` (polygons); both null: the figure itself. FALSE: nothing prepared.
  virtual BOOL PrepareDistanceTest(int tolerance, const RECT* rect, const std::vector<POINT>* points) {
    (void)tolerance, (void)rect, (void)points;
    return FALSE;
  }
  // TRUE when (x, y) lies within the prepared band; the squared distance goes to `d2` if given.
  virtual BOOL IsNearOutline(int x, int y, double* d2) const {
    (void)x, (void)y, (void)d2;
    return FALSE;
  }
  virtual void FreeEdgeTables() {}
  // Applies the owner's fill mode to [left, right) x [top, bottom) of `dc`: only where `mask` (the
  // figure white on black, of the area's size) is white, or everywhere without one.
  virtual void CompositeArea(plat::HDC dc, plat::HDC mask, int left, int top, int right, int bottom, int fillMode,
                             BOOL invert);
  // One pixel (blue, green, red) moved towards `color` (same order) by `amount`, in place.
  virtual void BlendPixelNegative(BYTE* pixel, const BYTE* color, float amount) const;
  virtual void BlendPixel(BYTE* pixel, const BYTE* color, float amount) const;
  virtual void DarkenPixelNegative(BYTE* pixel, const BYTE* color, float amount) const;
  virtual void DarkenPixel(BYTE* pixel, const BYTE* color, float amount) const;
  // Paste: another operation's shape takes this figure; the figure re-expressed inside an outer
  // rectangle; the figure moved by (x, y) onto an image of `image`'s size.
  virtual void CopyShapeTo(void* reserved1, void* reserved2, CVEdit* other) { (void)reserved1, (void)reserved2, (void)other; }
  virtual void MakeRelative(const RECT* outer, const RECT* inner, const std::vector<POINT>* points, void* reserved) {
    (void)outer, (void)inner, (void)points, (void)reserved;
  }
  virtual void MakeNormalizedRect(RECT* out, POINT a, POINT b) const;
  virtual int SetImageRect(int x, int y, SIZE image) {
    (void)x, (void)y, (void)image;
    return 0;
  }

  // The mirror twins of the rectangles taken again from the page width (the owner's mirror sync).
  virtual void UpdateMirrorTwins();

  // ---- non-virtual helpers ----
  void SetBoundRect(POINT a, POINT b);
  void SetPrevRect(POINT a, POINT b);
  void ExtendBounds(POINT p);
  // Recomputes the twins from the page width (the twin step of Mirror).
  void UpdateMirroredRects();
  // The point snapped to the horizontal, vertical or a diagonal through `start`.
  static POINT SnapAngle(POINT point, POINT start);
  static int MmToPixels(double mm, int dpi);
  // Millimetres at the current page's resolution.
  int PageMmToPixels(int mm) const;

  // A seam for the tests: the next appends of undo records fail as when memory runs out, while
  // the history holds more than this many records (-1: never).
  static int failAppendAbove;

  CVEdit* GetOwner() const { return owner_; }
  CDrawFrame* GetTracker() const { return tracker_.get(); }
  void SetTracker(std::unique_ptr<CDrawFrame> tracker);
  int GetHitCode() const { return hitCode_; }
  void SetHitCode(int code) { hitCode_ = code; }
  POINT GetDragOrigin() const { return dragOrigin_; }
  int GetPenWidth() const { return penWidth_; }
  int GetLastFixed() const { return lastFixed_; }
  int GetUndoPosition() const { return undoPos_; }
  int GetUndoCount() const { return static_cast<int>(undo_.size()); }
  const CVEditToolUndoData* GetUndoRecord(int i) const { return undo_.at(static_cast<size_t>(i)).get(); }
  RECT GetBoundField() const { return bound_; }
  RECT GetBoundTwin() const { return boundTwin_; }
  RECT GetPrevField() const { return prev_; }
  RECT GetPrevTwin() const { return prevTwin_; }
  POINT GetStartPoint() const { return start_; }
  POINT GetCurrentPoint() const { return current_; }
  void SetLinePoints(POINT start, POINT current) { start_ = start, current_ = current; }
  int GetArrowLength() const { return arrowLength_; }
  int GetArrowWidth() const { return arrowWidth_; }
  // The leader head's length and width in pixels (as the first click takes them from the settings).
  void SetHeadSize(int length, int width) { arrowLength_ = length, arrowWidth_ = width; }
  // Another figure's drag taken over: grabbed in drag mode `mode` (13 moving from `origin`, 23
  // dragging vertex `vertex`).
  void FollowDrag(int mode, POINT origin, int vertex) {
    hitCode_ = mode, dragOrigin_ = origin, vertexIndex_ = vertex;
    moving_ = TRUE;
  }
  // The vertex the last hit or drag concerns.
  int GetDragVertex() const { return vertexIndex_; }

 protected:
  // The owner's page: its width, its current mirror flag; 0 and FALSE without one.
  int PageWidth() const;
  BOOL PageMirror() const;
  BOOL MirrorDiffers() const;
  // The owner's mirror state taken when the figure started.
  BOOL OwnerMirror() const;
  void SetOwnerMirror(BOOL on);
  // The view's window context, null without a created view.
  plat::HDC ViewDC() const;
  POINT ToImage(int x, int y) const;
  void ConfineCursor(BOOL on) const;
  void RefreshOwnerCursor() const;
  void TakePageFlags() const;
  void UpdateOwnerColors(BOOL rubberBand) const;
  // Repaints the figure's client rectangle grown by 10 with the figure left out.
  void RepaintWithoutFigure();
  void DrawOwnerClip(plat::HDC dc, int mode) const;
  void AppendUndo(std::unique_ptr<CVEditToolUndoData> record);
  void GrowRects(POINT p, bool first);
  // The undo record of the arrow shapes: the two points of the line, no outline points.
  void RecordArrowUndo();
  // The deactivation of the filled and round heads: the figure drawn once more as it stands
  // instead of erasing a tracker, then finished as by Deactivate.
  void DeactivateArrow();
  // The figure's points, for the shapes that build them point by point.
  std::vector<POINT>& PointsRef() { return points_; }
  // Both rectangles (with their twins) set to one rectangle.
  void SetBothRects(const RECT& rect);
  // The Shift key is down.
  static bool ShiftDown();
  // The cursor's position in image pixels.
  POINT CursorImagePoint() const;
  // The step back of the box figures (rectangle, ellipse, circle): reopens a finished figure,
  // turns an active one back into a rubber band, or drops a rubber band.
  int StepBackBox();

  CVEdit* owner_ = nullptr;  // not owned
  int lastFixed_ = -1;
  int penWidth_ = 1;
  RECT boundTwin_{0, 0, 0, 0};
  RECT prev_{0, 0, 0, 0};
  RECT prevTwin_{0, 0, 0, 0};
  POINT start_{0, 0};
  POINT current_{0, 0};
  int arrowLength_ = 10;
  int arrowWidth_ = 10;
  std::unique_ptr<CDrawFrame> tracker_;
  int hitCode_ = 0;
  POINT dragOrigin_{0, 0};
  int vertexIndex_ = 0;
  int segmentIndex_ = 0;
  BOOL storedMirror_ = FALSE;
  std::vector<std::unique_ptr<CVEditToolUndoData>> undo_;
  int undoPos_ = -1;
  std::unique_ptr<img::CDib> savedImage_;

 private:
  // The corners of a rubber band, from the button-down to the button-up or click that fixes them.
  void CompleteBand(unsigned flags, int x, int y);

  BOOL drawing_ = FALSE;
  BOOL complete_ = FALSE;
  BOOL moving_ = FALSE;
  // A rubber band started by a button-down whose button is still held, and where (client).
  bool bandHeld_ = false;
  POINT bandPress_{0, 0};
  BOOL drawn_ = FALSE;
  BOOL placed_ = FALSE;
  RECT bound_{0, 0, 0, 0};
  RECT update_{0, 0, 0, 0};
  std::vector<POINT> points_;
};

}  // namespace kelda
