/*
 * Places one line of text on the page, previews it and burns it in. The dialog's values go into a
 * text figure, mouse events move that figure, and Draw shows it over an optional base polygon
 * built from its corners. An empty point list marks the base as out of date: code that may move
 * the text clears it, and BuildBase refills it before the next drawing or burn. Both burns paint
 * the base first and then copy the ink of a 1-bit mask over it through TextBurn. The drawingBase
 * flag switches the colour rules from text to base while the base is handled.
 */
#include "edit/VEditText.h"
#include "edit/VEditTextHelpers.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolText.h"
#include "image/Dib.h"
#include "image/DibMono.h"

namespace kelda {
namespace {

using textedit::Meet;
using textedit::Ordered;
using textedit::MarkModified;
using textedit::Raised;

// The edit pane shows no width, transparency or shape control for a text.
constexpr int kCapText = 0x200;

// Mirrors the mask while the page's mirror state differs from the figure's; put back when done.
class MirrorFor {
 public:
  // When `on` is false the pointer stays null, so neither the constructor nor the destructor
  // toggles.
  MirrorFor(img::CDib* mask, bool on) : mask_(on ? mask : nullptr) {
    if (mask_) mask_->ToggleMirror();
  }
  // Runs also when a burn throws, so a mask kept by the figure is not left mirrored for its next
  // use.
  ~MirrorFor() {
    if (mask_) mask_->ToggleMirror();
  }
  MirrorFor(const MirrorFor&) = delete;
  MirrorFor& operator=(const MirrorFor&) = delete;

