/*
 * Answers the image views' calls into the main frame by passing them to the frame held by
 * reference. Most go straight to a frame method or member; the two leader sizes are read from the
 * published frame options instead. A control is found by its id in the edit-tool pane or the
 * colour pane, and GetPaneControls wraps the pane it was found in with a small adapter for reading
 * and changing controls.
 */
#include "frame/FrameViewHost.h"

#include <QMainWindow>
#include <string>

#include "app/FrameOptions.h"
#include "frame/ColorSwatch.h"
#include "frame/MainFrame.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace {

// A pane's controls by id, for the view's update handlers.
class DialogPaneControls final : public IPaneControls {
 public:
  // Not owned, and used without a null check: GetPaneControls sets it before it hands the adapter
  // out.
  ui::Dialog* pane = nullptr;
  void SetSwatchColor(uint32_t id, COLORREF color) override {
    // A control whose adopter does not implement IColorSwatch makes the cast give null, and the
    // colour is dropped.
    if (auto* swatch = dynamic_cast<IColorSwatch*>(ui::Window::AdopterOf(pane->Item(id)))) swatch->SetColor(color);
  }
  std::string GetItemText(uint32_t id) const override { return pane->GetItemText(id); }
  void SetItemText(uint32_t id, std::string_view text) override { pane->SetItemText(id, text); }
  void EnableItem(uint32_t id, bool enable) override { pane->EnableItem(id, enable); }
  void ShowItem(uint32_t id, bool show) override { pane->ShowItem(id, show); }
};

}  // namespace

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
  // A hidden tool keeps its binding.
  if (!frame_.m_bPaletteToolShown) return;
  // Dropping the binding first makes the tool fill itself again for the same view.
  frame_.m_pPaletteToolView = nullptr;
  frame_.UpdatePaletteTool(view, TRUE);
}

CPaletteToolWindow* CFrameViewHost::GetSelectColorTool() const { return frame_.GetSelectColorTool(); }

CColorSetterWindow* CFrameViewHost::GetSetColorTool() const { return frame_.GetSetColorTool(); }

bool CFrameViewHost::IsColorToolVisible() const { return frame_.IsColorToolVisible(); }

std::string CFrameViewHost::GetNextUntitledName() { return frame_.GetNextUntitledName(); }

// The view changes the leader's sizes in the published options; the frame collects them back.
int CFrameViewHost::GetLeaderHeightMm() const { return GetFrameOptions().leaderHeight; }

int CFrameViewHost::GetLeaderWidthMm() const { return GetFrameOptions().leaderWidth; }

MainFrameSettings* CFrameViewHost::GetSettings() { return &frame_; }

IPaneControls* CFrameViewHost::GetPaneControls(uint32_t controlId) {
  // One adapter serves all calls, so a returned pointer is not the caller's to delete and follows
  // the latest lookup: asking for a colour-pane control moves an adapter obtained earlier for the
  // edit-tool pane as well. A failed lookup leaves its pane null.
  static DialogPaneControls controls;
  controls.pane = GetPaneDialog(controlId);
  return controls.pane ? &controls : nullptr;
}

ui::Dialog* CFrameViewHost::GetPaneDialog(uint32_t controlId) {
  // The edit-tool pane is asked first, so an id present in both panes resolves there. Panes that
  // are absent or not yet created are passed over.
  for (ui::Pane* pane : {frame_.GetEditToolPane(), frame_.GetColorPane()})
    if (pane && pane->IsCreated() && pane->HasItem(controlId)) return pane;
  return nullptr;
}

}  // namespace kelda
