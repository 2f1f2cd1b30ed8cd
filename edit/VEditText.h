#pragma once
// One line of text set in a face at a size in millimetres, placed and turned on the page by the
// text figure, previewed over the view and burnt into the page in the page's foreground colour,
// optionally on a base filled in the background colour (a polygon over the text box's corners).
// The text is typed only in the settings dialog.

#include <functional>
#include <vector>

#include "edit/VEdit.h"
#include "edit/VEditTextSettings.h"

namespace kelda {

class CVEditToolPolygon;
class CVEditToolText;

// One row of a text mask (1 bit a pixel, most significant first, 0 for ink) written into page
// pixels of `bits` depth: `dest` is the byte of pixel `x` (1 bit: its bit x mod 8); ink pixels
// take `value` (24 bits: the colour's blue, green, red; 8 bits: its low byte; 1 bit: set when its
// low byte is non-zero, else cleared); the others stay.
void WriteTextMaskRow(int bits, const BYTE* mask, BYTE* dest, int x, int count, int value);

// The burn of a text figure's mask shared by both text operations. `mask` null: the figure's
// kept mask, made when missing. The mask is mirrored while the page's mirror state differs from
// the figure's and put back on every path.
struct TextBurn {
  CVEdit* edit;
  CVEditToolText* text;
  // `writeRow(mask, dest, x, count, value)` writes one row.
  template <class WriteRow>
  TextBurn(CVEdit* e, CVEditToolText* t, WriteRow w) : edit(e), text(t), writeRow(w) {}
  BOOL IntoImage(img::CDib* image, const RECT& area);
  BOOL IntoStrip(BYTE* rows, img::CDib* image, RECT strip);
  std::function<void(const BYTE*, BYTE*, int, int, int)> writeRow;

 private:
  // What both burns share: the figure's box met with `area`, its mask (mirrored for the call),
  // the foreground value; `burn(mask, box, met part, value)` writes the rows.
  using Burn = std::function<void(img::CDib* mask, const RECT& bound, const RECT& r, int value)>;
  BOOL Over(img::CDib* image, const RECT& area, const Burn& burn);
};

class CVEditText : public CVEdit {
 public:
  explicit CVEditText(CQUILLARNView* view = nullptr);
  ~CVEditText() override;

  void UpdateDrawColors(BOOL preview) override;
  void UpdateRenderColors() override;
  BOOL UndoShapeStep() override;
  BOOL RedoShapeStep() override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  BOOL RenderImage(img::CDib* image, const RECT* area) override;
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  BOOL EditSettings() override;
  // The base finish; a mask made for a box the clip to the page changed is dropped.
  BOOL Finish() override;
  void SyncMirrorState() override;
  // One mask row into one row of page pixels at the page's depth.
  virtual void WriteTextRow(const BYTE* mask, BYTE* dest, int x, int count, int value);

  CVEditToolText* Text() const;
  CVEditToolPolygon* Base() const { return base_; }
  // Takes the dialog's values into the text figure and the base fill flag.
  void TakeSettings(const TextSettings& settings);

  int baseFill = 0;
  int drawingBase = 0;

 private:
  // The base polygon gets the text box's corners when it has none.
  void BuildBase();
  void RenderBase(plat::HDC dc, const RECT* rect, BOOL applied);
  // The text's outline erased before a step of its own history.
  void EraseOutline(bool when);

  CVEditToolPolygon* base_ = nullptr;  // owned
};

// The view's text operation (kind 10) after its settings dialog: placed on the mouse, the cursor
// confined to the view; null on Cancel or when it cannot be made.
CVEdit* CreateTextEdit(CQUILLARNView* view);

// The preview and burn colour rules both text operations share.
void TextDrawColors(CVEdit& edit, BOOL preview, BOOL onBase);
void TextRenderColors(CVEdit& edit, BOOL onBase);

}  // namespace kelda