 private:
  img::CDib* mask_;
};

// The XOR inverts the three colour channels, the same flip CVEdit::UpdateRenderColors uses.
COLORREF ValueColor(const CVEdit::PageState& page, int value, bool flip) {
  return page.dib->ValueToColor(value) ^ (flip ? 0xFFFFFFu : 0u);
}

}  // namespace

void WriteTextMaskRow(int bits, const BYTE* mask, BYTE* dest, int x, int count, int value) {
  if (!mask || !dest) return;
  for (int i = 0; i < count; ++i) {
    // A set mask bit is paper, so the page pixel under it stays.
    if (mask[i >> 3] & (0x80 >> (i & 7))) continue;
    switch (bits) {
      case 24: {
        BYTE* p = dest + 3 * i;
        p[0] = static_cast<BYTE>((value >> 16) & 0xFF);
        p[1] = static_cast<BYTE>((value >> 8) & 0xFF);
        p[2] = static_cast<BYTE>(value & 0xFF);
        break;
      }
      case 8: dest[i] = static_cast<BYTE>(value & 0xFF); break;
      case 1: {
        // dest already points at the byte of pixel x, so just x mod 8 is added: x = 10 and i = 7
        // give bit 9, which is dest[1] with mask 0x40, page pixel 17.
        const int bit = (x & 7) + i;
        const BYTE m = static_cast<BYTE>(0x80 >> (bit & 7));
        if (value & 0xFF) dest[bit >> 3] |= m;
        else dest[bit >> 3] &= static_cast<BYTE>(~m);
        break;
      }
      default: break;
    }
  }
}

void TextDrawColors(CVEdit& edit, BOOL preview, BOOL onBase) {
  CVEdit::PageState page;
  if (!edit.ReadPage(&page) || !edit.Site()) return;
  const EditColorOptions options = edit.Site()->GetEditColorOptions();
  // While the text is being placed, the preview takes the rubber-band colour and skips the page
  // and option colours below.
  if (edit.IsStarted() && preview) {
    edit.foreColor = options.rubberBandColor;
    edit.backColor = page.dib->ValueToColor(edit.backValue);
    return;
  }
  const bool flip =
      page.bitCount != 8 && !edit.HasShape() && (page.negative ? 1 : 0) != (edit.negativeState ? 1 : 0);
  // The base is painted through foreColor too, so for it the background value, or the erase colour
  // option, goes there. An option colour is used as given, without the negative flip.
  if (onBase)
    edit.foreColor = options.changeEraseColor ? options.eraseColor : ValueColor(page, edit.backValue, flip);
  else
    edit.foreColor = options.changeDrawColor ? options.drawColor : ValueColor(page, edit.foreValue, flip);
  edit.backColor = ValueColor(page, edit.backValue, flip);
}

// Unlike the drawing rule this ignores the view's colour options, so what is burnt depends on the
// page and the edit's own values alone.
void TextRenderColors(CVEdit& edit, BOOL onBase) {
  CVEdit::PageState page;
  if (!edit.ReadPage(&page)) return;
  const bool flip = page.bitCount != 8 && (page.negative ? 1 : 0) != (edit.negativeState ? 1 : 0);
  edit.foreColor = ValueColor(page, onBase ? edit.backValue : edit.foreValue, flip);
  edit.backColor = ValueColor(page, edit.backValue, flip);
}

// ---- the burn of a text mask ----

namespace {

// The figure's kept mask, or one made now into `own`; null when the font cannot be had.
img::CDib* MaskOf(CVEditToolText* text, std::unique_ptr<img::CDibMonoColor>& own) {
  // A kept mask still belongs to the figure; a new one lives in the caller's `own`, which must
  // outlast the returned pointer.
  if (img::CDib* kept = text->GetMask()) return kept;
  own = text->RenderTextMask(nullptr);
  return own.get();
}

}  // namespace

// Returns TRUE also when there is nothing to burn: no points, no overlap or no mask. A failed read
// or write inside `burn` leaves as an exception instead.
BOOL TextBurn::Over(img::CDib* image, const RECT& area, const Burn& burn) {
  if (!image || !text || text->GetPoints().empty()) return TRUE;
  const RECT bound = Ordered(text->GetBoundRect());
  RECT r;
  if (!Meet(area, bound, &r)) return TRUE;
  std::unique_ptr<img::CDibMonoColor> own;
  img::CDib* mask = MaskOf(text, own);
  if (!mask) return TRUE;
  CVEdit::PageState page;
  const bool havePage = edit->ReadPage(&page);
  // Declared after `own`, so it is destroyed first and toggles a mask that still exists.
  MirrorFor mirrored(mask, havePage && (page.mirror ? 1 : 0) != (text->GetTextMirror() ? 1 : 0));
  // Sets the text's colours again, since the callers may have just computed the base's;
  // drawingBase must be down by now.
  edit->UpdateRenderColors();
  burn(mask, bound, r, edit->ColorToPixelValue(image, edit->foreColor));
  return TRUE;
}

BOOL TextBurn::IntoImage(img::CDib* image, const RECT& area) {
  return Over(image, area, [&](img::CDib* mask, const RECT& bound, const RECT& r, int value) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int maskStride = mask->LineStrideFor(w), pageStride = image->LineStrideFor(w);
    // Rows go in blocks of about 1 MB of page data: a stride of 4000 bytes gives 262 rows. The
    // inner limits avoid a division by zero and keep at least one row a block.
    const int block = std::max(1, std::min(h, (1 << 20) / std::max(1, pageStride)));
    std::vector<BYTE> maskRows(static_cast<size_t>(maskStride) * block), pageRows(static_cast<size_t>(pageStride) * block);
    for (int top = 0; top < h; top += block) {
      const int n = std::min(block, h - top);
      // The same rows in two frames: m counts from the mask's corner, p from the corner of `area`,
      // which is the image's origin. With r.left 120, bound.left 100 and area.left 50, m starts at
      // 20 and p at 70.
      const RECT m{r.left - bound.left, r.top - bound.top + top, r.right - bound.left, r.top - bound.top + top + n};
      const RECT p{r.left - area.left, r.top - area.top + top, r.right - area.left, r.top - area.top + top + n};
      // The page's pixels are read first because writeRow changes just the ink; without them the
      // paper around the letters would be overwritten on PutRect. Blocks already put stay in the
      // image if a later one fails.
      if (!mask->GetShownRect(m, maskRows.data(), nullptr) || !image->GetShownRect(p, pageRows.data(), nullptr))
        throw std::bad_alloc();
      for (int k = 0; k < n; ++k) {
        const int r2 = n - 1 - k;  // bottom-up rows
        // x is 0 because both buffers start at the left edge of the met part, whatever its place
        // on the page.
        writeRow(maskRows.data() + static_cast<size_t>(r2) * maskStride, pageRows.data() + static_cast<size_t>(r2) * pageStride,
                 0, w, value);
      }
      if (!image->PutRect(p, pageRows.data(), nullptr, 0)) throw std::bad_alloc();
    }
  });
}

