#pragma once
// A free-hand stroke: while the button is held every mouse position becomes a point and the newest
// segment is painted at once in the final colour, swept by a square pen. No rubber band, no
// tracker. The brush and rub-out operations burn the stroke from its points and pen squares; the
// polyline and the outline arrow heads derive from it and draw the same way.

#include <functional>

#include "edit/VEditTool.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"

namespace kelda {

class CVEditToolBrush : public CVEditTool {
 public:
  using CVEditTool::CVEditTool;
  ~CVEditToolBrush() override;

  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  // TRUE when the stroke touches the image and stays; a stroke wholly outside is dropped.
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  void SyncWithCursor(int keyFlag, int reserved) override;
  // Last index -1: every segment; k >= 0: segment k drawn, the earlier ones only marking the
  // stroke mask (or, drawn reversibly, drawn as well).
  void RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL reserved,
                   BOOL feedback) override;
  void GetPenRect(RECT* out, POINT point, int width) const override;
  int GetDefaultCursorId() const override { return 4013; }
  // A stroke is never drawn reversibly.
  int GetOutlineRop(BOOL) const override { return plat::R2_COPYPEN; }

  // One segment between two image points: directly with the selected pen and brush, or (masked,
  // committed drawing) through a 1-bit segment picture that the stroke mask trims to the pixels
  // no earlier segment painted, composed with the owner's fill mode. The mask (white: not yet
  // painted) lies at the client clip's top-left corner.
  virtual void DrawSegment(plat::HDC dc, POINT a, POINT b, POINT origin, const RECT& clientClip, const double* zoom,
                           BOOL masked, BOOL feedback, plat::HDC mask, BOOL maskOnly);
  // The pen of every shape of the family is the square one.
  virtual const void* GetStrokeDirection(int x, int y) const { (void)x, (void)y; return nullptr; }
  // The point at the index; (0, 0) past the end.
  virtual POINT GetPoint(int index) const;

  // The pen square of a point for a pen width, right and bottom exclusive.
  static RECT PenSquare(POINT point, int width);

 protected:
  // Where a drawing goes: the drawing origin (the scroll origin, or the given area's top-left
  // corner zoomed), the zoom, the area in image pixels and its client clip; PlaceOf answers FALSE
  // when nothing is to be drawn.
  struct Place {
    POINT origin{0, 0};
    double zoom = 1;
    RECT area{0, 0, 0, 0};
    RECT clientClip{0, 0, 0, 0};
  };
  BOOL PlaceOf(const RECT* imageArea, const double* zoom, BOOL feedback, Place* place) const;
  // x replaced by the page width - x while the page's mirror flag differs from the owner's.
  POINT MirroredPoint(POINT p) const;
  // A drawing on the view: the place, the owner's colours refreshed, the pen and brush of the
  // drawing colour and the mix mode selected while `segments` draws; nothing without two points
  // or outside the area.
  void Render(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL feedback,
              const std::function<void(const Place&)>& segments);
  // The pen square of an image point in client coordinates.
  RECT ClientSquare(POINT p, POINT origin, double zoom) const;
  // The segments of RenderShape in a prepared drawing.
  void RenderSegments(plat::HDC dc, const Place& place, int lastIndex, BOOL feedback);
  // Appends a stroke point and grows the bounds by its pen square.
  void AppendStrokePoint(POINT p);
  // Composes the pixels of `box` (client coordinates of dc) that are white in `segment` with the
  // owner's fill mode: key colour or a blend with the drawing colour.
  void ComposeSegment(plat::HDC dc, const plat::CBitmap& segment, const RECT& box) const;
};

}  // namespace kelda
