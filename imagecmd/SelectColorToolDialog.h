#pragma once
// The palette tool "パレットツール" (988): a modeless window beside the image while the active page
// is bilevel, grey or palette colour. It shows the page's palette in the picker's grid; each click
// hands the current palette index to the attached view as its drawing colour. It also carries the
// transparency switch and tolerance of the view's editing operations. The main frame makes it
// once (CSelectColorToolWindow, its palette-tool window), fills it and attaches its views.

#include <functional>
#include <memory>
#include <vector>

#include "frame/MainFrame.h"
#include "imagecmd/PaletteToolView.h"
#include "imagecmd/SelectColorDialog.h"
#include "imagecmd/ToolWindowSupport.h"

namespace kelda {

namespace palettetool {
inline constexpr uint32_t kTemplate = 988;
inline constexpr uint32_t kOrderLabel = 2594, kOrderList = 2595, kGrid = 2596, kIndexText = 2597;
inline constexpr uint32_t kColorText = 2598, kTransparent = 2626, kToleranceLabel = 2624;
inline constexpr uint32_t kTolerance = 2625, kToleranceSlider = 2629, kClose = 2615;
}  // namespace palettetool

class CSelectColorToolDialog : public CSelectColorDialog {
 public:
  explicit CSelectColorToolDialog(ui::Window* parent = nullptr);

  // What the frame supplies: hiding the palette tool (its close), whether the frame is minimised.
  std::function<void()> m_onHide;
  std::function<bool()> m_isFrameMinimised;

  // Attaches the view or lets it go (only when it is the attached one; with another attached
  // nothing changes and the answer is TRUE), then fills the window again. TRUE while a view is
  // attached.
  BOOL SetView(IPaletteToolView* view, BOOL attach);
  IPaletteToolView* GetView() const { return m_view.Get(); }
  void UpdateTransparencyControls();

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool PreTranslateMessage(ui::Message& msg) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  bool OnClose() override;
  void OnCancel() override;
  void OnSelChangeSortOrder() override;

  void OnCloseButton();
  void OnTransparent();
  void OnChangeTolerance();

 private:
  void Hide();

  toolwindow::ViewLink m_view;
};

// The frame's palette-tool window over the dialog.
class CSelectColorToolWindow : public CPaletteToolWindow {
 public:
  explicit CSelectColorToolWindow(CMainFrame* frame);
  // The window of the frame's maker (made hidden).
  static std::unique_ptr<CPaletteToolWindow> Make(CMainFrame& frame);

  CSelectColorToolDialog& Dialog() { return m_dialog; }

  RECT GetWindowRect() const override { return m_dialog.GetWindowRect(); }
  void SetPosition(POINT topLeft) override;
  bool IsWindowVisible() const override { return m_dialog.IsWindowVisible(); }
  void ShowWindow(bool show) override;
  void SelectColor(COLORREF color) override { m_dialog.SelectColor(color); }
  void SelectPaletteIndex(int index) override { m_dialog.SelectPaletteIndex(index); }
  bool SetView(CQUILLARNView* view, bool attach) override;
  void SetMode(int mode) override { m_dialog.m_nImageKind = mode; }
  int GetMode() const override { return m_dialog.m_nImageKind; }
  void SetColor(COLORREF color) override { m_dialog.m_crColor = color; }
  void SetColorCount(int count) override;
  void SetPalette(const std::vector<RGBQUAD>& palette) override;

 private:
  CSelectColorToolDialog m_dialog;
};

}  // namespace kelda