BOOL TextBurn::IntoStrip(BYTE* rows, img::CDib* image, RECT strip) {
  if (!rows) return TRUE;
  return Over(image, strip, [&](img::CDib* mask, const RECT& bound, const RECT& r, int value) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int stripHeight = strip.bottom - strip.top;
    // 64 bits, so the row offset below is not computed in 32-bit arithmetic on large strips.
    const int64_t rowBytes = edit->GetRowBytes(strip.right - strip.left);
    const int x = r.left - strip.left;
    const int maskStride = mask->LineStrideFor(w);
    std::vector<BYTE> maskRow(static_cast<size_t>(maskStride));
    for (int k = 0; k < h; ++k) {
      const RECT m{r.left - bound.left, r.top - bound.top + k, r.right - bound.left, r.top - bound.top + k + 1};
      if (!mask->GetShownRect(m, maskRow.data(), nullptr)) throw std::bad_alloc();
      // The strip is stored bottom-up: in one of 100 rows, a text starting 10 rows down writes its
      // first row to row 89. At 1 bit the offset drops x mod 8, so x itself is handed on to
      // writeRow.
      BYTE* dest = rows + (stripHeight - (r.top - strip.top + k) - 1) * rowBytes + edit->PixelOffsetToBytes(x);
      writeRow(maskRow.data(), dest, x, w, value);
    }
  });
}

// ---- the operation ----

CVEditText::CVEditText(CQUILLARNView* owner) : CVEdit(owner) {
  capabilities = kCapText;
  // With this 0, as in a rapid view, Draw shows just the outline until the text counts as drawn.
  livePreview = owner && owner->IsRapidView() ? 0 : 1;
}

CVEditText::~CVEditText() { delete base_; }

// The cast is unchecked and relies on CreateShape having put a CVEditToolText into `shape`.
CVEditToolText* CVEditText::Text() const { return static_cast<CVEditToolText*>(shape); }

void CVEditText::UpdateDrawColors(BOOL preview) { TextDrawColors(*this, preview, drawingBase && baseFill); }

void CVEditText::UpdateRenderColors() { TextRenderColors(*this, drawingBase && baseFill); }

// Must be called before the history step, while the figure still has the position its outline was
// drawn at.
void CVEditText::EraseOutline(bool when) {
  CVEditToolText* t = Text();
  IEditSite* site = Site();
  if (t && site && when) t->DrawShapeOutline(site->GetEditDC(), nullptr, nullptr, FALSE, TRUE);
}

// The outline is erased just when a step will follow. The base's points are dropped so that the
// next BuildBase takes the corners the step leaves.
BOOL CVEditText::UndoShapeStep() {
  EraseOutline(shape && shape->CanUndo());
  if (base_) base_->SetPoints(std::vector<POINT>{});
  return CVEdit::UndoShapeStep();
}

BOOL CVEditText::RedoShapeStep() {
  EraseOutline(shape && shape->CanRedo());
  if (base_) base_->SetPoints(std::vector<POINT>{});
  return CVEdit::RedoShapeStep();
}

