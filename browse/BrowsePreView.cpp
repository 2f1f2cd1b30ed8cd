/*
 * Draws the document's current preview into the pane and has the document build a new one when
 * needed. OnSize records the pane's size in the document, OnUpdate has the preview rebuilt, and
 * OnDraw fetches it and places it with FitPreview.
 */
#include "browse/BrowsePreView.h"

#include <algorithm>

#include "browse/BrowseDoc.h"
#include "platform/ui/Cursor.h"

namespace browse {

RECT FitPreview(int imageWidth, int imageHeight, int clientWidth, int clientHeight) {
  // The empty rectangle tells OnDraw that there is nothing to draw.
  if (imageWidth < 1 || imageHeight < 1 || clientWidth < 1 || clientHeight < 1) return RECT{0, 0, 0, 0};
  // Client ratio below the image's: full width, centred vertically; else full height, centred across.
  const int64_t clientRatio = int64_t{clientWidth} * imageHeight, imageRatio = int64_t{imageWidth} * clientHeight;
  // The ratios are compared by cross-multiplying in 64 bits, which avoids rounding and overflow. A
  // 400 x 200 image in a 300 x 300 client compares 60000 with 120000, so it takes the full width,
  // a height of 150 and a top of 75.
  if (clientRatio < imageRatio) {
    const int h = std::max<int>(1, static_cast<int>(int64_t{clientWidth} * imageHeight / imageWidth));
    const int top = (clientHeight - h) / 2;
    return RECT{0, top, clientWidth, top + h};
  }
  if (clientRatio > imageRatio) {
    const int w = std::max<int>(1, static_cast<int>(int64_t{clientHeight} * imageWidth / imageHeight));
    const int left = (clientWidth - w) / 2;
    return RECT{left, 0, left + w, clientHeight};
  }
  return RECT{0, 0, clientWidth, clientHeight};
}

CBrowseDoc* CBrowsePreView::Doc() const { return dynamic_cast<CBrowseDoc*>(GetDocument()); }

void CBrowsePreView::OnInitialUpdate() {
  ui::ScrollView::OnInitialUpdate();
  SetScrollSizes(SIZE{0, 0});
}

void CBrowsePreView::OnUpdate(ui::View*, intptr_t hint, void*) {
  CBrowseDoc* doc = Doc();
  // Other updates only repaint. The flag is cleared after the rebuild, so one selection change
  // causes one rebuild.
  if (doc && (doc->m_bSelectionChanged || hint == kHintOptions)) {
    SetCapture();
    {
      ui::WaitCursor wait;
      doc->UpdatePreview();
    }
    doc->m_bSelectionChanged = FALSE;
    ReleaseCapture();
  }
  Invalidate(true);
}

// Reports the background as erased, because OnDraw fills the whole client area itself; erasing
// first would paint it twice.
bool CBrowsePreView::OnEraseBkgnd(plat::HDC) { return true; }

void CBrowsePreView::OnDraw(plat::HDC dc) {
  CBrowseDoc* doc = Doc();
  if (!doc || doc->m_bBusy) return;
  alignas(4) const RECT client = GetClientRect();
  plat::FillRect(dc, &client, plat::GetSysColor(plat::COLOR_BTNFACE));
  CThumbnail preview;
  if (!doc->GetPreviewThumbnail(preview)) return;
  const RECT at = FitPreview(preview.m_nWidth, preview.m_nHeight, client.right, client.bottom);
  if (at.right <= at.left || at.bottom <= at.top) return;
  preview.DrawScaled(dc, nullptr, RECT{0, 0, preview.m_nWidth, preview.m_nHeight}, at);
}

void CBrowsePreView::OnSize(uint32_t type, int cx, int cy) {
  ui::ScrollView::OnSize(type, cx, cy);
  if (CBrowseDoc* doc = Doc()) {
    doc->m_nPreviewWidth = cx;
    doc->m_nPreviewHeight = cy;
  }
}

}  // namespace browse
