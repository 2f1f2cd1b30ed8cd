#pragma once
// The area operations: a figure (rectangle, circle, ellipse or polygon, by the shape kind) drawn
// with the mouse whose inside is filled with the foreground colour (with a frame band, the fill
// modes and a gradient), erased with the background colour, cut (erased, its area handed to the
// clipboard), copied, or selected as the area the Tool commands work on. The fill, erase and cut
// are burnt in by the area rasteriser; the copy and the selection paint nothing.

#include "edit/VEdit.h"

namespace kelda {

// The figure of a shape kind (0 rectangle, 1 circle, 2 ellipse, 3 polygon) owned by `owner`;
// null for any other kind or when memory runs out.
CVEditTool* MakeAreaFigure(int shapeKind, CVEdit* owner);

class CVEditFill : public CVEdit {
 public:
  explicit CVEditFill(CQUILLARNView* view = nullptr);

  BOOL CanInsertVertex() const override;
  BOOL CanDeleteVertex() const override;
  BOOL IsGradient() const override { return gradient; }
  BOOL IsGradientReversed() const override { return gradientReversed; }
  BOOL UsesForeground() const override { return TRUE; }
  BOOL UsesFrameColor() const override { return TRUE; }
  BOOL HasFrame() const override { return TRUE; }
  void UpdateDrawColors(BOOL preview) override;
  void UpdateRenderColors() override;
  void SetTransparent(BOOL on, int mode) override;
  void SetGradient(BOOL on, int width, int flatWidth, BOOL reversed) override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  BOOL RenderImage(img::CDib* image, const RECT* area) override;
  void DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) override;
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;

 protected:
  // The document is marked modified once the figure is complete and still (a button press on it).
  void MarkModifiedWhenComplete();
  // The colour of a value, inverted when `flip`.
  COLORREF Flipped(int value, bool flip) const;
  // What the drawing colours start from: false when there is no page, or when the shape is being
  // drawn for the preview (the rubber band and background colours are then set); else the edit
  // colour options and whether the values' colours are inverted (the page's negative changed).
  bool TakeDrawColorBasis(BOOL preview, EditColorOptions* options, bool* flip);
};

// Fills the figure with the background colour, opaque, without frame.
class CVEditErase : public CVEditFill {
 public:
  explicit CVEditErase(CQUILLARNView* view = nullptr);

  BOOL UsesForeground() const override { return FALSE; }
  BOOL UsesFrameColor() const override { return FALSE; }
  BOOL HasFrame() const override { return FALSE; }
  void UpdateDrawColors(BOOL preview) override;
  void UpdateRenderColors() override;
  // Always opaque and without gradient: the constructor's values stay.
  void SetTransparent(BOOL, int) override {}
  void SetGradient(BOOL, int, int, BOOL) override {}
  CVEdit* CreateNext(CQUILLARNView* view) override;

 protected:
  // A new operation of the own class for the view.
  virtual CVEditErase* MakeNext(CQUILLARNView* view) const;
};

// Erases the figure like an erase; its area goes to the clipboard first.
class CVEditCut : public CVEditErase {
 public:
  explicit CVEditCut(CQUILLARNView* view = nullptr);
  // The clipboard paste of the figure's area (owned from the call on); null when it cannot be built.
  CVEdit* CreatePaste(img::CDib* area) override;

 protected:
  CVEditErase* MakeNext(CQUILLARNView* view) const override;
};

// Marks a figure whose area is copied; nothing is painted into the page.
class CVEditCopy : public CVEdit {
 public:
  explicit CVEditCopy(CQUILLARNView* view = nullptr);

  BOOL CanInsertVertex() const override;
  BOOL CanDeleteVertex() const override;
  void UpdateDrawColors(BOOL preview) override;
  void ChangeForeground(int value) override { SetForegroundValue(value); }
  void ChangeBackground(int value) override { SetBackgroundValue(value); }
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return TRUE; }
  BOOL RenderImage(img::CDib*, const RECT*) override { return TRUE; }
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  // The base finish without taking the view's transparency.
  BOOL Finish() override;
  // The clipboard paste of the figure's area (owned from the call on); null when it cannot be built.
  CVEdit* CreatePaste(img::CDib* area) override;

 protected:
  virtual CVEditCopy* MakeNext(CQUILLARNView* view) const;
};

// The processing area of the Tool commands: drawn and left open; presses never end it.
class CVEditSelectArea : public CVEditCopy {
 public:
  explicit CVEditSelectArea(CQUILLARNView* view = nullptr);

  // The figure's own bounds as stored, never the mirror twin.
  RECT* GetBoundingRect(RECT* rect) const override;
  void UpdateDrawColors(BOOL preview) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  // Only the tracker is erased; the states and onImage stay as they are.
  BOOL Finish() override;
  // The direct paste of the selected area (owned from the call on), lying where it was taken;
  // null when the figure misses the page or the paste cannot be built.
  CVEdit* CreatePaste(img::CDib* area) override;

 protected:
  CVEditCopy* MakeNext(CQUILLARNView* view) const override;
};

}  // namespace kelda
