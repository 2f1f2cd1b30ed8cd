#pragma once
// The colour tool "パレットツール" (989): the colour setter without OK and Cancel, shown by the main
// frame beside a 24-bit page. Every colour chosen in it goes at once to the attached view as its
// drawing colour; it also carries the transparent and translucent drawing controls of the view's
// editing operations. The frame makes it once (CSetColorToolWindow), keeps its custom colours and
// its expanded state.

#include <functional>
#include <memory>

#include "frame/MainFrame.h"
#include "imagecmd/PaletteToolView.h"
#include "imagecmd/SetColorDialog.h"
#include "imagecmd/ToolWindowSupport.h"

namespace kelda {

namespace colortool {
inline constexpr uint32_t kTemplate = 989;
inline constexpr uint32_t kTransparent = 2619, kToleranceLabel = 2618, kTolerance = 2616, kToleranceSlider = 2627;
inline constexpr uint32_t kTranslucent = 2620, kStandard = 2621, kKeepDark = 2622, kOpacityLabel = 2623;
inline constexpr uint32_t kOpacity = 2617, kOpacitySlider = 2628, kClose = 2614;
}  // namespace colortool

class CSetColorToolDialog : public CSetColorDialog {
 public:
  explicit CSetColorToolDialog(ui::Window* parent = nullptr);

  std::function<void()> m_onHide;
  std::function<bool()> m_isFrameMinimised;

  // As the palette tool's: attach, or let the attached view go; then the layout and values from
  // the chosen colour and the transparency controls. TRUE while a view is attached.
  BOOL SetView(IPaletteToolView* view, BOOL attach);
  IPaletteToolView* GetView() const { return m_view.Get(); }
  void UpdateTransparencyControls();

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool PreTranslateMessage(ui::Message& msg) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnLButtonUp(uint32_t flags, POINT pt) override;
  bool OnClose() override;
  void OnCancel() override;
  void OnOK() override {}

  void OnTransparent();
  void OnTranslucent();
  void OnTranslucentMode(uint32_t id);

 protected:
  void OnChangeValue(uint32_t id) override;

 private:
  void PassColor();
  void Hide();

  toolwindow::ViewLink m_view;
};

// The frame's colour-setter window over the dialog.
class CSetColorToolWindow : public CColorSetterWindow {
 public:
  explicit CSetColorToolWindow(CMainFrame* frame);
  static std::unique_ptr<CColorSetterWindow> Make(CMainFrame& frame);

  CSetColorToolDialog& Dialog() { return m_dialog; }

  RECT GetWindowRect() const override { return m_dialog.GetWindowRect(); }
  void SetPosition(POINT topLeft) override;
  bool IsWindowVisible() const override { return m_dialog.IsWindowVisible(); }
  void ShowWindow(bool show) override;
  bool SetView(CQUILLARNView* view, bool attach) override;
  void SetMode(int mode) override { m_nMode = mode; }
  int GetMode() const override { return m_nMode; }
  void SetColor(COLORREF color) override { m_dialog.SetColor(color); }
  void SetCustomColors(const std::array<COLORREF, 16>& colors) override;
  std::array<COLORREF, 16> GetCustomColors() const override { return m_dialog.m_crCustomColors; }
  void SetFullSize(bool full) override;
  bool IsFullSize() const override { return m_dialog.m_bExpanded != FALSE; }
  int GetNextCustomSlot() const override { return m_dialog.m_nNextCustom; }
  void SetNextCustomSlot(int slot) override { m_dialog.m_nNextCustom = slot; }

 private:
  CSetColorToolDialog m_dialog;
  int m_nMode = 4;
};

}  // namespace kelda
