// The main view's Tool menu: which command is available when, the queries the editing commands
// ask, the common replacement of the page image and the one-level undo of it.

#include <algorithm>

#include "app/CommandIds.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace kelda {
namespace {

// Edit kinds the queries test.
constexpr int kKindCut = 1, kKindCopy = 2, kKindBrush = 6, kKindLine = 7, kKindLeader = 12, kKindFill = 13;
// Any kind can be in editKind_, so the queries below pair it with currentEdit_ or with the image's
// depth before they answer.
constexpr int kKindSelectArea = 15;

// Image kinds.
constexpr int kKindBilevel = 0, kKindPalette = 2;

// Capability bits of the Tool menu.
enum : uint32_t {
  // The bits are tested against the mask that GetCapabilities(0) returns for the current image.
  // OnUpdateToolCommand combines them with the image's kind, its depth and the state of an area
  // selection.
  kCanDeskew = 0x1,
  kCanDespeckle = 0x2,
  kCanResize = 0x4,
  kCanRotate = 0x10,
  kCanNegative = 0x20,
  kCanMirror = 0x40,
  kCanSmooth = 0x80,
  kCanEdge = 0x100,
  kCanBilevel = 0x200,
  kCanGray = 0x400,
  kCanTo8Bit = 0x1000,
  kCanTo24Bit = 0x4000,
  kCanColorOperate = 0x20000,
};

}  // namespace

// ---- queries --------------------------------------------------------------------------------------

BOOL CQUILLARNView::IsSelectingArea() const {
  // The edit must also be started. A select-area edit that is chosen but not yet begun leaves the
  // other Tool commands available, although its own menu item is already checked.
  return currentEdit_ && editKind_ == kKindSelectArea && currentEdit_->IsStarted() ? TRUE : FALSE;
}

BOOL CQUILLARNView::IsEditShapeComplete() const { return currentEdit_ && currentEdit_->HasShape() ? TRUE : FALSE; }

// A cut or copy needs a finished shape, so the answer turns true only once HasShape() does, not
// when the edit is picked.
BOOL CQUILLARNView::CanCutOrCopy() const {
  return currentEdit_ && IsEditShapeComplete() && (editKind_ == kKindCut || editKind_ == kKindCopy) ? TRUE : FALSE;
}

// Any image that is not bilevel will do here, while the translucent and gradient queries below ask
// for 24 bits. An 8-bit page can therefore offer transparency and neither of the others.
BOOL CQUILLARNView::CanUseTransparent() const {
  const img::CDib* dib = GetCurrentDib();
  if (!dib || dib->GetKindCode() == kKindBilevel) return FALSE;
  return editKind_ == kKindBrush || editKind_ == kKindLine || editKind_ == kKindLeader || editKind_ == kKindFill;
}

BOOL CQUILLARNView::CanUseTranslucent() const {
  img::CDib* dib = GetCurrentDib();
  return dib && dib->GetBitCount() == 24 && (editKind_ == kKindFill || editKind_ == kKindBrush) ? TRUE : FALSE;
}

BOOL CQUILLARNView::CanUseGradient() const {
  img::CDib* dib = GetCurrentDib();
  return dib && dib->GetBitCount() == 24 && editKind_ == kKindFill ? TRUE : FALSE;
}

// The merged layout takes precedence. Without one the result is the current page's own size, or 0
// by 0 when there is no image, so callers must be ready for an empty size.
SIZE CQUILLARNView::GetMergedSize() const {
  MergedLayout layout;
  if (GetMergedSize(&layout)) return layout.size;
  img::CDib* dib = GetCurrentDib();
  return dib ? SIZE{dib->GetWidth(), dib->GetHeight()} : SIZE{0, 0};
}

// The documents are counted through the document type, which lists its open ones. A document
// without a type counts as 1 and no document as 0, and both keep the join command off.
int CQUILLARNView::CountImageDocuments() const {
  const ui::Document* d = ui::View::GetDocument();
  const ui::DocumentType* type = d ? d->GetDocType() : nullptr;
  if (!type) return d ? 1 : 0;
  return static_cast<int>(type->Documents().size());
}

// ---- availability ---------------------------------------------------------------------------------

