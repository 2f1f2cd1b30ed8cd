/*
 * Runs a modeless colour picker that stays in step with one attached view. The frame's setters for
 * mode, colour, colour count and palette only store their values in the dialog; SetView then
 * attaches or detaches and fills the window from them, so the setters must come first. A click in
 * the grid hands the view a palette index. The transparency check box, edit and slider write to
 * the view, and UpdateTransparencyControls reads its state back. Close, the close button and
 * Escape hide the window and do not destroy it.
 */
#include "imagecmd/SelectColorToolDialog.h"

#include <algorithm>
#include <cctype>

#include "app/QUILLARNView.h"
#include "platform/core/Format.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Window.h"

namespace kelda {

using namespace palettetool;
using ui::ControlKind;

namespace {

constexpr const char* kBlank = "   ";
constexpr int kModeTransparent = 1;

// The rectangles hold left, top, width and height, not edges: the close button at 69 with width 50
// ends at 119, inside the window's 124.
ui::DialogTemplate ToolTemplate() {
  ui::DialogTemplate t{kTemplate, "パレットツール", 124, 200, {}};
  t.controls = {
      {kOrderLabel, ControlKind::Static, "表示順(&O):", RECT{5, 5, 40, 8}},
      {kOrderList, ControlKind::Combo, "", RECT{48, 3, 71, 60}, ui::CBS_DROPDOWNLIST},
      {kGrid, ControlKind::Frame, "", RECT{5, 18, 114, 114}},
      {kIndexText, ControlKind::Static, "", RECT{5, 136, 40, 8}},
      {kColorText, ControlKind::Static, "", RECT{48, 136, 71, 8}},
      {kTransparent, ControlKind::Check, "透過(&T)", RECT{5, 150, 40, 10}},
      {kToleranceLabel, ControlKind::Static, "許容幅(&V)", RECT{48, 151, 35, 8}},
      {kTolerance, ControlKind::Edit, "", RECT{85, 149, 20, 12}},
      {kToleranceSlider, ControlKind::Slider, "", RECT{5, 164, 114, 14}},
      {kClose, ControlKind::Push, "閉じる", RECT{69, 182, 50, 14}},
  };
  return t;
}

}  // namespace

CSelectColorToolDialog::CSelectColorToolDialog(ui::Window* parent)
    : CSelectColorDialog(ToolTemplate(), parent, Ids{kOrderList, kGrid, kIndexText, kColorText}) {}

bool CSelectColorToolDialog::OnInitDialog() {
  // Goes straight to ui::Dialog and passes over CSelectColorDialog; the sort list and the grid are
  // filled later, by SetView.
  ui::Dialog::OnInitDialog();
  m_nSortOrder = selectcolor::StoredSortOrder();
  SetItemRange(kToleranceSlider, 0, 255);
  ui::SetSliderSteps(*this, kToleranceSlider, 1, 10, 10);
  return true;
}

void CSelectColorToolDialog::DoDataExchange(ui::DataExchange& dx) {
  std::string tolerance = GetItemText(kTolerance);
  // Three characters are enough for 255, the top of the slider's range.
  dx.MaxChars(kTolerance, tolerance, 3);
}

BOOL CSelectColorToolDialog::SetView(IPaletteToolView* view, BOOL attach) {
  if (attach) {
    m_view.Set(view);
  } else {
    // A view that is not the attached one detaches nothing, and the window is not filled again.
    if (view != m_view.Get()) return m_view.Get() != nullptr;
    m_view.Set(nullptr);
  }
  // The contents again, for the page the frame filled in.
  const int order = m_nImageKind == 0 ? 0 : selectcolor::StoredSortOrder();
  // Image kind 0 is listed in order 0, whatever order is stored.
  FillSortList(order);
  MeasureGrid();
  // With 16 colours the cell is kept within 0 to 15. With none, the outer max makes the upper
  // bound 0 instead of -1, so the clamp's range stays valid.
  m_nCurrent = std::clamp(m_nCurrent, 0, std::max(0, std::min(m_nColors, kCells) - 1));
  // m_order turns a cell into a palette index. The cell is kept while it shows m_crColor, which
  // matters when several entries share that colour; otherwise the colour is looked up.
  if (ColorOf(m_palette[m_order[m_nCurrent]]) != m_crColor) m_nCurrent = FindColor(m_crColor);
  m_nSelected = 1;
  const bool sortable = m_nImageKind == 1 || m_nImageKind == 2;
  for (uint32_t id : {kOrderList, kOrderLabel}) {
    EnableItem(id, sortable);
    ShowItem(id, sortable);
  }
  ShowCurrentEntry(m_nCurrent);
  UpdateTransparencyControls();
  PaintGrid();
  Invalidate(true);
  return m_view.Get() ? TRUE : FALSE;
}

// Copies the view's transparency state into the controls. With no view attached they keep what
// they last showed.
void CSelectColorToolDialog::UpdateTransparencyControls() {
  IPaletteToolView* view = m_view.Get();
  if (!view) return;
  IPaletteToolView& v = *view;
  using toolwindow::SetTextIfDiffers;
  if (toolwindow::IsBlocked(v, m_isFrameMinimised)) {
    EnableItem(kTransparent, false);
    CheckItem(kTransparent, 0);
    // Disabled before its text changes: OnChangeTolerance ignores a disabled edit, so the blank is
    // not handed to the view as a tolerance.
    EnableItem(kTolerance, false);
    SetTextIfDiffers(*this, kTolerance, kBlank);
    ShowItem(kTolerance, true);
    ShowItem(kToleranceLabel, true);
    EnableItem(kToleranceLabel, false);
    SetItemPos(kToleranceSlider, 0);
    EnableItem(kToleranceSlider, false);
  } else {
    const bool usable = v.CanUseTransparent() != FALSE;
    const bool on = usable && v.GetTransparentOn();
    EnableItem(kTransparent, usable);
    CheckItem(kTransparent, on ? 1 : 0);
    if (on) {
      const int value = v.GetTransparencyValue();
      SetTextIfDiffers(*this, kTolerance, plat::Format("%d", value));
      for (uint32_t id : {kTolerance, kToleranceLabel}) {
        EnableItem(id, true);
        ShowItem(id, true);
      }
      SetItemPos(kToleranceSlider, value);
      EnableItem(kToleranceSlider, true);
    } else {
      EnableItem(kTolerance, false);
      SetTextIfDiffers(*this, kTolerance, kBlank);
      EnableItem(kToleranceLabel, false);
      SetItemPos(kToleranceSlider, 0);
      EnableItem(kToleranceSlider, false);
    }
  }
  ShowItem(kToleranceSlider, true);
}

void CSelectColorToolDialog::OnLButtonDown(uint32_t flags, POINT pt) {
  // The single-selection click of the picker; the index goes to the view also outside the grid.
  CSelectColorDialog::OnLButtonDown(flags & ~(ui::MK_SHIFT | ui::MK_CONTROL), pt);
  // The view gets a palette index, not a cell number. The clamp keeps the lookup inside the table
  // whatever the click left in m_nCurrent.
  if (m_view.Get()) m_view.Get()->SetEditColor(m_order[std::clamp(m_nCurrent, 0, kCells - 1)]);
}

void CSelectColorToolDialog::OnSelChangeSortOrder() {
  // The base goes first, so that what is stored is the order as it stands after the change.
  CSelectColorDialog::OnSelChangeSortOrder();
  selectcolor::StoreSortOrder(m_nSortOrder);
}

// The common end of the three ways to close. The sort order is kept for the next use, and the
// frame is told once the window is hidden.
void CSelectColorToolDialog::Hide() {
  selectcolor::StoreSortOrder(m_nSortOrder);
  ShowWindow(ui::SW_HIDE);
  if (m_onHide) m_onHide();
}

bool CSelectColorToolDialog::OnClose() {
  Hide();
  return false;  // the window stays; the frame has hidden it
}

void CSelectColorToolDialog::OnCloseButton() { Hide(); }

// Escape closes the tool as its close button does; the window stays made.
void CSelectColorToolDialog::OnCancel() { Hide(); }

void CSelectColorToolDialog::OnTransparent() {
  if (!m_view.Get()) return;
  const BOOL on = IsItemChecked(kTransparent) ? TRUE : FALSE;
  int mode = m_view.Get()->GetTransparentFillMode();
  // Switching on forces mode 1; switching off hands the view its own mode back unchanged.
  if (on && mode != kModeTransparent) mode = kModeTransparent;
  m_view.Get()->SetTransparentMode(on, mode);
  // The controls are filled from what the view now reports, not from the check box, so a setting
  // it did not take is not shown.
  UpdateTransparencyControls();
}

void CSelectColorToolDialog::OnChangeTolerance() {
  // The edit is disabled while transparency is off or blocked, and its text is then a blank, not a
  // value.
  if (!m_view.Get() || !IsItemEnabled(kTolerance)) return;
  m_view.Get()->SetTransparencyValue(toolwindow::ParseLeadingValue(GetItemText(kTolerance), 255));
}

void CSelectColorToolDialog::OnHScrollItem(uint32_t id, uint32_t code, int pos) {
  // The value comes from the slider itself; pos is only passed on to the base.
  if (id == kToleranceSlider && m_view.Get()) m_view.Get()->SetTransparencyValue(GetItemPos(kToleranceSlider));
  UpdateData(false);
  CSelectColorDialog::OnHScrollItem(id, code, pos);
}

// Notices from these three controls end here whatever their code; the other controls belong to the
// picker.
bool CSelectColorToolDialog::OnCommand(uint32_t id, uint32_t code) {
  switch (id) {
    case kClose:
      if (code == ui::BN_CLICKED) OnCloseButton();
      return true;
    case kTransparent:
      if (code == ui::BN_CLICKED) OnTransparent();
      return true;
    case kTolerance:
      if (code == ui::EN_CHANGE) OnChangeTolerance();
      return true;
    default: return CSelectColorDialog::OnCommand(id, code);
  }
}

bool CSelectColorToolDialog::PreTranslateMessage(ui::Message& msg) {
  // ForwardKey sees each message first, and the base gets only what it did not take.
  if (toolwindow::ForwardKey(*this, msg, m_view.Get())) return true;
  return CSelectColorDialog::PreTranslateMessage(msg);
}

// ---- the frame's window ----

CSelectColorToolWindow::CSelectColorToolWindow(CMainFrame* frame) : m_dialog(frame) {
  // Through these hooks the dialog tells the frame that it was hidden and asks whether the frame
  // is minimised.
  const toolwindow::FrameHooks hooks = toolwindow::HooksOf(frame);
  m_dialog.m_onHide = hooks.hide;
  m_dialog.m_isFrameMinimised = hooks.minimised;
}

std::unique_ptr<CPaletteToolWindow> CSelectColorToolWindow::Make(CMainFrame& frame) {
  auto window = std::make_unique<CSelectColorToolWindow>(&frame);
  // On failure the unique_ptr frees the wrapper and the caller gets null.
  if (!toolwindow::CreateHidden(window->m_dialog, frame)) return nullptr;
  return window;
}

void CSelectColorToolWindow::SetPosition(POINT topLeft) { toolwindow::MoveKeepingSize(m_dialog, topLeft); }

// Does not pass through Hide, so when the frame itself hides the tool, m_onHide is not called and
// the sort order is not stored.
void CSelectColorToolWindow::ShowWindow(bool show) { m_dialog.ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE); }

bool CSelectColorToolWindow::SetView(CQUILLARNView* view, bool attach) {
  return m_dialog.SetView(view, attach ? TRUE : FALSE) != FALSE;
}

void CSelectColorToolWindow::SetColorCount(int count) { m_dialog.m_nColors = std::clamp(count, 0, CPaletteGrid::kCells); }

void CSelectColorToolWindow::SetPalette(const std::vector<RGBQUAD>& palette) {
  // Cleared first, so entries past the end of a short palette are black; a longer palette is cut
  // at the table's size.
  m_dialog.m_palette.fill(RGBQUAD{0, 0, 0, 0});
  const size_t n = std::min(palette.size(), m_dialog.m_palette.size());
  for (size_t i = 0; i < n; ++i) m_dialog.m_palette[i] = RGBQUAD{palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed, 0};
}

}  // namespace kelda