// The new operation takes over font, text, style and placement, so it can go on without the
// dialog. The unique_ptr deletes it if its shape cannot be made.
CVEdit* CVEditText::CreateNext(CQUILLARNView* owner) {
  if (!owner) owner = view;
  std::unique_ptr<CVEditText> next(new (std::nothrow) CVEditText(owner));
  if (!next) return nullptr;
  next->editKind = editKind;
  if (!next->CreateShape(nullptr)) return nullptr;
  CVEditToolText* from = Text();
  CVEditToolText* to = next->Text();
  if (from && to) {
    to->SetFontSize(from->GetFontHeight(), from->GetFontWidth());
    to->SetFaceName(from->GetFaceName());
    to->SetText(from->GetText());
    to->SetStyle(from->IsBold(), from->IsItalic(), from->IsUnderline(), from->IsStrikeOut());
    to->SetPlacement(from->GetSide(), from->GetReverse());
    to->SetCharSet(from->GetCharSet());
  }
  next->baseFill = baseFill;
  return next.release();
}

// Both figures are made before the old ones are deleted, so a failure leaves the operation as it
// was. A target of another type gives FALSE; null means this operation.
BOOL CVEditText::CreateShape(CVEdit* target) {
  CVEditText* edit = target ? dynamic_cast<CVEditText*>(target) : this;
  if (!edit) return FALSE;
  std::unique_ptr<CVEditToolText> text(new (std::nothrow) CVEditToolText(edit));
  std::unique_ptr<CVEditToolPolygon> base(new (std::nothrow) CVEditToolPolygon(edit));
  if (!text || !base) return FALSE;
  delete edit->shape;
  edit->shape = text.release();
  delete edit->base_;
  edit->base_ = base.release();
  return TRUE;
}

void CVEditText::TakeSettings(const TextSettings& s) {
  CVEditToolText* t = Text();
  if (!t) return;
  const int height = t->PageMmToPixels(s.height);
  // The width is cut to whole pixels: a height of 50 with a ratio of 0.75 gives 37.
  t->SetFontSize(height, static_cast<int>(height * s.widthRatio));
  t->SetFaceName(s.faceName);
  t->SetText(s.text);
  t->SetStyle(s.bold, s.italic, s.underline, s.strikeOut);
  t->SetCharSet(s.charSet);
  baseFill = s.baseFill ? 1 : 0;
}

BOOL CVEditText::EditSettings() {
  TextSettings s = LoadTextSettings();
  const BOOL ok = RunTextSettingsDialog(&s, FALSE);
  // The settings are stored on Cancel too, with the flag telling so, but the figure takes them
  // just on OK.
  StoreTextSettings(s, !ok);
  if (!ok) return FALSE;
  TakeSettings(s);
  return TRUE;
}

void CVEditText::BuildBase() {
  CVEditToolText* t = Text();
  // Existing points are kept as they are, so whatever changes the text's corners has to clear them
  // first.
  if (!t || !base_ || !base_->GetPoints().empty()) return;
  const POINT* c = t->GetCorners();
  // The first corner is repeated to close the outline.
  base_->SetPoints({c[0], c[1], c[2], c[3], c[0]});
  // The text's rectangles, grown to the corners' pixels: the polygon's rows end on them.
  RECT prev = Ordered(t->GetPrevRect()), bound = Ordered(t->GetBoundRect());
  // right and bottom lie one past the last pixel, hence the + 1: a corner at x = 200 needs right
  // to be at least 201, or its column would be cut off.
  for (int i = 0; i < 4; ++i) {
    for (RECT* r : {&prev, &bound}) {
      r->left = std::min(r->left, c[i].x), r->top = std::min(r->top, c[i].y);
      r->right = std::max(r->right, c[i].x + 1), r->bottom = std::max(r->bottom, c[i].y + 1);
    }
  }
  base_->SetPrevRect(POINT{prev.left, prev.top}, POINT{prev.right, prev.bottom});
  base_->SetBoundRect(bound);
  if ((t->GetTextMirror() ? 1 : 0) != (mirrorState ? 1 : 0)) base_->UpdateMirroredRects();
}