void CQUILLARNView::OnUpdateToolCommand(ui::CommandState& s) {
  img::CDib* dib = GetCurrentDib();
  // Everything below reads the image, so an iconic frame or a missing page ends here. The check
  // mark of the area command is cleared by hand because the switch that normally sets it is not
  // reached.
  if (IsFrameIconic() || !dib) {
    s.Enable(false);
    if (s.id == ID_TOOL_SELECT_AREA) s.SetCheck(0);
    return;
  }
  const uint32_t mask = dib->GetCapabilities(0);
  const int kind = dib->GetKindCode();
  const bool bits24 = dib->GetBitCount() == 24;
  // Most commands replace or reshape the whole page, which would pull the image from under an area
  // selection in progress. Those cases require this flag.
  const bool free = !IsSelectingArea();
  const auto has = [mask](uint32_t bit) { return (mask & bit) != 0; };
  bool on = false;
  switch (s.id) {
    case ID_TOOL_UNDO: on = GetDocument()->HasToolUndo(); break;
    case ID_TOOL_DESPECKLE: on = has(kCanDespeckle) && free; break;
    case ID_TOOL_DESKEW: on = has(kCanDeskew) && free; break;
    case ID_TOOL_RESIZE: on = has(kCanResize) && free; break;
    // A join needs a second image, so one open document is not enough.
    case ID_TOOL_JOIN: on = free && CountImageDocuments() > 1; break;
    case ID_TOOL_PALETTE_EDIT: on = has(kCanResize) && kind == kKindPalette && free; break;
    // A bilevel image is never adjustable. A palette image is adjustable only while no area is
    // being selected, and other kinds stay adjustable during a selection: a 24-bit page with a
    // started selection gives on = true, a palette page gives false.
    case ID_TOOL_ADJUST: on = kind != kKindBilevel && !(kind == kKindPalette && !free); break;
    case ID_TOOL_BILEVEL: on = has(kCanBilevel) && free; break;
    // This command and ID_TOOL_8BIT_COLOR share one capability bit and are split by depth: a
    // 24-bit page can enable only this one, any other depth only the other, so the two are never
    // on together.
    case ID_TOOL_8BIT_COLOR_2: on = has(kCanTo8Bit) && bits24 && free; break;
    case ID_TOOL_GRAY: on = has(kCanGray) && free; break;
    case ID_TOOL_8BIT_COLOR: on = has(kCanTo8Bit) && !bits24 && free; break;
    case ID_TOOL_24BIT_COLOR: on = has(kCanTo24Bit) && !bits24 && free; break;
    case ID_TOOL_SMOOTH: on = has(kCanSmooth); break;
    case ID_TOOL_EDGE: on = has(kCanEdge); break;
    case ID_TOOL_SELECT_AREA:
      // The selection state is left out on purpose of the test: the command must stay reachable
      // while its own edit is running. The check follows the chosen edit kind, started or not.
      on = kind != kKindBilevel;
      s.SetCheck(currentEdit_ && editKind_ == kKindSelectArea ? 1 : 0);
      break;
    case ID_TOOL_NEGATIVE: on = has(kCanNegative) && free; break;
    case ID_TOOL_MIRROR: on = has(kCanMirror) && free; break;
    case ID_TOOL_ROTATE_LEFT:
    case ID_TOOL_ROTATE_RIGHT:
    case ID_TOOL_ROTATE_180: on = has(kCanRotate) && free; break;
    case ID_TOOL_COLOR_DELETE:
    case ID_TOOL_COLOR_MODIFY:
    case ID_TOOL_COLOR_EXTRACT: on = has(kCanColorOperate); break;
    default:
      // The corrections and the delete-outside-a-frame commands.
      on = free;
      break;
  }
  s.Enable(on);
}

