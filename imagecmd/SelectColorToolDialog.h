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

namespace kelda {

namespace palettetool {
inline constexpr uint32_t kTemplate = 988;
inline constexpr uint32_t kOrderLabel = 2594, kOrderList = 2595, kGrid = 2596, kIndexText = 2597;
inline constexpr uint32_t kColorText = 2598, kTransparent = 2626, kToleranceLabel = 2624;
inline constexpr uint32_t kTolerance = 2625, kToleranceSlider = 2629, kClose = 2615;
// The tolerance edit's text read as a decimal number (its leading digits; none gives 0), within
// 0 to 255.
int ParseTolerance(const std::string& text);
// The mnemonic letter of a control text ("透過(&T)" -> 'T'), 0 for none.
char MnemonicOf(const std::string& text);
}  // namespace palettetool

class CSelectColorToolDialog : public CSelectColorDialog, private IPaletteToolView::Watcher {
 public:
  explicit CSelectColorToolDialog(ui::Window* parent = nullptr);
  ~CSelectColorToolDialog() override;

  // What the frame supplies: hiding the palette tool (its close), whether the frame is minimised.
  std::function<void()> m_onHide;
  std::function<bool()> m_isFrameMinimised;

  // Attaches the view or lets it go (only when it is the attached one; with another attached
  // nothing changes and the answer is TRUE), then fills the window again. TRUE while a view is
  // attached.
  BOOL SetView(IPaletteToolView* view, BOOL attach);
  IPaletteToolView* GetView() const { return m_pView; }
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
  void ViewGone(IPaletteToolView* view) override;
  void Watch(IPaletteToolView* view);
  void SetTextIfDiffers(uint32_t id, const std::string& text);
  // Alt with a letter: the control of that mnemonic takes it (a button is pressed, a label
  // focuses the control after it). True when one did.
  bool TakeMnemonic(uint32_t key);
  void Hide();

  IPaletteToolView* m_pView = nullptr;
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
