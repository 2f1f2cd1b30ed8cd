// What the editing operations ask of the main view: the page, the fill settings, the frame's edit
// colour options and the window services of the shapes' undo steps.

#include <algorithm>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/FrameOptions.h"
#include "app/ViewHost.h"
#include "image/Dib.h"

namespace kelda {

BOOL CQUILLARNView::ReadEditPage(EditPage* page) const {
  img::CDib* dib = GetCurrentDib();
  if (!dib || !page) return FALSE;
  page->dib = dib;
  page->bitCount = dib->GetBitCount();
  page->width = dib->GetWidth();
  page->height = dib->GetHeight();
  page->negative = GetPageNegativeFlag();
  page->mirror = GetPageMirrorFlag();
  return TRUE;
}

EditColorOptions CQUILLARNView::GetEditColorOptions() const {
  // The frame publishes its options when it is made and after the options sheet's OK.
  const FrameOptions& o = GetFrameOptions();
  EditColorOptions options;
  options.changeDrawColor = o.changeEditDrawColor ? TRUE : FALSE;
  options.drawColor = static_cast<COLORREF>(o.editDrawColor);
  options.changeEraseColor = o.changeEditEraseColor ? TRUE : FALSE;
  options.eraseColor = static_cast<COLORREF>(o.editEraseColor);
  options.rubberBandColor = static_cast<COLORREF>(o.editRubberBandColor);
  return options;
}

plat::HDC CQUILLARNView::GetEditDC() { return IsCreated() ? WindowDC() : nullptr; }

void CQUILLARNView::RepaintEditArea(const RECT& imageRect) {
  if (!IsCreated()) return;
  POINT a{imageRect.left, imageRect.top};
  POINT b{imageRect.right, imageRect.bottom};
  ImageToClientRect(&a, &b);
  const RECT client{std::min(a.x, b.x) - 10, std::min(a.y, b.y) - 10, std::max(a.x, b.x) + 10,
                    std::max(a.y, b.y) + 10};
  InvalidateRect(&client, true);
  UpdateWindow();
}

void CQUILLARNView::ShowEditColors() {
  if (mainFrame_) mainFrame_->RefreshPaletteTool(this);
}

}  // namespace kelda
