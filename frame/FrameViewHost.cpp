#include "frame/FrameViewHost.h"

#include <QMainWindow>
#include <string>

#include "app/FrameOptions.h"
#include "frame/MainFrame.h"

namespace kelda {

void CFrameViewHost::SetPageNumberText(std::string_view text) { frame_.GetPageToolBar().SetPageText(std::string(text)); }

std::string CFrameViewHost::GetPageNumberText() const { return frame_.GetPageToolBar().GetPageText(); }

bool CFrameViewHost::IsMainWindowIconic() const { return frame_.MainWindow() && frame_.MainWindow()->isMinimized(); }

CPageClipboard* CFrameViewHost::GetPageClipboard() { return &frame_.m_pageClipboard; }

CEditClipboard* CFrameViewHost::GetEditClipboard() { return &frame_.m_editClipboard; }

BOOL CFrameViewHost::ScanIntoDocument(CQUILLARNDoc* document, int pageIndex) {
  return frame_.ScanIntoDocument(document, pageIndex);
}

void CFrameViewHost::UpdatePaletteTool(CQUILLARNView* view, BOOL attach) { frame_.UpdatePaletteTool(view, attach); }

bool CFrameViewHost::IsPaletteToolShown() const { return frame_.m_bPaletteToolShown; }

void CFrameViewHost::DetachPaletteTool() { frame_.m_pPaletteToolView = nullptr; }

CQUILLARNView* CFrameViewHost::GetPaletteToolView() const { return frame_.m_pPaletteToolView; }

void CFrameViewHost::SetPaletteToolView(CQUILLARNView* view) { frame_.m_pPaletteToolView = view; }

void CFrameViewHost::RefreshPaletteTool(CQUILLARNView* view) {
  if (!frame_.m_bPaletteToolShown) return;
  // Dropping the binding first makes the tool fill itself again for the same view.
  frame_.m_pPaletteToolView = nullptr;
  frame_.UpdatePaletteTool(view, TRUE);
}

CPaletteToolWindow* CFrameViewHost::GetSelectColorTool() const { return frame_.GetSelectColorTool(); }

CColorSetterWindow* CFrameViewHost::GetSetColorTool() const { return frame_.GetSetColorTool(); }

bool CFrameViewHost::IsColorToolVisible() const { return frame_.IsColorToolVisible(); }

std::string CFrameViewHost::GetNextUntitledName() { return frame_.GetNextUntitledName(); }

int CFrameViewHost::GetLeaderHeightMm() const { return GetFrameOptions().leaderHeight; }

int CFrameViewHost::GetLeaderWidthMm() const { return GetFrameOptions().leaderWidth; }
MainFrameSettings* CFrameViewHost::GetSettings() { return &frame_; }

}  // namespace kelda