void CVEditText::RenderBase(plat::HDC dc, const RECT* rect, BOOL applied) {
  if (!base_) return;
  {
    // The flag must be up before UpdateDrawColors, which reads it to choose the base's colour.
    Raised on(drawingBase);
    UpdateDrawColors(FALSE);
    // Placed where the text goes: in the view's picture of an image area, at that area's corner.
    base_->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
  }
  // Brings back the text's colours, since Draw renders the text straight after this.
  UpdateDrawColors(FALSE);
}

void CVEditText::Draw(plat::HDC dc, const RECT* given, CQUILLARNView*, BOOL applied) {
  CVEditToolText* t = Text();
  if (!t) return;
  const RECT* rect = textedit::ImageAreaOf(given, applied);
  const bool still = HasShape() && !IsMoving();
  // The base is built even when baseFill is off; while the text moves it is not, as its corners
  // are still changing.
  if (IsDrawn() || still) BuildBase();
  if (IsDrawn()) {
    // The base goes first, or it would cover the text.
    if (baseFill) RenderBase(dc, rect, applied);
    t->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
    return;
  }
  if (!IsStarted()) return;
  if (still) {
    if (livePreview) {
      if (baseFill) RenderBase(dc, rect, applied);
      t->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
    }
  } else if (livePreview) {
    // While moving, the text is previewed without its base, and the last argument differs from
    // that of the resting case.
    t->RenderShape(dc, rect, nullptr, -1, applied, TRUE);
  }
  t->DrawShapeOutline(dc, rect, nullptr, FALSE, TRUE);
}

BOOL CVEditText::OnLButtonUp(unsigned flags, int x, int y) {
  CVEditToolText* t = Text();
  if (!t || !t->IsMoving()) return FALSE;
  // kNoDraw keeps the figure from drawing itself; the Draw below then shows text, base and outline
  // together.
  t->OnLButtonUp(flags | CVEditToolText::kNoDraw, x, y);
  MarkModified(*this);
  if (IEditSite* site = Site()) Draw(site->GetEditDC(), nullptr, view, FALSE);
  return FALSE;
}

BOOL CVEditText::OnMouseMove(unsigned flags, int x, int y) {
  CVEditToolText* t = Text();
  return t ? t->OnMouseMove(flags | CVEditToolText::kSnapFlag, x, y) : FALSE;
}

BOOL CVEditText::OnLButtonDown(unsigned flags, int x, int y) {
  CVEditToolText* t = Text();
  if (!t) return FALSE;
  if (HasShape()) {
    // TRUE from the figure ends the operation. Otherwise the press may start a change of the box,
    // so the base is cleared to be rebuilt.
    if (t->OnLButtonDown(flags, x, y)) {
      Finish();
      return TRUE;
    }
    if (base_) base_->SetPoints(std::vector<POINT>{});
    return FALSE;
  }
  if (IsDrawn()) return FALSE;
  // Kept because the figure's handler can change the phase; comparing shows whether this press
  // brought it to 2, so the first drawing and the modified mark happen once.
  const int before = phase;
  if (t->OnLButtonDown(flags | CVEditToolText::kNoDraw, x, y)) {
    Finish();
    return TRUE;
  }
  if (before != 2 && phase == 2) {
    if (base_) base_->SetPoints(std::vector<POINT>{});
    if (IEditSite* site = Site()) Draw(site->GetEditDC(), nullptr, view, FALSE);
    MarkModified(*this);
  }
  return FALSE;
}

BOOL CVEditText::OnLButtonDblClk(unsigned flags, int x, int y) {
  CVEditToolText* t = Text();
  if (!t) return FALSE;
  const BOOL result = t->OnLButtonDblClk(flags, x, y);
  if (HasShape()) MarkModified(*this);
  return result;
}

