// The Tool-menu filters that work on the page or on the area the select-area operation marks:
// select range (the operation switched on and off), smooth, edge enhance and colour adjust, and
// the taking of the area that the colour commands share.

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "app/AreaDialogs.h"
#include "app/CommandIds.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Command.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Runs image filters over the current page, or over the part that a kind 15 edit marks.
// CommitAroundSelection first burns the page's edits in while it holds the selection aside; then
// SelectedAreaRect clips the marked bounds to the page and MakeAreaPaste turns an image into a
// paste made by the selection. That order matters, since a paste needs the selection back as the
// current edit. The finished image replaces the page's as the last step, so a failed filter leaves
// the committed page in place.
constexpr int kKindSelectArea = 15;
constexpr int kKindPalette = 2;
constexpr uint32_t kIdsSmoothFailed = 1184;
constexpr uint32_t kIdsEdgeFailed = 1216;
constexpr uint32_t kIdsAdjustFailed = 1191;
constexpr uint32_t kIdsInvalidArea = 1269;
constexpr uint32_t kIdsSmoothing = 1526;

void Fail(uint32_t id) { ui::ShowMessage(id, ui::MB_ICONEXCLAMATION); }

}  // namespace

const ui::CommandMap& CQUILLARNView::AreaToolCommands() const {
  using V = CQUILLARNView;
  // Built on the first call and shared by every view, so it may hold member pointers but nothing
  // that belongs to one view.
  static const ui::CommandMap map(
      ToolMenuCommands(),
      {
          ui::On<V>(ID_TOOL_SELECT_AREA, &V::OnToolSelectRange),
          ui::On<V>(ID_TOOL_SMOOTH, &V::OnToolSmooth),
          ui::On<V>(ID_TOOL_EDGE, &V::OnToolEdgeEnhance),
          ui::On<V>(ID_TOOL_ADJUST, &V::OnToolColorAdjust),
          ui::On<V>(ID_TOOL_COLOR_MODIFY, &V::OnToolColorModify),
          ui::On<V>(ID_TOOL_COLOR_DELETE, &V::OnToolColorDelete),
          ui::On<V>(ID_TOOL_COLOR_EXTRACT, &V::OnToolColorExtract),
      });
  return map;
}

// ---- the area ---------------------------------------------------------------------------------

BOOL CQUILLARNView::CommitAroundSelection(uint32_t failureMessage, BOOL* selected) {
  CQUILLARNDoc* doc = GetDocument();
  *selected = FALSE;
  if (!doc) return FALSE;
  // The selection is off the view while the edits burn in, and back however that ends.
  struct Detached {
    CQUILLARNView& view;
    ViewEditPtr edit;
    // Runs at each return once the guard exists, so a failure message appears while the selection
    // is still detached. With nothing held it leaves the current edit and its kind alone.
    ~Detached() {
      if (!edit) return;
      view.currentEdit_ = std::move(edit);
      view.editKind_ = kKindSelectArea;
    }
  } detached{*this, nullptr};
  if (IsSelectingArea()) {
    detached.edit = std::move(currentEdit_);
    editKind_ = 0;
    *selected = TRUE;
  }
  BOOL ok = FALSE;
  try {
    ok = doc->CommitEdits(doc->GetCurrentPage(), TRUE);
  } catch (const std::exception&) {
    ok = FALSE;
  }
  if (!ok) Fail(failureMessage);
  return ok;
}

BOOL CQUILLARNView::SelectedAreaRect(RECT* rect) {
  img::CDib* dib = GetCurrentDib();
  RECT bounds{0, 0, 0, 0};
  if (currentEdit_) currentEdit_->GetBoundingRect(&bounds);
  // Without a page image the limits are 0, so the area ends up empty and is refused. On a page 250
  // wide, bounds from -20 to 300 become 0 to 250, while bounds starting at 260 give a width of -10
  // and the message.
  const int w = dib ? dib->GetWidth() : 0, h = dib ? dib->GetHeight() : 0;
  *rect = RECT{std::max<LONG>(bounds.left, 0), std::max<LONG>(bounds.top, 0), std::min<LONG>(bounds.right, w),
               std::min<LONG>(bounds.bottom, h)};
  if (rect->right - rect->left < 1 || rect->bottom - rect->top < 1) {
    Fail(kIdsInvalidArea);
    return FALSE;
  }
  return TRUE;
}

std::unique_ptr<CVEdit> CQUILLARNView::MakeAreaPaste(std::unique_ptr<img::CDib>& image) {
  // On this early return the caller still owns the image; past it the caller's pointer is empty
  // whatever the result.
  if (!currentEdit_ || editKind_ != kKindSelectArea || !image) return nullptr;
  // The operation owns the image from the call on, also when it makes no paste.
  return std::unique_ptr<CVEdit>(currentEdit_->CreatePaste(image.release()));
}

