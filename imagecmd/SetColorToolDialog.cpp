/*
 * Turns the setter dialog into a modeless tool that follows one attached view. Colour goes one
 * way: the base class works out m_crColor from a click, drag or edit, then PassColor hands it to
 * the view. Transparency goes both ways: the handlers write a mode or value to the view, and
 * UpdateTransparencyControls reads the view's state back into the controls. With no view attached,
 * the colour stays in the dialog and the transparency controls are disabled. CSetColorToolWindow
 * owns the dialog and passes the frame's calls on to it.
 */
#include "imagecmd/SetColorToolDialog.h"

#include <algorithm>

#include "app/QUILLARNView.h"
#include "platform/core/Format.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Window.h"

namespace kelda {

using namespace colortool;
using ui::ControlKind;

namespace {

// Stands in the tolerance edit while there is no tolerance to show; ParseLeadingValue would read
// it as 0.
constexpr const char* kBlank = "   ";

ui::DialogTemplate ToolTemplate() {
  ui::DialogTemplate t = setcolor::SetterTemplate();
  t.id = kTemplate;
  t.caption = "パレットツール";
  t.cy = 250;
  t.controls.erase(std::remove_if(t.controls.begin(), t.controls.end(),
                                  [](const ui::ControlTemplate& c) { return c.id == ui::IDOK || c.id == ui::IDCANCEL; }),
                   t.controls.end());
  // The order matters: TakeMnemonic moves the focus from a label to the next entry, so each label
  // stands just before its edit. WS_GROUP on kStandard starts the group of the two radio buttons.
  const std::vector<ui::ControlTemplate> more = {
      {kTransparent, ControlKind::Check, "透過(&T)", RECT{5, 160, 40, 10}},
      {kToleranceLabel, ControlKind::Static, "許容幅(&V)", RECT{50, 161, 35, 8}},
      {kTolerance, ControlKind::Edit, "", RECT{88, 159, 20, 12}},
      {kToleranceSlider, ControlKind::Slider, "", RECT{5, 173, 140, 14}},
      {kTranslucent, ControlKind::Check, "透明(&P)", RECT{5, 191, 40, 10}},
      {kStandard, ControlKind::Radio, "標準(&N)", RECT{50, 191, 40, 10}, ui::WS_GROUP},
      {kKeepDark, ControlKind::Radio, "黒残し(&K)", RECT{92, 191, 50, 10}},
      {kOpacityLabel, ControlKind::Static, "透明度(&A)", RECT{5, 205, 40, 8}},
      {kOpacity, ControlKind::Edit, "", RECT{50, 203, 20, 12}},
      {kOpacitySlider, ControlKind::Slider, "", RECT{5, 217, 140, 14}},
      {kClose, ControlKind::Push, "閉じる", RECT{95, 233, 50, 14}},
  };
  t.controls.insert(t.controls.end(), more.begin(), more.end());
  return t;
}

}  // namespace

CSetColorToolDialog::CSetColorToolDialog(ui::Window* parent) : CSetColorDialog(ToolTemplate(), parent) {}

bool CSetColorToolDialog::OnInitDialog() {
  // Calls ui::Dialog directly and so bypasses the setter's own OnInitDialog; the two calls below
  // do the set-up here, with a custom area loss of 4.
  ui::Dialog::OnInitDialog();
  InitControls(4);
  MakeField();
  // The ranges match the limits OnCommand applies to typed numbers, 255 for tolerance and 100 for
  // opacity.
  SetItemRange(kToleranceSlider, 0, 255);
  SetItemRange(kOpacitySlider, 0, 100);
  for (uint32_t id : {kToleranceSlider, kOpacitySlider}) ui::SetSliderSteps(*this, id, 1, 10, 10);
  return true;
}

void CSetColorToolDialog::DoDataExchange(ui::DataExchange& dx) {
  CSetColorDialog::DoDataExchange(dx);
  for (uint32_t id : {kTolerance, kOpacity}) {
    // The exchange only limits the length; the text is a local copy and is not kept. Three
    // characters are enough for 255 and 100.
    std::string text = GetItemText(id);
    dx.MaxChars(id, text, 3);
  }
}

BOOL CSetColorToolDialog::SetView(IPaletteToolView* view, BOOL attach) {
  if (attach) {
    m_view.Set(view);
  } else {
    // Letting go of a view that is not the attached one changes nothing. With A attached,
    // SetView(B, FALSE) keeps A and returns TRUE.
    if (view != m_view.Get()) return m_view.Get() != nullptr;
    m_view.Set(nullptr);
  }
  ApplyState();
  UpdateTransparencyControls();
  return m_view.Get() ? TRUE : FALSE;
}

void CSetColorToolDialog::PassColor() {
  // The view itself converts the colour to its page's value before it is set as the drawing
  // colour.
  if (IPaletteToolView* v = m_view.Get()) v->SetEditColor(v->ColorToPageValue(m_crColor));
}

// Sets the controls from the view alone. Fill mode 1 is transparent, 2 translucent standard and 3
// translucent keeping dark. The view has a single transparency value, shown as the tolerance in
// mode 1 and as the opacity in the other modes, so at most one of the two edits is enabled.
void CSetColorToolDialog::UpdateTransparencyControls() {
  using toolwindow::SetTextIfDiffers;
  IPaletteToolView* view = m_view.Get();
  // The null test must come first, because IsBlocked takes the view by reference.
  if (!view || toolwindow::IsBlocked(*view, m_isFrameMinimised)) {
    for (uint32_t id : {kTransparent, kTranslucent}) {
      EnableItem(id, false);
      CheckItem(id, 0);
    }
    for (uint32_t id : {kStandard, kKeepDark, kToleranceLabel, kOpacity, kOpacityLabel, kOpacitySlider}) EnableItem(id, false);
    // The edit is disabled before its text is blanked, because OnCommand ignores changes of a
    // disabled edit; otherwise the blanks could be stored in the view as 0.
    EnableItem(kTolerance, false);
    SetTextIfDiffers(*this, kTolerance, kBlank);
    SetItemPos(kToleranceSlider, 0);
    EnableItem(kToleranceSlider, false);
    return;
  }
  const IPaletteToolView& v = *view;
  const int m = v.GetTransparentFillMode();
  const bool on = v.GetTransparentOn() != FALSE;
  const bool transparent = v.CanUseTransparent() != FALSE, translucent = v.CanUseTranslucent() != FALSE;
  EnableItem(kTransparent, transparent);
  CheckItem(kTransparent, transparent && on && m == 1 ? 1 : 0);
  EnableItem(kTranslucent, translucent);
  CheckItem(kTranslucent, translucent && on && (m == 2 || m == 3) ? 1 : 0);
  // The radio buttons do not depend on the on state, so a translucent mode can be chosen before it
  // is switched on.
  const bool modes = translucent && v.GetTransparentSwitch() && m != 1;
  EnableItem(kStandard, modes);
  EnableItem(kKeepDark, modes);
  if (modes) CheckRadio(kStandard, kKeepDark, m == 3 ? kKeepDark : kStandard);
  const std::string value = plat::Format("%d", v.GetTransparencyValue());
  if (!on) {
    EnableItem(kTolerance, false);
    SetTextIfDiffers(*this, kTolerance, kBlank);
    EnableItem(kToleranceLabel, false);
    SetItemPos(kToleranceSlider, 0);
    EnableItem(kToleranceSlider, false);
  } else if (m == 1) {
    SetTextIfDiffers(*this, kTolerance, value);
    for (uint32_t id : {kTolerance, kToleranceLabel, kToleranceSlider}) EnableItem(id, true);
    SetItemPos(kToleranceSlider, v.GetTransparencyValue());
  } else {
    // In a translucent mode the tolerance controls keep their last number and position and are
    // only disabled.
    for (uint32_t id : {kTolerance, kToleranceLabel, kToleranceSlider}) EnableItem(id, false);
  }
  if (on && m != 1) {
    SetTextIfDiffers(*this, kOpacity, value);
    for (uint32_t id : {kOpacity, kOpacityLabel, kOpacitySlider}) EnableItem(id, true);
    SetItemPos(kOpacitySlider, v.GetTransparencyValue());
  } else {
    // Here the opacity keeps its old number, unlike the tolerance, which is blanked when the mode
    // is off.
    for (uint32_t id : {kOpacity, kOpacityLabel, kOpacitySlider}) EnableItem(id, false);
  }
}

void CSetColorToolDialog::OnLButtonDown(uint32_t flags, POINT pt) {
  // Only a press on a basic or custom cell passes the colour at once; a drag in the field passes
  // it on release, in OnLButtonUp.
  const bool cell = m_basic.HitTest(pt) >= 0 || m_custom.HitTest(pt) >= 0;
  CSetColorDialog::OnLButtonDown(flags, pt);
  if (cell) PassColor();
}

void CSetColorToolDialog::OnLButtonUp(uint32_t flags, POINT pt) {
  // Read before the base class handles the release, which may end the drag and clear the flag.
  const bool dragging = m_bDragging != FALSE;
  CSetColorDialog::OnLButtonUp(flags, pt);
  // A release outside the field passes nothing. The right and bottom edges count as outside, so
  // pt.x equal to m_rcField.right fails.
  if (dragging && HasField() && pt.x >= m_rcField.left && pt.x < m_rcField.right && pt.y >= m_rcField.top &&
      pt.y < m_rcField.bottom)
    PassColor();
}

void CSetColorToolDialog::OnChangeValue(uint32_t id) {
  CSetColorDialog::OnChangeValue(id);
  // Edits that change during a drag do not reach the view, which gets the colour once, on release.
  if (!m_bDragging) PassColor();
}

void CSetColorToolDialog::OnTransparent() {
  IPaletteToolView* v = m_view.Get();
  if (!v) return;
  const BOOL on = IsItemChecked(kTransparent) ? TRUE : FALSE;
  // Switching off hands back the current mode unchanged, so only the on state is lost.
  v->SetTransparentMode(on, on ? 1 : v->GetTransparentFillMode());
  UpdateTransparencyControls();
}

void CSetColorToolDialog::OnTranslucent() {
  IPaletteToolView* v = m_view.Get();
  if (!v) return;
  const BOOL on = IsItemChecked(kTranslucent) ? TRUE : FALSE;
  const int mode = v->GetTransparentFillMode();
  // Only mode 1 has to be replaced, by 2. Mode 3 survives being switched off and on again, so the
  // keep-dark choice comes back.
  v->SetTransparentMode(on, on && mode == 1 ? 2 : mode);
  UpdateTransparencyControls();
}

void CSetColorToolDialog::OnTranslucentMode(uint32_t id) {
  // The on state comes from the check box, so choosing a radio button while it is clear stores
  // mode 2 or 3 without switching it on.
  if (IPaletteToolView* v = m_view.Get()) v->SetTransparentMode(IsItemChecked(kTranslucent) ? TRUE : FALSE, id == kKeepDark ? 3 : 2);
}

void CSetColorToolDialog::OnHScrollItem(uint32_t id, uint32_t code, int pos) {
  // The value is read from the slider itself; `pos` is only handed on to the base class.
  if ((id == kToleranceSlider || id == kOpacitySlider) && m_view.Get())
    m_view.Get()->SetTransparencyValue(GetItemPos(id));
  UpdateData(false);
  CSetColorDialog::OnHScrollItem(id, code, pos);
}

bool CSetColorToolDialog::OnCommand(uint32_t id, uint32_t code) {
  switch (id) {
    case kClose:
      if (code == ui::BN_CLICKED) Hide();
      return true;
    case kTransparent:
      if (code == ui::BN_CLICKED) OnTransparent();
      return true;
    case kTranslucent:
      if (code == ui::BN_CLICKED) OnTranslucent();
      return true;
    case kStandard:
    case kKeepDark:
      if (code == ui::BN_CLICKED) OnTranslucentMode(id);
      return true;
    case kTolerance:
    case kOpacity:
      // The enabled test keeps text written by UpdateTransparencyControls into a disabled edit
      // from changing the view's value. Typed numbers are capped: 300 becomes 255 as a tolerance
      // and 100 as an opacity.
      if (code == ui::EN_CHANGE && m_view.Get() && IsItemEnabled(id))
        m_view.Get()->SetTransparencyValue(toolwindow::ParseLeadingValue(GetItemText(id), id == kTolerance ? 255 : 100));
      return true;
    default: return CSetColorDialog::OnCommand(id, code);
  }
}

bool CSetColorToolDialog::PreTranslateMessage(ui::Message& msg) {
  // Forwarding comes before the dialog's own key handling, which would otherwise see these keys
  // first.
  if (toolwindow::ForwardKey(*this, msg, m_view.Get())) return true;
  return CSetColorDialog::PreTranslateMessage(msg);
}

void CSetColorToolDialog::Hide() {
  // The window is hidden before the hook tells the frame; without a hook it is simply hidden.
  ShowWindow(ui::SW_HIDE);
  if (m_onHide) m_onHide();
}

bool CSetColorToolDialog::OnClose() {
  Hide();
  return false;
}

// Escape closes the tool as its close button does; the window stays made.
void CSetColorToolDialog::OnCancel() { Hide(); }

// ---- the frame's window ----

CSetColorToolWindow::CSetColorToolWindow(CMainFrame* frame) : m_dialog(frame) {
  // The hooks and the lambda below hold the plain frame pointer, so the frame must outlive this
  // window. They accept a null frame.
  const toolwindow::FrameHooks hooks = toolwindow::HooksOf(frame);
  m_dialog.m_onHide = hooks.hide;
  m_dialog.m_isFrameMinimised = hooks.minimised;
  // "色の追加" puts all 16 into the frame's store at once.
  m_dialog.m_storeCustomColors = [frame](const std::array<COLORREF, 16>& colors) {
    if (frame) frame->m_customColors = colors;
  };
}

std::unique_ptr<CColorSetterWindow> CSetColorToolWindow::Make(CMainFrame& frame) {
  auto window = std::make_unique<CSetColorToolWindow>(&frame);
  // On failure the unique_ptr destroys the window object and the caller gets null.
  if (!toolwindow::CreateHidden(window->m_dialog, frame)) return nullptr;
  return window;
}

void CSetColorToolWindow::SetPosition(POINT topLeft) { toolwindow::MoveKeepingSize(m_dialog, topLeft); }

void CSetColorToolWindow::ShowWindow(bool show) { m_dialog.ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE); }

bool CSetColorToolWindow::SetView(CQUILLARNView* view, bool attach) {
  return m_dialog.SetView(view, attach ? TRUE : FALSE) != FALSE;
}

void CSetColorToolWindow::SetCustomColors(const std::array<COLORREF, 16>& colors) {
  m_dialog.m_crCustomColors = colors;
  m_dialog.PaintCells();
}

void CSetColorToolWindow::SetFullSize(bool full) {
  // The flag must be set before ApplyState, which brings the dialog in line with it.
  m_dialog.m_bExpanded = full ? TRUE : FALSE;
  m_dialog.ApplyState();
}

}  // namespace kelda
