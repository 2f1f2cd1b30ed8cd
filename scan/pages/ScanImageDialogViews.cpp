// The scan dialog's preview and detail windows: their creation, the area the preview shows, and
// the engine's calls that reach them during a run.

#include <algorithm>
#include <memory>

#include "image/Dib.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanDetailView.h"
#include "scan/pages/ScanDocumentDialog.h"
#include "scan/pages/ScanFilterDialog.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanPreview.h"

namespace scan {

namespace {

// Tests both the pointer and the window behind it, since a view may be absent or not created. The
// engine's calls below go through this test before they touch a view.
bool Live(const ui::Window* w) { return w && w->IsCreated(); }

}  // namespace

// Builds both frames in local pointers and hands them to the members at the end. If either cannot
// be made, the locals destroy what exists and m_pPreview and m_pDetailView stay as they were. A
// set m_makeScanWindows replaces the whole procedure.
BOOL CScanImageDialog::CreateScanWindows(const RECT& preview, const RECT& detail) {
  if (m_makeScanWindows) return m_makeScanWindows(*this, preview, detail) ? TRUE : FALSE;
  auto previewFrame = std::make_unique<CScanPreviewFrame>();
  if (!previewFrame->Create(std::string(ScanStrings().Get(1034)), *this, preview) || !previewFrame->GetPreview())
    return FALSE;
  previewFrame->m_pScanDialog = this;
  CScanPreview* view = previewFrame->GetPreview();
  view->m_pSettings = &m_settings;
  view->m_pScanDialog = this;
  auto detailFrame = std::make_unique<CScanDetailFrame>();
  if (!detailFrame->Create(std::string(ScanStrings().Get(1035)), *this, detail) || !detailFrame->GetDetailView())
    return FALSE;
  detailFrame->m_pScanDialog = this;
  CScanDetailView* detailView = detailFrame->GetDetailView();
  detailView->m_pSettings = &m_settings;
  detailView->m_pScanDialog = this;
  detailView->m_pFilterPage = FilterPageOf(this);
  // The two views point at each other without owning, so both must exist before they are linked;
  // this is done before either frame is shown.
  detailView->m_pPreview = view;
  view->m_pDetailView = detailView;
  previewFrame->ShowWindow(ui::SW_SHOW);
  detailFrame->ShowWindow(ui::SW_SHOW);
  m_pPreview = view;
  m_pDetailView = detailView;
  // The engine's band follows the height of the detail view, but stays between 1 and kMaxBand even
  // when the client area is empty.
  m_engine.m_nBandLines = std::clamp<int>(detailView->GetClientRect().bottom, 1, CScanEngine::kMaxBand);
  // Moving the frame pointers does not move the frames, so the view pointers stored above remain
  // valid.
  m_pPreviewFrame = std::move(previewFrame);
  m_pDetailFrame = std::move(detailFrame);
  return TRUE;
}

// With recompute the paper and image rectangles are worked out again from the settings, in
// millimetres; without it the preview just lays itself out anew. A finished page is dropped on
// recompute, but not while a scan is running. The print layout is calculated before the window
// test, so it is up to date even without a preview.
void CScanImageDialog::UpdatePreviewArea(BOOL recompute) {
  if (recompute && !m_engine.m_bScanning) m_engine.m_pImage.reset();
  if (recompute && m_settings.m_bCopyMode && m_pPrintPage) m_pPrintPage->CalcPrintLayout();
  if (!Live(m_pPreview)) return;
  CScanSettings& s = m_settings;
  if (recompute) {
    if (s.m_bCopyMode) {
      int w = static_cast<int>(s.m_dPrintPaperWidth), l = static_cast<int>(s.m_dPrintPaperLength);
      // With no paper size known, A4 stands in.
      if (s.m_dPrintPaperWidth == 0 && s.m_dPrintPaperLength == 0) w = 210, l = 297;
      m_pPreview->m_szArea = SIZE{w, l};
      const double lpx = s.m_nPrintLogPixels > 0 ? s.m_nPrintLogPixels : 0;
      // Printer dots to whole millimetres, cut off rather than rounded: 100 dots at 600 per inch
      // are 4.23 mm and give 4. An unknown printer resolution gives 0 instead of a division by
      // zero.
      auto mm = [lpx](double v) { return lpx > 0 ? static_cast<int>(v * 25.4 / lpx) : 0; };
      const RECT printable{mm(s.m_nPrintPhysOffsetX), mm(s.m_nPrintPhysOffsetY), mm(s.m_nPrintPhysRight),
                           mm(s.m_nPrintPhysBottom)};
      m_pPreview->m_rcPrintable = printable;
      const RECT& ps = s.m_rcPrintSource;
      const double dpi = s.m_nResolution > 0 ? s.m_nResolution : 0;
      RECT image{printable.left + mm(s.m_nPrintMarginLeft), printable.top + mm(s.m_nPrintMarginTop), 0, 0};
      // The source rectangle is in scan pixels, so the scan resolution converts it, not the
      // printer's: 2480 pixels at 300 dpi and scale 0.5 are 104.9 mm and give 104.
      image.right = image.left + (dpi > 0 ? static_cast<int>((ps.right - ps.left) * s.m_dPrintScale * 25.4 / dpi) : 0);
      image.bottom = image.top + (dpi > 0 ? static_cast<int>((ps.bottom - ps.top) * s.m_dPrintScale * 25.4 / dpi) : 0);
      m_pPreview->m_rcImageOnPaper = image;
    } else {
      double w = 210, l = 297;
      // A page of another class, or none, fails the cast and leaves the A4 size.
      if (auto* doc = dynamic_cast<CScanDocumentDialog*>(m_pDocumentPage.get())) w = doc->m_dPaperWidth, l = doc->m_dPaperLength;
      if (s.m_bOverScan) {
        // Overscan widens the area on both sides but lengthens it once: A4 with an overscan of 5
        // becomes 220 by 302.
        w += 2 * s.m_dOverScanSize;
        l += s.m_dOverScanSize;
      }
      if (w == 0 && l == 0) w = 210, l = 297;
      m_pPreview->m_szArea = SIZE{static_cast<int>(w), static_cast<int>(l)};
    }
  }
  m_pPreview->RecalcLayout(recompute);
  POINT none{0, 0};
  m_pPreview->OffsetDetailRect(none);
  if (Live(m_pDetailView)) m_pDetailView->Redraw();
}

// ---- the engine's calls -------------------------------------------------------------------------

void CScanImageDialog::DrawLines(const unsigned char* lines, int first, int count, int stride) {
  // The views take the line numbers before the buffer, unlike this function.
  if (Live(m_pPreview)) m_pPreview->DrawLines(first, count, lines, stride);
  if (Live(m_pDetailView)) m_pDetailView->DrawLines(first, count, lines, stride);
}

int CScanImageDialog::PreviewNextLine() {
  // Without a live preview the count comes from IScanHost, which SetPreviewScanPosition and
  // PreviewLinesDrawn keep up in the same case. The three must choose by the same test, or the
  // position would be read from one place and advanced in another.
  return Live(m_pPreview) ? m_pPreview->m_nLinePos : IScanHost::PreviewNextLine();
}

void CScanImageDialog::SetPreviewScanPosition(int line) {
  if (Live(m_pPreview)) m_pPreview->SetScanPosition(line);
  else IScanHost::SetPreviewScanPosition(line);
}

void CScanImageDialog::PreviewLinesDrawn(int count, bool forward) {
  // A preview window counts its own lines as it draws them.
  if (!Live(m_pPreview)) IScanHost::PreviewLinesDrawn(count, forward);
}

int CScanImageDialog::DetailCurrentLine() { return Live(m_pDetailView) ? m_pDetailView->m_nLineY : 0; }

void CScanImageDialog::ResetDetailLines() {
  if (Live(m_pDetailView)) m_pDetailView->ResetLines();
}

// Returns the first nonzero result, which ends the set-up, or 0 when the live views are ready. If
// the detail view fails, the preview's image is not released here; EndScanViews does that.
int CScanImageDialog::BeginScanViews(int width, int lines, int bits, int colors) {
  if (Live(m_pPreview))
    if (int r = m_pPreview->CreateImage(width, lines, bits, colors)) return r;
  if (Live(m_pDetailView))
    if (int r = m_pDetailView->CreateImageHeader(width, lines, bits, colors)) return r;
  return 0;
}

void CScanImageDialog::SetScanViewColors(const RGBQUAD* table) {
  if (Live(m_pPreview)) m_pPreview->SetColorTable(table);
  if (Live(m_pDetailView)) m_pDetailView->SetColorTable(table);
}

void CScanImageDialog::EndScanViews() {
  if (Live(m_pPreview)) m_pPreview->FreeImage();
  if (Live(m_pDetailView)) m_pDetailView->FreeImage();
}

}  // namespace scan
