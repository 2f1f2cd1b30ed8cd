#pragma once
// The base of every undoable editing operation on a page image. An operation is a vector object:
// the view creates it for the current edit kind, hands it the mouse while its shape is drawn and
// commits it to the page's undo list, which owns it from then on and deletes it through the
// virtual destructor; cut and copy leave one in the frame's editing clipboard. While it lives it
// draws itself over the page; when the page's edits are burnt in it rasterises itself into the
// page image, into a strip of rows or into an image of its area.

#include <cstdint>
#include <memory>
#include <vector>

#include "edit/EditSite.h"
#include "edit/VEditTool.h"
#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace img {
class CDib;
class CTile;
}

namespace kelda {

class CQUILLARNView;

class CVEdit {
 public:
  explicit CVEdit(CQUILLARNView* view = nullptr);
  virtual ~CVEdit();
  CVEdit(const CVEdit&) = delete;
  CVEdit& operator=(const CVEdit&) = delete;

  // A message box with the string of `id` (the cursor released first); 0 stands for the
  // operation's own failure message, and nothing is shown when both are 0.
  virtual void ShowFailure(int id);
  // The shape has begun to be drawn or is complete.
  virtual BOOL IsStarted() const;
  // The shape is complete and still open for changes.
  virtual BOOL HasShape() const;
  virtual BOOL IsMoving() const;
  // The operation drew something that must be committed.
  virtual BOOL IsDrawn() const;
  // Vertex editing of the polyline-like operations.
  virtual BOOL CanInsertVertex() const { return FALSE; }
  virtual BOOL CanDeleteVertex() const { return FALSE; }
  virtual BOOL IsTransparent() const { return transparent; }
  // The fill options the shapes read: a gradient band and its direction, a frame of the pen width
  // around the painted interior (the operations that have them answer for themselves).
  virtual BOOL IsGradient() const { return FALSE; }
  virtual BOOL IsGradientReversed() const { return FALSE; }
  virtual BOOL HasFrame() const { return FALSE; }
  // The reference point of Shift snapping; (0, 0) for operations without one.
  virtual void GetStartPoint(POINT* point) const {
    if (point) *point = POINT{0, 0};
  }
  // Draws the clip image a paste carries: 0 reversibly around every move, 1 opaque, 2 transparent;
  // operations without a clip draw nothing.
  virtual void DrawClip(plat::HDC dc, const RECT* imageArea, const double* zoom, int mode) {
    (void)dc, (void)imageArea, (void)zoom, (void)mode;
  }
  // The operation draws with the foreground value (else with the background value).
  virtual BOOL UsesForeground() const { return TRUE; }
  virtual BOOL UsesFrameColor() const { return FALSE; }
  // Bounds of the shape in image pixels; empty without a shape.
  virtual RECT* GetBoundingRect(RECT* rect) const;
  // The shape's previous drawing rectangle in image pixels; empty without a shape.
  virtual RECT* GetUpdateRect(RECT* rect) const;
  // A new clip image for the operation to render; operations without a clip ignore it.
  virtual void SetClipImage(std::unique_ptr<img::CDib> image);
  // The cursor the shape wants; 0 without a shape.
  virtual int GetCursorId() const;
  // The bit depth of the clip image a paste carries; 0 for the others.
  virtual int GetClipBitCount() const { return 0; }
  virtual img::CDib* GetClipImage() const { return nullptr; }

  // Refreshes the preview colours; the colour rules read the page through the view.
  virtual void UpdateDrawColors(BOOL preview);
  // The rubber-band colours of a started shape's preview (the frame's rubber-band colour over the
  // page's background colour); FALSE, nothing set, otherwise.
  BOOL TakeRubberBandColors(BOOL preview);
  virtual void SetForegroundValue(int value) { foreValue = value; }
  virtual void SetBackgroundValue(int value) { backValue = value; }
  virtual void SetFrameColorValue(int value) { frameValue = value; }
  // Store the value and redraw the operation when it uses that colour.
  virtual void ChangeForeground(int value);
  virtual void ChangeBackground(int value);
  virtual void ChangeFrameColor(int value);
  virtual void SetTransparent(BOOL on, int mode);
  // The shape's pen width, when there is a shape.
  virtual void SetLineWidth(int width);
  // The leader lines' points and head size; the others keep none.
  virtual void SetLeaderPoints(const POINT* points, int count) { (void)points, (void)count; }
  virtual int GetLeaderPoints(POINT* points, int count) const {
    (void)points, (void)count;
    return 0;
  }
  virtual void SetLeaderHeadSize(int width, int height) { (void)width, (void)height; }
  // Where a paste places its clip image.
  virtual void PlaceClipAt(int x, int y) { (void)x, (void)y; }
  // The gradient band of the fill operations; the others have none.
  virtual void SetGradient(BOOL on, int width, int flatWidth, BOOL reversed) {
    (void)on, (void)width, (void)flatWidth, (void)reversed;
  }