std::unique_ptr<CVEdit> CQUILLARNView::CutAreaPaste(img::CDib& dib, const RECT& area) {
  try {
    // A null crop needs no check here, because MakeAreaPaste answers null for it.
    std::unique_ptr<img::CDib> cut = dib.Crop(area, nullptr);
    return MakeAreaPaste(cut);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// ---- select range -------------------------------------------------------------------------------

void CQUILLARNView::OnToolSelectRange() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc) return;
  // The command is a toggle: a second call drops the selection and commits nothing.
  if (currentEdit_ && editKind_ == kKindSelectArea) {
    DeleteCurrentEdit();
    if (IsCreated()) Invalidate(true);
    return;
  }
  if (currentEdit_) {
    // An edit in progress is finished and its ownership passed to CommitEdit; one that has not got
    // that far is thrown away.
    if (IsEditInProgress()) {
      currentEdit_->Finish();
      CommitEdit(currentEdit_.release());
    } else {
      DeleteCurrentEdit();
    }
    editKind_ = 0;
  }
  pendingEdit_.reset();
  ui::WaitCursor wait;
  BOOL ok = FALSE;
  try {
    ok = doc->CommitEdits(doc->GetCurrentPage(), TRUE);
  } catch (const std::exception&) {
    ok = FALSE;
  }
  if (!ok) {
    Fail(kIdsSmoothFailed);
    return;
  }
  CVEdit* edit = CreateEdit(kKindSelectArea);
  SetCurrentEdit(std::unique_ptr<CVEdit>(edit), kKindSelectArea);
  if (IsCreated()) Invalidate(true);
}

// ---- smooth -------------------------------------------------------------------------------------

void CQUILLARNView::OnToolSmooth() {
  if (!GetDocument() || !GetCurrentDib()) return;
  ui::WaitCursor wait;
  BOOL selected = FALSE;
  if (!CommitAroundSelection(kIdsSmoothFailed, &selected)) return;
  // Fetched again because the commit may have changed the page's image since the first check.
  img::CDib* dib = GetCurrentDib();
  if (!dib) return;
  RECT area{0, 0, 0, 0};
  if (selected && !SelectedAreaRect(&area)) return;
  try {
    plat::CProgressBar bar;
    if (!selected) {
      bar.Create(std::string(plat::LoadText(kIdsSmoothing)), 100, dib->GetHeight(), false);
      std::unique_ptr<img::CDib> smoothed = dib->Smooth(3, &bar);
      // Missing results are thrown as bad_alloc so that they end in the same message as a real
      // exception.
      if (!smoothed) throw std::bad_alloc();
      ReplacePageImage(std::move(smoothed), -1, FALSE, FALSE);
      return;
    }
    std::unique_ptr<img::CDib> cut = dib->Crop(area, nullptr);
    if (!cut) throw std::bad_alloc();
    bar.Create(std::string(plat::LoadText(kIdsSmoothing)), 100, cut->GetHeight(), false);
    std::unique_ptr<img::CDib> smoothed = cut->Smooth(3, &bar);
    cut.reset();
    std::unique_ptr<CVEdit> paste = MakeAreaPaste(smoothed);
    if (!paste) throw std::bad_alloc();
    std::unique_ptr<img::CDib> copy = dib->Duplicate(nullptr);
    // The paste is drawn on a duplicate, so a failure here cannot leave the page half changed.
    if (!copy || !paste->RenderImage(copy.get(), nullptr)) throw std::bad_alloc();
    paste.reset();
    // The copy keeps the page's pending mirror and negative states.
    ReplacePageImage(std::move(copy), -1, TRUE, FALSE);
  } catch (const std::exception&) {
    Fail(kIdsSmoothFailed);
  }
}

// ---- edge enhance and colour adjust ---------------------------------------------------------------

void CQUILLARNView::RunAreaFilter(BOOL adjust) {
  // The shared path of both dialogs: commit, cut the marked area if there is one, run the dialog,
  // then swap in its result. A null result keeps the page image and only repaints.
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !GetCurrentDib()) return;
  BOOL selected = FALSE;
  {
    ui::WaitCursor wait;
    if (!CommitAroundSelection(adjust ? kIdsAdjustFailed : kIdsEdgeFailed, &selected)) return;
    RepaintAfterCommit();
  }
  img::CDib* dib = GetCurrentDib();
  if (!dib) return;
  std::unique_ptr<CVEdit> paste;
  if (selected) {
    RECT area{0, 0, 0, 0};
    if (!SelectedAreaRect(&area)) return;
    paste = CutAreaPaste(*dib, area);
    // A failed crop or paste stops without a word.
    if (!paste) return;
  }
  areadialogs::FilterRequest request;
  request.page = dib;
  // A plain pointer, so the paste has to live until the dialog returns; it is null when the whole
  // page is filtered.
  request.area = paste.get();
  request.imageKind = dib->GetKindCode();
  dialogRunning_ = TRUE;
  std::unique_ptr<img::CDib> result =
      adjust ? areadialogs::RunColorAdjust(request) : areadialogs::RunEdgeEnhance(request);
  dialogRunning_ = FALSE;
  paste.reset();
  if (!result) {
    RepaintAfterCommit();
    return;
  }
  doc->ClearUndoList(doc->GetCurrentPage());
  ReplacePageImage(std::move(result), -1, selected, adjust);
}

void CQUILLARNView::OnToolEdgeEnhance() { RunAreaFilter(FALSE); }

void CQUILLARNView::OnToolColorAdjust() {
  // Not offered on a palette-colour page while an area is selected.
  img::CDib* dib = GetCurrentDib();
  // Tested before RunAreaFilter, which would already have committed the page's edits.
  if (dib && dib->GetKindCode() == kKindPalette && IsSelectingArea()) return;
  RunAreaFilter(TRUE);
}

}  // namespace kelda