BOOL CVEditText::Finish() {
  CVEditToolText* t = Text();
  // Taken before the base finish, which may clip the rectangle; the comparison afterwards decides
  // whether the kept mask still fits.
  const RECT before = t ? t->GetBoundRect() : RECT{0, 0, 0, 0};
  CVEdit::Finish();
  if (t) {
    const RECT after = t->GetBoundRect();
    // The kept mask was made for the whole box: the burn cuts it by the clipped one.
    if (after.left != before.left || after.top != before.top || after.right != before.right ||
        after.bottom != before.bottom)
      t->DropMask();
  }
  // The next burn rebuilds the base, so it takes the rectangle as it stands after the finish.
  if (base_) base_->SetPoints(std::vector<POINT>{});
  return TRUE;
}

void CVEditText::SyncMirrorState() {
  PageState page;
  // Does nothing when the states agree, and the new state is recorded at the end, so a repeated
  // call does not mirror twice.
  if (!shape || !ReadPage(&page) || (page.mirror ? 1 : 0) == (mirrorState ? 1 : 0)) return;
  shape->UpdateMirrorTwins();
  if (base_) base_->UpdateMirroredRects();
  mirrorState = page.mirror ? 1 : 0;
}

void CVEditText::WriteTextRow(const BYTE* mask, BYTE* dest, int x, int count, int value) {
  PageState page;
  // An unreadable page gives depth 0, for which no pixel is written.
  WriteTextMaskRow(ReadPage(&page) ? page.bitCount : 0, mask, dest, x, count, value);
}

BOOL CVEditText::RenderImage(img::CDib* image, const RECT* given) {
  CVEditToolText* t = Text();
  if (!image || !t || t->GetPoints().empty()) return TRUE;
  // Without a given area the whole image is meant, with its corner as the page's origin.
  const RECT area = given ? Ordered(*given) : RECT{0, 0, image->GetWidth(), image->GetHeight()};
  if (baseFill && base_) {
    BuildBase();
    RECT meet;
    if (Meet(area, Ordered(base_->GetBoundRect()), &meet)) {
      std::vector<RGBQUAD> palette(256);
      image->GetPalette(palette.data());
      {
        // The flag is up just while foreColor and backColor are computed; the base is then burnt
        // with these stored values.
        Raised on(drawingBase);
        UpdateRenderColors();
      }
      // Relative to the corner of `area`, where the image begins; the corner itself is passed
      // separately.
      const RECT local{meet.left - area.left, meet.top - area.top, meet.right - area.left, meet.bottom - area.top};
      RenderViaCopy(image, POINT{area.left, area.top}, local, foreColor, backColor, 0, 0, palette.data(), base_);
    }
  }
  TextBurn burn(this, t, [this](const BYTE* m, BYTE* d, int x, int n, int v) { WriteTextRow(m, d, x, n, v); });
  return burn.IntoImage(image, area);
}

BOOL CVEditText::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  CVEditToolText* t = Text();
  if (!rows || !image || !t || t->GetPoints().empty()) return TRUE;
  // The base is written into the same rows before the text, so the ink lands on top of it.
  if (baseFill && base_) {
    BuildBase();
    RECT meet;
    if (Meet(strip, Ordered(base_->GetBoundRect()), &meet)) {
      std::vector<RGBQUAD> palette(256);
      image->GetPalette(palette.data());
      {
        Raised on(drawingBase);
        UpdateRenderColors();
      }
      // Counts from the strip's corner, unlike `meet`, which is in page coordinates.
      const RECT range{meet.left - strip.left, meet.top - strip.top, meet.right - strip.left, meet.bottom - strip.top};
      RenderMaskedStrip(rows, nullptr, strip, range, ColorToPixelValue(image, foreColor),
                        ColorToPixelValue(image, backColor), 0, 0, palette.data(), 0, base_);
    }
  }
  TextBurn burn(this, t, [this](const BYTE* m, BYTE* d, int x, int n, int v) { WriteTextRow(m, d, x, n, v); });
  return burn.IntoStrip(rows, image, strip);
}

}  // namespace kelda