const ui::CommandMap& CQUILLARNView::ToolMenuCommands() const {
  using V = CQUILLARNView;
  // The map is built on the first call and shared by all views afterwards, so it may hold only
  // member pointers and ids, nothing that belongs to one view.
  static const ui::CommandMap map(
      EditColorCommands(),
      {
          ui::On<V>(ID_TOOL_UNDO, &V::OnToolUndo),
          ui::On<V>(ID_TOOL_PALETTE_EDIT, &V::OnToolPaletteEdit),
          ui::On<V>(ID_TOOL_4POINT, &V::OnToolFourPointCorrect),
          ui::On<V>(ID_TOOL_2POINT, &V::OnToolTwoPointCorrect),
          ui::On<V>(ID_TOOL_JOIN, &V::OnToolJoin),
          ui::On<V>(ID_TOOL_NEGATIVE, &V::OnToolNegative),
          ui::On<V>(ID_TOOL_MIRROR, &V::OnToolMirror),
          ui::On<V>(ID_TOOL_ROTATE_LEFT, &V::OnToolRotateLeft),
          ui::On<V>(ID_TOOL_ROTATE_RIGHT, &V::OnToolRotateRight),
          ui::On<V>(ID_TOOL_ROTATE_180, &V::OnToolRotate180),
          ui::On<V>(ID_TOOL_DESKEW, &V::OnToolDeskew),
          ui::On<V>(ID_TOOL_DESPECKLE, &V::OnToolDespeckle),
          ui::On<V>(ID_TOOL_RESIZE, &V::OnToolResize),
          ui::OnRange<V>(ID_CROP_PAPER_FIRST, ID_CROP_CURRENT, &V::OnToolCropToPaper),
          ui::OnUpdateRange<V>(ID_TOOL_UNDO, ID_TOOL_2POINT, &V::OnUpdateToolCommand),
          ui::OnUpdateRange<V>(ID_CROP_PAPER_FIRST, ID_CROP_CURRENT, &V::OnUpdateToolCommand),
          ui::OnUpdateRange<V>(ID_TOOL_PALETTE_EDIT, ID_TOOL_SELECT_AREA, &V::OnUpdateToolCommand),
      });
  return map;
}

// ---- replacing the page image and its undo --------------------------------------------------------

void CQUILLARNView::RefreshAfterReplace() {
  img::CDib* dib = GetCurrentDib();
  const SIZE size = dib ? SIZE{dib->GetWidth(), dib->GetHeight()} : SIZE{0, 0};
  // Size and zoom are reset only when the dimensions changed. A same-size result, such as a
  // negative, leaves the user's zoom alone; a 100 by 200 page turned to 200 by 100 is fitted anew.
  if (size.cx != GetImageSize().cx || size.cy != GetImageSize().cy) {
    SetImageSize(size, SIZE{100, 100}, SIZE{10, 10});
    ZoomToFit();
  }
  Invalidate(true);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
}

// Takes ownership of the result and hands it to the document with the undo type, then brings
// flags, palette tool and views into line. The image must be replaced first, since the later steps
// read the current one.
void CQUILLARNView::ReplacePageImage(std::unique_ptr<img::CDib> result, int undoType, BOOL areaOnly,
                                     BOOL paletteChanged) {
  CQUILLARNDoc* doc = GetDocument();
  doc->ReplacePageDib(doc->GetCurrentPage(), std::move(result), undoType);
  // The mirror and negative flags describe the page as a whole, so a change limited to an area
  // leaves them as they were.
  if (!areaOnly) {
    doc->SetMirrorFlag(FALSE);
    doc->SetNegativeFlag(FALSE);
  }
  if (paletteChanged) {
    if (IViewHost* host = Host()) {
      // The palette tool is detached before it is filled again, so that it does not go on working
      // with the palette of the replaced image. It is refilled only if it is on show.
      host->DetachPaletteTool();
      if (host->IsPaletteToolShown()) host->UpdatePaletteTool(this, TRUE);
    }
  }
  RefreshAfterReplace();
}

// Puts the earlier image back through the document. Unlike RefreshAfterReplace it sets the size
// and fits the page every time, even if the dimensions are the same, and it always renews the
// palette tool.
void CQUILLARNView::OnToolUndo() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !doc->HasToolUndo()) return;
  ui::WaitCursor wait;
  doc->UndoToolOperation();
  if (IViewHost* host = Host()) {
    host->DetachPaletteTool();
    if (host->IsPaletteToolShown()) host->UpdatePaletteTool(this, TRUE);
  }
  img::CDib* dib = GetCurrentDib();
  SetImageSize(dib ? SIZE{dib->GetWidth(), dib->GetHeight()} : SIZE{0, 0}, SIZE{100, 100}, SIZE{10, 10});
  ZoomToFit();
  Invalidate(true);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
}

}  // namespace kelda