  // Escape: the shape steps back (its result); -1 without a shape. Stepping back the last
  // stroke of an unedited document read from a file makes it unmodified again.
  virtual int StepBack();
  // Undo and redo inside the open shape's own history, the screen and the page colours following.
  virtual BOOL UndoShapeStep();
  virtual BOOL RedoShapeStep();
  // The shape stops being dragged and the cursor is released.
  virtual void StopMoving();
  virtual int GetProgressTextId() const { return progressTextId; }
  // Pastes the operation's clip image into a new image document; only paste operations can.
  virtual BOOL PasteToNewDocument() { return FALSE; }

  // The next operation of the same class for `view` (null: this operation's view), or null.
  virtual CVEdit* CreateNext(CQUILLARNView* view) = 0;
  // Makes the operation's shape into `target` (null: this operation); the base makes none.
  virtual BOOL CreateShape(CVEdit* target) {
    (void)target;
    return TRUE;
  }
  // A copy of the operation for another view; the base has none.
  virtual CVEdit* CloneForView(CQUILLARNView* other, BOOL flag) {
    (void)other, (void)flag;
    return nullptr;
  }
  // The paste operation that carries `area` (an image of the operation's area); copy-like only.
  // The operation owns `area` from the call on, also when it makes no paste: the base deletes it.
  virtual CVEdit* CreatePaste(img::CDib* area);
  // Burns the operation into the rows of `rows`, which hold the rows of `strip` (page pixels)
  // bottom-up at the page's row stride; `image` gives the palette and depth.
  virtual BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) = 0;
  // The part of `band` (page pixels, as RenderStrip is given them) whose pixels RenderStrip may
  // change; FALSE when it changes none there. By default the rows of the bounding rectangle over
  // the band's whole width: an operation that narrows the columns takes strips of any width. What
  // it reaches in a band lies within what it reaches in any larger one.
  virtual BOOL GetStripReach(RECT band, RECT* reach) const;
  // Called after the last strip of a band that the operation reaches (also when the burn-in is
  // failing), so that what it kept for the band's strips goes: the strips of one band run top
  // down between two such calls.
  virtual void EndStripBand() {}
  // Burning into one tile of a 1-bit `image` shown as stored, decided from packed tiles alone where
  // the outcome is known without the pixels: the tile holds the page pixels of `at` (page
  // coordinates, as RenderStrip is given them). kUnchanged: its pixels stay; kDone: the operation
  // gave it a new packed block; kNeedsPixels: RenderStrip must burn the tile's rows. The base
  // always needs the pixels.
  enum class PackedBurn { kNeedsPixels, kUnchanged, kDone };
  virtual PackedBurn BurnPackedTile(img::CDib& image, img::CTile& tile, RECT at) {
    (void)image, (void)tile, (void)at;
    return PackedBurn::kNeedsPixels;
  }
  // Burns the operation into `image`, which holds the pixels of `area` of the page (null: the
  // image is the whole page).
  virtual BOOL RenderImage(img::CDib* image, const RECT* area) = 0;
  // Draws the applied operation over the page on `dc`.
  virtual void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) = 0;
  // The preview while the shape is drawn: the shape catches up with the cursor (mode 0), then the
  // operation draws itself.
  virtual void DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag);
  // The direct paste draws on the print preview; nothing for the others.
  virtual void DrawOnPreView(plat::HDC dc, const RECT* rect) { (void)dc, (void)rect; }

  // Button events in client coordinates; TRUE when the event finished the operation.
  virtual BOOL OnLButtonUp(unsigned flags, int x, int y) = 0;
  virtual BOOL OnMouseMove(unsigned flags, int x, int y) = 0;
  virtual BOOL OnLButtonDown(unsigned flags, int x, int y) = 0;
  virtual BOOL OnLButtonDblClk(unsigned flags, int x, int y) = 0;

  // The operation's settings dialog (text operations); TRUE on OK.
  virtual BOOL EditSettings() { return TRUE; }
  // Ends the shape for committing: the tracker erased, the page's colours, flags and the view's
  // transparency taken, the bounds clipped to the page (onImage); TRUE.
  virtual BOOL Finish();
  // A complete shape follows a mirror of its page made after it was drawn.
  virtual void SyncMirrorState();
  // Shows the cursor of that id: the program's own pictures, the sizing shapes, else the cross.
  // The view's window takes it from GetShownCursorId.
  virtual void SetCursorById(int id);
  // The framework cursor an id shows.
  static uint32_t CursorShapeOf(int id);
  int GetShownCursorId() const { return shownCursorId_; }
  // Text along a line lays out its characters; TRUE for the others.
  virtual BOOL LayoutText() { return TRUE; }
  // Vertex editing, handed to the shape (TRUE without one).
  virtual BOOL InsertVertex(int x, int y);
  virtual BOOL DeleteVertex();

  // The stroke operations clip their finished stroke to the page; FALSE for the others.
  virtual BOOL ClipToImage() { return FALSE; }

  // ---- colours and pixels of the current page (VEditRaster.cpp) ----
  // The current page as the operation sees it: its image and depth, its negative and mirror flags.
  using PageState = EditPage;
  // FALSE without a page; the page of the view's document.
  virtual BOOL ReadPage(PageState* state) const;
  // The owning view's services; null without a view.
  IEditSite* Site() const;
  // The raster value the rasterisers paint with: 0 or 255 on a 1-bit page, the palette index on an
  // 8-bit page, the colour itself on a 24-bit page.
  virtual int ColorToPixelValue(img::CDib* image, COLORREF color) const;
  // The page's foreground and background values, each taken to a colour and back by the image.
  virtual void ReloadPageColors();
  // The colours for burning in, inverted while the page's negative flag differs (not on 8-bit).
  virtual void UpdateRenderColors();
  // Row layout at the page's depth: 4-byte and 2-byte aligned rows, bytes of a pixel count and the
  // byte offset of a pixel column.
  virtual int GetRowBytes(int width) const;
  virtual int GetWordRowBytes(int width) const;
  virtual int PixelsToBytes(int count) const;
  virtual int PixelOffsetToBytes(int x) const;
  // Paints pixels x0 to x1 (both included, from the row start) of one row in the fill mode.
  virtual BOOL FillSpan(int x0, int x1, BYTE* row, RECT strip, int fore, int back, const RGBQUAD* palette);
  // The same on the page state the caller has read: a rasteriser painting many spans of one strip
  // reads it once.
  BOOL FillSpanOn(const PageState& page, int x0, int x1, BYTE* row, RECT strip, int fore, int back,
                  const RGBQUAD* palette);

  // ---- the area rasterisers (VEditMaskedStrip.cpp) ----
  // Paints the rows `range.top` to `range.bottom` (from the strip's top) of the bottom-up rows of
  // `strip` with the spans of `figure` (null: the own shape) in the fill mode, with a frame band
  // of `frameWidth` (when HasFrame) and a gradient band. Running out of memory for the distance
  // tables or the rows throws std::bad_alloc, the strip then part painted: the burn-in that
  // called it is dropped whole. `reserved` must be null and `reserved2` 0.
  virtual BOOL RenderMaskedStrip(BYTE* rows, void* reserved, RECT strip, RECT range, int fore, int back, int frame,
                                 int frameWidth, const RGBQUAD* palette, int reserved2, CVEditTool* figure);
  // Renders `figure` into `area` (the image's own coordinates) of `image`, whose top-left pixel
  // is at `origin` of the page, strip by strip of at most 65,535 bytes; the colours are taken to
  // values against the image. Exceptions pass to the caller with nothing left allocated.
  virtual BOOL RenderViaCopy(img::CDib* image, POINT origin, RECT area, COLORREF fore, COLORREF back, COLORREF frame,
                             int frameWidth, const RGBQUAD* palette, CVEditTool* figure);
  // The opacity of the translucent modes for the transparency value.
  float Opacity() const;
  // The gradient band's opacities by whole-pixel distance from the outline: `frame` entries of -1
  // (the frame colour), then `width` entries, the first `flat` of them at full opacity (none when
  // reversed); `value` is the transparency in percent.
  static std::vector<float> GradientTable(int frame, int width, int flat, int value, bool reversed);

  // Fields, in the order every operation keeps them.
  CVEditTool* shape = nullptr;  // owned
  int negativeState = 0;
  int mirrorState = 0;
  int transparencyValue = 0;
  int gradientWidth = 0;
  int gradientFlatWidth = 0;
  COLORREF foreColor = 0;
  COLORREF backColor = 0;
  COLORREF frameColor = 0;
  int foreValue = 0;
  int backValue = 0;
  int frameValue = 0;
  int livePreview = 1;
  int shapeKind = 0;
  int phase = 0;
  int editKind = 0;
  int committed = 0;
  int onImage = 0;
  CQUILLARNView* view = nullptr;  // not owned
  int progressTextId = 0;
  int copiesToClipboard = 0;
  int capabilities = 0;
  int failureMessageId = 0;
  int transparent = 0;
  int fillMode = 1;
  int gradient = 0;
  int gradientReversed = 0;

 private:
  int shownCursorId_ = 0;
};

}  // namespace kelda
