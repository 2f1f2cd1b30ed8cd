#pragma once
// The paste operation: an image taken from a page (the clip) put back onto a page. One class plays
// two roles. Cut and copy make a clipboard paste that holds the area's image, the selection's
// outline and the source page's colours; it is detached from every view and never drawn or
// committed itself. The view's paste commands clone it for their view (opaque, or with the
// background colour transparent); the operator places the clone, may move it, and finishes it by
// clicking outside it; the committed clone is burnt in later and drawn on the screen meanwhile.
//
// The clip has the depth of its source page and is placed at its own size. Circle, ellipse and
// polygon selections carry a mask (every bit set inside the shape, 0 outside). On 8-bit pages a
// clone holds the clip mapped to the page palette twice: for the page's negative state and for
// the opposite one (the twin), since an 8-bit page is negated through its palette.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "edit/VEdit.h"

namespace ui {
class DocumentType;
}

namespace kelda {

class CVEditPaste : public CVEdit {
 public:
  explicit CVEditPaste(CQUILLARNView* view = nullptr);
  ~CVEditPaste() override;

  BOOL UsesForeground() const override { return IsTransparent() ? FALSE : TRUE; }
  int GetCursorId() const override;
  int GetClipBitCount() const override;
  img::CDib* GetClipImage() const override { return clip.get(); }
  // The shape spans the clip's size from that image point.
  void PlaceClipAt(int x, int y) override;
  // Finished: opened again as a placed clip (1). Otherwise the paste is cancelled (-1).
  int StepBack() override;
  BOOL UndoShapeStep() override;
  BOOL RedoShapeStep() override;
  // A one-page untitled document holding a copy of the clip, with the source's resolution and file
  // type, reported as changed. FALSE (nothing left behind) when the copy, the document or its
  // frame cannot be made.
  BOOL PasteToNewDocument() override;
  // The next paste of the same clip for the own view, waiting for its first click.
  CVEdit* CreateNext(CQUILLARNView* view) override;
  // A new paste bound to `view` (null: the own view) with its own copies of the images, mapped to
  // the page palette on 8-bit pages; null when it cannot be built.
  CVEditPaste* CloneForView(CQUILLARNView* view, BOOL transparentPaste) override;
  // The figure of the selection kind, as the copy makes it.
  BOOL CreateShape(CVEdit* target) override;
  void UpdateDrawColors(BOOL preview) override;
  void ChangeForeground(int value) override { SetForegroundValue(value); }
  void ChangeBackground(int value) override { SetBackgroundValue(value); }
  // Inside the selection shape the page takes the clip's pixels; a transparent paste leaves the
  // page wherever the clip holds the background value exactly. Memory exceptions pass on, the
  // clip, twin and mask always left as they were.
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  void EndStripBand() override;
  PackedBurn BurnPackedTile(img::CDib& image, img::CTile& tile, RECT at) override;
  BOOL RenderImage(img::CDib* image, const RECT* area) override;
  void DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) override;
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  // 0 the drag picture (drawn twice it leaves no trace), 1 opaque, 2 transparent; only the part in
  // view (or in `imageArea`, whose top-left lies at the context's origin).
  void DrawClip(plat::HDC dc, const RECT* imageArea, const double* zoom, int mode) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  BOOL Finish() override;
  void SyncMirrorState() override;

  // Takes the selection's outline (page coordinates) and the image under its bounding rectangle,
  // which the operation owns from here on: builds the mask of a round or polygonal selection and
  // gives every pixel outside it the background value, then leaves the view (TRUE). FALSE: memory
  // ran out, the operation holds no clip and no mask and must be deleted.
  virtual BOOL SetSource(const RECT& bound, const RECT& update, const std::vector<POINT>& points,
                         std::unique_ptr<img::CDib> area);

  // The document type PasteToNewDocument makes its document from (the source view's by default).
  void SetDocumentType(ui::DocumentType* type) { documentType_ = type; }

  // A seam for the tests: the inverse palette remap of the next clones fails as when memory runs out.
  static bool failInverseRemap;
  // A seam for the tests: the next sources fail as when memory runs out once their images are made.
  static bool failSourceImages;
  // A seam for the tests: the next renderings fail as when memory runs out, their images turned.
  static bool failRendering;

  int resolution = 400;
  int fileType = 0;
  std::unique_ptr<img::CDib> clip;
  std::unique_ptr<img::CDib> mask;
  std::unique_ptr<img::CDib> twin;
  std::unique_ptr<img::CDib> outsideMap;
  int twinNegative = 0;

 protected:
  // The image the renderers and the drawing take on an 8-bit page: the twin while the operation's
  // negative state differs from the one the images were mapped for.
  img::CDib* SourceImage(int pageBits) const;
  // The clip drawn on `dc` from `src` (clip coordinates) to `dest`: straight, or composed with the
  // mask or the outside map, as the opaque drawing of a placed paste. `negated` is the call's state.
  void DrawOpaque(plat::HDC dc, const RECT& src, const RECT& dest, int pageBits, bool negated, bool ownFlips);
  // The clip's images as SetSource builds them (the area image becomes the clip).
  virtual void BuildSource(std::unique_ptr<img::CDib> area);
  // An image of `like`'s size and kind whose pixels inside the shape are `fill` (every bit set or
  // clear) and outside it what `base` writes into each strip buffer (its bytes given) first.
  std::unique_ptr<img::CDib> RasteriseShape(img::CDib& like, uint32_t fill,
                                            const std::function<void(BYTE*, size_t)>& base);
  // A direct paste never clones; the base makes a paste of its own class.
  virtual std::unique_ptr<CVEditPaste> NewClone(CQUILLARNView* view) const;
  // Marks the document modified once the clip is placed (and still, unless `evenWhileMoving`).
  void MarkModifiedWhenPlaced(BOOL evenWhileMoving = FALSE);
  // Around a step of the placed clip's own history: its outline erased and its area repainted
  // without it; then the clip and its outline drawn where the step left them.
  void EraseForStep();
  void RedrawAfterStep();
  // The document type new documents come from (the source view's, taken before it is left).
  ui::DocumentType* documentType_ = nullptr;

 private:
  class Canvas;
  // The drag picture's off-screen bitmap, kept from one mouse move to the next while its size and
  // context stay (a new one of the view's size is costly, and the drag draws it twice a move).
  std::shared_ptr<Canvas> dragCanvas_;
  struct BandHold;
  // The tiles of the source's and mask's rows under the band being burnt in, unpacked once for all
  // the band's strips (a strip is a few rows: unpacking the tiles for each would unpack each tile
  // row many times over); dropped at the band's end and before the images are replaced.
  std::shared_ptr<BandHold> bandHold_;
  // Keeps bandHold_ over rows `rows` (clip coordinates) of `source` and the mask; false when the
  // rows are read another way (a mirrored source).
  bool HoldBandRows(img::CDib& source, const RECT& rows);
  // The four renderers: the page pixels from a strip buffer or from an image.
  void RenderInto(BYTE* rows, img::CDib* target, RECT origin, int stripHeight);
  // Keeps the outside of a transparent clip equal to the current background value.
  void RebuildTransparentOutside();
};

// The paste that carries `area` (owned from the call on) for the cut or copy `from`: its figure,
// the page's current colours as values, the source; null when the figure or SetSource fails.
CVEdit* MakePasteOf(CVEdit& from, std::unique_ptr<CVEditPaste> paste, std::unique_ptr<img::CDib> area);

}  // namespace kelda
