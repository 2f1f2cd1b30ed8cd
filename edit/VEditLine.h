#pragma once
// The straight line of the edit tools: the first click fixes the start, the end follows the mouse
// as a rubber band (with no button down too), the second click completes it, a click beside the
// complete line commits it. It is burnt in by the stroke rasteriser of the brush.

#include "edit/VEditBrush.h"

namespace kelda {

class CVEditToolLine;

class CVEditLine : public CVEditBrush {
 public:
  explicit CVEditLine(CQUILLARNView* view = nullptr);

  // The first point while the end follows the mouse, then the end point; (0, 0) before the first
  // click (the shape asks for it then).
  void GetStartPoint(POINT* point) const override;
  // The rubber band in the frame's rubber-band colour while the line is drawn.
  void UpdateDrawColors(BOOL preview) override;
  // Never translucent: transparent in mode 1 only.
  void SetTransparent(BOOL on, int mode) override { CVEdit::SetTransparent(on, mode); }
  // Escape: 1 a drawn line reopened or a fresh rubber band dropped, 2 a complete line back to the
  // rubber band, -1 nothing to step back (or a dropped rubber band of a committed line).
  int StepBack() override;
  // The complete line is finished for committing: its tracker erased, marked drawn.
  BOOL Finish() override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  // Lines and the leaders on them reach the rows of their bounding rectangle (a leader's head lies
  // beside its line's pen squares) over the band's whole width.
  BOOL GetStripReach(RECT band, RECT* reach) const override { return CVEdit::GetStripReach(band, reach); }
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;

 protected:
  CVEditToolLine* Line() const;
  // Where the shapes draw: an applied operation into the page picture of `rect` at the view's
  // zoom (the line shape takes an image area only with a zoom), the current one on the window
  // (`rect` then holds a client clip, no image area).
  struct ShapePlace {
    const RECT* area = nullptr;
    const double* zoom = nullptr;
    double factor = 1.0;
  };
  void PlaceShapes(const RECT* rect, BOOL applied, ShapePlace* place) const;
};

// The colour picker: each click on the page takes the value of the pixel under it, with the
// page's pending edits burnt in, as the page's foreground value. It paints nothing and is never
// finished or committed.
class CVEditSelectColor : public CVEdit {
 public:
  explicit CVEditSelectColor(CQUILLARNView* view = nullptr) : CVEdit(view) {}

  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return FALSE; }
  BOOL RenderImage(img::CDib*, const RECT*) override { return FALSE; }
  void DrawPreview(int, plat::HDC, const RECT*, BOOL) override {}
  void Draw(plat::HDC, const RECT*, CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
};

}  // namespace kelda
