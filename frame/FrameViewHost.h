#pragma once
// The main frame as the image views' host: the page tool bar's number, the page clipboard, the
// scan into a document, the palette tool and the next untitled name.

#include "app/ViewHost.h"

namespace kelda {

class CMainFrame;

class CFrameViewHost : public IViewHost {
 public:
  explicit CFrameViewHost(CMainFrame& frame) : frame_(frame) {}

  void SetPageNumberText(std::string_view text) override;
  std::string GetPageNumberText() const override;
  bool IsMainWindowIconic() const override;
  CPageClipboard* GetPageClipboard() override;
  CEditClipboard* GetEditClipboard() override;
  BOOL ScanIntoDocument(CQUILLARNDoc* document, int pageIndex) override;
  void UpdatePaletteTool(CQUILLARNView* view, BOOL attach) override;
  bool IsPaletteToolShown() const override;
  void DetachPaletteTool() override;
  CQUILLARNView* GetPaletteToolView() const override;
  void SetPaletteToolView(CQUILLARNView* view) override;
  void RefreshPaletteTool(CQUILLARNView* view) override;
  CPaletteToolWindow* GetSelectColorTool() const override;
  CColorSetterWindow* GetSetColorTool() const override;
  bool IsColorToolVisible() const override;
  std::string GetNextUntitledName() override;
  int GetLeaderHeightMm() const override;
  int GetLeaderWidthMm() const override;
  MainFrameSettings* GetSettings() override;
  ui::Dialog* GetPaneDialog(uint32_t controlId) override;
  IPaneControls* GetPaneControls(uint32_t controlId) override;

 private:
  CMainFrame& frame_;
};

}  // namespace kelda
