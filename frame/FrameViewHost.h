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
  BOOL ScanIntoDocument(CQUILLARNDoc* document, int pageIndex) override;
  void UpdatePaletteTool(CQUILLARNView* view, BOOL attach) override;
  BOOL IsPaletteToolShown() const override;
  void DetachPaletteTool() override;
  std::string GetNextUntitledName() override;

 private:
  CMainFrame& frame_;
};

}  // namespace kelda
