#pragma once
// The free-hand correction brush and the rub-out: a stroke of the line width painted with the
// foreground value (optionally translucent) or with the background value. The stroke is burnt in
// row by row from its points: each row keeps a sorted list of merged pixel intervals covering the
// pen squares and the bands joining successive squares, so every pixel is painted once.

#include <vector>

#include "edit/VEdit.h"

namespace kelda {

class CVEditToolBrush;

class CVEditBrush : public CVEdit {
 public:
  explicit CVEditBrush(CQUILLARNView* view = nullptr);
  ~CVEditBrush() override;

  // The stroke shape draws while it is grabbed by the button: that is a started stroke too.
  BOOL IsStarted() const override { return CVEdit::IsStarted() || (shape && shape->IsMoving()); }
  void SetTransparent(BOOL on, int mode) override;
  BOOL ClipToImage() override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  // A new stroke shape owned by `target` (null: this operation); FALSE when it cannot be made.
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  // The columns the pen squares and their joining bands cover in the band's rows.
  BOOL GetStripReach(RECT band, RECT* reach) const override;
  BOOL RenderImage(img::CDib* image, const RECT* area) override;
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  // The negative and mirror states are those the stroke took when it started.
  BOOL Finish() override { return TRUE; }

  // Paints the stroke of `stroke` (null: the own shape) into the bottom-up rows of `strip`.
  virtual BOOL RenderStroke(BYTE* rows, RECT strip, int fore, int back, const RGBQUAD* palette,
                            CVEditToolBrush* stroke);

  // The interval list of one row: sorted, disjoint, never touching; an insert merges with every
  // interval it overlaps or touches.
  static void InsertInterval(std::vector<POINT>& list, int start, int end);

 protected:
  // A new operation of this class for the next stroke.
  virtual CVEditBrush* MakeNext(CQUILLARNView* view) const;
  // What RenderImage strokes into each strip: the own shape.
  virtual BOOL RenderStrokes(BYTE* rows, RECT strip, int fore, int back, const RGBQUAD* palette) {
    return RenderStroke(rows, strip, fore, back, palette, nullptr);
  }
};

class CVEditRubout : public CVEditBrush {
 public:
  explicit CVEditRubout(CQUILLARNView* view = nullptr);

  BOOL UsesForeground() const override { return FALSE; }
  int GetCursorId() const override { return 4012; }
  // Both colours are the background's, inverted while the page's negative flag differs (not on
  // 8-bit pages).
  void UpdateRenderColors() override;

 protected:
  CVEditBrush* MakeNext(CQUILLARNView* view) const override;
};

}  // namespace kelda
