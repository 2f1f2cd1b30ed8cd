// The drawing parameters of the edit tool pane: the view's setters, the pane's commands and
// edit changes, and the update handlers that show, hide, enable and fill the pane's controls by
// what the current operation can do. Some groups share one place in the pane: the frame width
// replaces the line width for an operation with a frame, the leader controls replace the
// gradient controls for a leader line.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace {

// Operation capabilities the pane follows.
constexpr int kCapWidth = 0x10;
constexpr int kCapCanBeTransparent = 0x20;
constexpr int kCapLeaderType = 0x40;
constexpr int kCapLeaderWidth = 0x80;
constexpr int kCapLeaderHeight = 0x100;
constexpr int kCapGradient = 0x400;
// Tested together with kCapWidth in ShowsFrameWidth; without the width bit an operation does not
// bring up the frame controls.
constexpr int kCapFrame = 0x800;

// These must equal the kinds in QUILLARNViewEditFactory.cpp, because CreateEdit writes those
// numbers into editKind and the setters here compare against them.
constexpr int kKindLine = 7, kKindTextOnLine = 11, kKindLeader = 12, kKindFill = 13;
// Values of fillMode_. The first goes with the tolerance edit; the other two go with the opacity
// edit and are the modes in which the gradient controls can be enabled.
constexpr int kModeTransparent = 1, kModeStandard = 2, kModeKeepDark = 3;

constexpr const char* kBlank = "   ";

// What typing gives: the leading number, 0 for text that is none (out of range: the nearest int).
int TypedNumber(const std::string& text) {
  errno = 0;
  // Parsing stops at the first character that is no digit, so "12px" gives 12 and "abc" gives 0.
  // The clamp matters where long is wider than int: 99999999999 becomes INT_MAX instead of being
  // cut to unrelated low bits.
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// An edit's text set only when it differs, the caret then at its end.
void ShowText(ui::Dialog* pane, uint32_t id, const std::string& text) {
  // Update handlers call this again and again, so rewriting equal text would keep moving the caret
  // while the user types. Different text is replaced: after typing 600 as a line width the setter
  // stores 512, and the next update shows 512.
  if (!pane || !pane->HasItem(id) || pane->GetItemText(id) == text) return;
  pane->SetItemText(id, text);
  pane->MoveItemCaretToEnd(id);
}

void ShowNumber(ui::Dialog* pane, uint32_t id, int value) {
  // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes hold every
  // value.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  ShowText(pane, id, text);
}

// A blank edit is a disabled one: disabled first, so that its change handler ignores the blank.
void ShowBlank(ui::Dialog* pane, uint32_t id) {
  // ReadPaneNumber refuses a disabled edit. If the edit were still enabled, the three spaces would
  // be read as 0 and the line width, for example, would be stored as 1.
  if (pane && pane->HasItem(id)) pane->EnableItem(id, false);
  ShowText(pane, id, kBlank);
}

}  // namespace

const ui::CommandMap& CQUILLARNView::EditParamCommands() const {
  using V = CQUILLARNView;
  // Built once, on the first call, and shared by all views: the entries hold member function
  // pointers and no particular view. A new pane control needs its update entry here as well as its
  // command or change entry.
  static const ui::CommandMap map(
      CZoomView::Commands(),
      {
          ui::On<V>(ID_EDIT_TRANSPARENT, &V::OnTransparentCheck),
          ui::On<V>(ID_EDIT_TRANSPARENT_2, &V::OnTranslucentCheck),
          ui::OnRange<V>(ID_EDIT_TRANSPARENT_3, ID_EDIT_TRANSPARENT_4, &V::OnTranslucentMode),
          ui::On<V>(ID_EDIT_GRADIENT, &V::OnGradientCheck),
          ui::On<V>(ID_EDIT_REVERSE_GRADIENT, &V::OnGradientReverseCheck),
          ui::OnNotify<V>(ID_EDIT_LEADER_TYPE, ui::CBN_SELCHANGE, &V::OnLeaderTypeChange),
          ui::OnNotify<V>(ID_EDIT_TOLERANCE, ui::EN_CHANGE, &V::OnToleranceChange),
          ui::OnNotify<V>(ID_EDIT_OPACITY, ui::EN_CHANGE, &V::OnTranslucencyChange),
          ui::OnNotify<V>(ID_EDIT_LINE_WIDTH, ui::EN_CHANGE, &V::OnLineWidthChange),
          ui::OnNotify<V>(ID_EDIT_FRAME_WIDTH, ui::EN_CHANGE, &V::OnFrameWidthChange),
          ui::OnNotify<V>(ID_EDIT_GRADIENT_WIDTH, ui::EN_CHANGE, &V::OnGradientWidthChange),
          ui::OnNotify<V>(ID_EDIT_FLAT_WIDTH, ui::EN_CHANGE, &V::OnConstWidthChange),
          ui::OnNotify<V>(ID_EDIT_LEADER_WIDTH, ui::EN_CHANGE, &V::OnLeaderWidthChange),
          ui::OnNotify<V>(ID_EDIT_LEADER_HEIGHT, ui::EN_CHANGE, &V::OnLeaderHeightChange),
          ui::OnUpdate<V>(ID_EDIT_TRANSPARENT, &V::OnUpdateTransparentCheck),
          ui::OnUpdate<V>(ID_EDIT_TRANSPARENT_2, &V::OnUpdateTranslucentCheck),
          ui::OnUpdate<V>(ID_EDIT_TRANSPARENT_3, &V::OnUpdateTranslucentStandard),
          ui::OnUpdate<V>(ID_EDIT_TRANSPARENT_4, &V::OnUpdateTranslucentKeepDark),
          ui::OnUpdate<V>(ID_EDIT_TOLERANCE_LABEL, &V::OnUpdateToleranceSpin),
          ui::OnUpdate<V>(ID_EDIT_TOLERANCE_SPIN, &V::OnUpdateToleranceSpin),
          ui::OnUpdate<V>(ID_EDIT_TOLERANCE, &V::OnUpdateTolerance),
          ui::OnUpdate<V>(ID_EDIT_OPACITY_LABEL, &V::OnUpdateTranslucencySpin),
          ui::OnUpdate<V>(ID_EDIT_OPACITY_SPIN, &V::OnUpdateTranslucencySpin),
          ui::OnUpdate<V>(ID_EDIT_OPACITY, &V::OnUpdateTranslucency),
          ui::OnUpdate<V>(ID_EDIT_LINE_WIDTH, &V::OnUpdateLineWidth),
          ui::OnUpdate<V>(ID_EDIT_LINE_WIDTH_LABEL, &V::OnUpdateLineWidthLabel),
          ui::OnUpdate<V>(ID_EDIT_LINE_WIDTH_SPIN, &V::OnUpdateLineWidthSpin),
          ui::OnUpdate<V>(ID_EDIT_FRAME_WIDTH, &V::OnUpdateFrameWidth),
          ui::OnUpdate<V>(ID_EDIT_FRAME_WIDTH_LABEL, &V::OnUpdateFrameWidthLabel),
          ui::OnUpdate<V>(ID_EDIT_FRAME_WIDTH_SPIN, &V::OnUpdateFrameWidthSpin),
          ui::OnUpdate<V>(ID_EDIT_GRADIENT, &V::OnUpdateGradientCheck),
          ui::OnUpdate<V>(ID_EDIT_REVERSE_GRADIENT, &V::OnUpdateGradientReverse),
          ui::OnUpdate<V>(ID_EDIT_GRADIENT_WIDTH, &V::OnUpdateGradientWidth),
          ui::OnUpdate<V>(ID_EDIT_FLAT_WIDTH, &V::OnUpdateConstWidth),
          ui::OnUpdate<V>(ID_EDIT_GRADIENT_LABEL, &V::OnUpdateGradientWidthLabel),
          ui::OnUpdate<V>(ID_EDIT_GRADIENT_SPIN, &V::OnUpdateGradientWidthSpin),
          ui::OnUpdate<V>(ID_EDIT_FLAT_WIDTH_LABEL, &V::OnUpdateConstWidthLabel),
          ui::OnUpdate<V>(ID_EDIT_FLAT_WIDTH_SPIN, &V::OnUpdateConstWidthSpin),
          ui::OnUpdate<V>(ID_EDIT_LEADER_TYPE_LABEL, &V::OnUpdateLeaderTypeLabel),
          ui::OnUpdate<V>(ID_EDIT_LEADER_TYPE, &V::OnUpdateLeaderType),
          ui::OnUpdate<V>(ID_EDIT_LEADER_WIDTH_LABEL, &V::OnUpdateLeaderWidthLabel),
          ui::OnUpdate<V>(ID_EDIT_LEADER_WIDTH_SPIN, &V::OnUpdateLeaderWidthSpin),
          ui::OnUpdate<V>(ID_EDIT_LEADER_WIDTH, &V::OnUpdateLeaderWidth),
          ui::OnUpdate<V>(ID_EDIT_LEADER_HEIGHT_LABEL, &V::OnUpdateLeaderHeightLabel),
          ui::OnUpdate<V>(ID_EDIT_LEADER_HEIGHT_SPIN, &V::OnUpdateLeaderHeightSpin),
          ui::OnUpdate<V>(ID_EDIT_LEADER_HEIGHT, &V::OnUpdateLeaderHeight),
      });
  return map;
}

// ---- setters --------------------------------------------------------------------------------------

void CQUILLARNView::InvalidateEditBounds() {
  // The bounds are converted through the window, so there is nothing to do before it is created.
  if (!currentEdit_ || !IsCreated()) return;
  RECT bounds{0, 0, 0, 0};
  currentEdit_->GetBoundingRect(&bounds);
  POINT a{bounds.left, bounds.top}, b{bounds.right, bounds.bottom};
  ImageToClientRect(&a, &b);
  // The converted corners may come out in either order, so min and max sort them before 10 client
  // pixels are added on each side. Corners (40,30) and (20,50) give the area from (10,20) to
  // (50,60).
  const RECT area{std::min(a.x, b.x) - 10, std::min(a.y, b.y) - 10, std::max(a.x, b.x) + 10,
                  std::max(a.y, b.y) + 10};
  InvalidateRect(&area, true);
}

void CQUILLARNView::SetLineWidth(int width) {
  width = std::clamp(width, 1, 512);
  // An unchanged width ends here, so a number typed again causes neither a call to the operation
  // nor a repaint.
  if (width == editLineWidth_) return;
  editLineWidth_ = width;
  // The width has been stored by now, so it is kept in the view even when no operation is there to
  // take it.
  if (!currentEdit_) return;
  currentEdit_->SetLineWidth(width);
  const int kind = currentEdit_->editKind;
  // The whole view is repainted, and just for these four kinds with a complete shape; for other
  // kinds the new width is passed on without a repaint from here.
  if ((kind == kKindLine || kind == kKindTextOnLine || kind == kKindLeader || kind == kKindFill) &&
      IsEditShapeComplete() && IsCreated())
    Invalidate(true);
}

void CQUILLARNView::SetFrameWidth(int width) {
  // Zero is allowed here, unlike in SetLineWidth, where the smallest width is 1.
  width = std::clamp(width, 0, 512);
  if (width == frameWidth_) return;
  frameWidth_ = width;
  if (!currentEdit_) return;
  // The fill takes the pen width as the width of its frame.
  currentEdit_->SetLineWidth(width);
  if (currentEdit_->editKind == kKindFill && IsEditShapeComplete() && IsCreated()) Invalidate(true);
}

void CQUILLARNView::SetGradient(BOOL on, int width, BOOL reversed) {
  on = on ? TRUE : FALSE;
  reversed = reversed ? TRUE : FALSE;
  width = std::clamp(width, 0, 255);
  // The values are brought to TRUE or FALSE and into range above, so that this comparison with the
  // stored ones is exact.
  if (on == gradientOn_ && width == gradientWidth_ && reversed == gradientReversed_) return;
  gradientOn_ = on;
  // Switching off leaves the stored widths and direction alone. OnGradientCheck passes those
  // stored values back, so switching on again brings the earlier gradient back.
  if (on) {
    gradientWidth_ = width;
    // The flat width may not exceed the gradient width: with a flat width of 60, a new gradient
    // width of 40 lowers it to 40. The spin control's range below gets the same upper limit.
    if (flatWidth_ > width) flatWidth_ = width;
    if (!mainFrame_) mainFrame_ = GetViewHost();
    if (ui::Dialog* pane = mainFrame_ ? mainFrame_->GetPaneDialog(ID_EDIT_FLAT_WIDTH_SPIN) : nullptr)
      pane->SetItemRange(ID_EDIT_FLAT_WIDTH_SPIN, 0, width);
    gradientReversed_ = reversed;
  }
  // A TRUE flag also means that currentEdit_ is set, so the next line needs no null test of its
  // own.
  if (!HasEditFlag(kCapGradient)) return;
  currentEdit_->SetGradient(GetGradientOn(), gradientWidth_, flatWidth_, gradientReversed_);
  if (IsEditShapeComplete()) InvalidateEditBounds();
}

void CQUILLARNView::SetGradientConstWidth(int width) {
  // The upper limit is the current gradient width, so when both change, SetGradient has to come
  // first or the new flat width is cut to the old limit.
  width = std::clamp(width, 0, gradientWidth_);
  if (width == flatWidth_) return;
  // Where a gradient cannot apply, the typed value is dropped and flatWidth_ keeps its last value.
  if (!CanUseGradient() || !transparentOn_ || fillMode_ == kModeTransparent) return;
  flatWidth_ = width;
  if (!currentEdit_) return;
  currentEdit_->SetGradient(GetGradientOn(), gradientWidth_, flatWidth_, gradientReversed_);
  if (IsEditShapeComplete()) InvalidateEditBounds();
}

// A size of 0 or less leaves that frame option alone; the change handlers pass -1 for the
// dimension that was not typed. Both arguments still go on to the operation.
void CQUILLARNView::SetLeaderSize(int width, int height) {
  if (!currentEdit_) return;
  // The pane shows the frame's sizes: they follow what was typed.
  if (width > 0 && HasEditFlag(kCapLeaderWidth)) GetFrameOptions().leaderWidth = width;
  if (height > 0 && HasEditFlag(kCapLeaderHeight)) GetFrameOptions().leaderHeight = height;
  currentEdit_->SetLeaderHeadSize(width, height);
  if (currentEdit_->editKind == kKindLeader && IsEditShapeComplete() && IsCreated()) Invalidate(true);
}

void CQUILLARNView::ChangeLeaderType(int type) {
  if (!currentEdit_ || editKind_ != kKindLeader) return;
  // CreateEdit takes no type, so the choice has to be in the frame options before the new
  // operation is made.
  GetFrameOptions().leaderType = type;
  // The replacement is made while the old operation is still in place, so a failure leaves
  // currentEdit_ as it was and just disarms the tool.
  std::unique_ptr<CVEdit> next(CreateEdit(kKindLeader));
  if (!next) {
    editKind_ = 0;
    return;
  }
  CVEdit* old = currentEdit_.release();
  // Points and mirror state are carried over when the old line has been started; otherwise the new
  // operation begins without points.
  if (old->IsStarted()) {
    POINT points[3]{};
    old->GetLeaderPoints(points, 3);
    next->SetLeaderPoints(points, 3);
    next->mirrorState = old->mirrorState;
  }
  // An operation re-opened from the page's list belongs to the list: it leaves it there.
  CQUILLARNDoc* doc = GetDocument();
  // release() above ended the unique_ptr's ownership, so old must be dealt with here exactly once:
  // it is deleted unless it was committed and RemoveEdit on the document succeeded.
  if (!(old->committed && doc && doc->HasCurrentDib() && doc->RemoveEdit(old))) delete old;
  // A pending operation still refers to the state before the change of type, so it is dropped with
  // the old one.
  pendingEdit_.reset();
  currentEdit_ = std::move(next);
  editKind_ = kKindLeader;
  if (IsEditShapeComplete() && IsCreated()) Invalidate(true);
}

// ---- commands -------------------------------------------------------------------------------------

namespace {

// The check state of a pane button (unchecked without the pane).
bool PaneChecked(IViewHost* host, uint32_t id) {
  ui::Dialog* pane = host ? host->GetPaneDialog(id) : nullptr;
  return pane && pane->IsItemChecked(id) != 0;
}

// The palette tool, when shown, shows the new transparency state.
void RefreshPaletteTransparency(IViewHost* host, CQUILLARNView* view) {
  if (host && host->IsPaletteToolShown()) host->RefreshPaletteTool(view);
}

}  // namespace

void CQUILLARNView::OnTransparentCheck() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  // The button has already changed when the command arrives, so its new state is read from the
  // pane and not worked out from the view's flags.
  const bool checked = PaneChecked(mainFrame_, ID_EDIT_TRANSPARENT);
  int mode = fillMode_;
  if (checked && mode != kModeTransparent) mode = kModeTransparent;
  // Unchecking passes the mode on unchanged; just checking forces the transparent mode.
  SetTransparentMode(checked ? TRUE : FALSE, mode);
  RefreshPaletteTransparency(mainFrame_, this);
}

void CQUILLARNView::OnTranslucentCheck() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  const bool checked = PaneChecked(mainFrame_, ID_EDIT_TRANSPARENT_2);
  int mode = fillMode_;
  // Unchecking keeps the mode, so that checking again keeps standard or keep-dark.
  if (checked && mode == kModeTransparent) mode = kModeStandard;
  SetTransparentMode(checked ? TRUE : FALSE, mode);
  RefreshPaletteTransparency(mainFrame_, this);
}

// Picks the mode from the button id but takes on or off from the translucent check box, so
// choosing a mode does not itself switch translucency on.
void CQUILLARNView::OnTranslucentMode(uint32_t id) {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  const int mode = id == ID_EDIT_TRANSPARENT_3 ? kModeStandard : kModeKeepDark;
  SetTransparentMode(PaneChecked(mainFrame_, ID_EDIT_TRANSPARENT_2) ? TRUE : FALSE, mode);
  RefreshPaletteTransparency(mainFrame_, this);
}

void CQUILLARNView::OnGradientCheck() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  SetGradient(PaneChecked(mainFrame_, ID_EDIT_GRADIENT) ? TRUE : FALSE, gradientWidth_, gradientReversed_);
}

void CQUILLARNView::OnGradientReverseCheck() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  // The stored on flag is passed back unchanged, so that this button changes nothing but the
  // direction.
  SetGradient(gradientOn_, gradientWidth_, PaneChecked(mainFrame_, ID_EDIT_REVERSE_GRADIENT) ? TRUE : FALSE);
}

void CQUILLARNView::OnLeaderTypeChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  ui::Dialog* pane = mainFrame_ ? mainFrame_->GetPaneDialog(ID_EDIT_LEADER_TYPE) : nullptr;
  if (!pane) return;
  // The row is the type: the table's rows are in type order.
  const int type = pane->GetItemSel(ID_EDIT_LEADER_TYPE);
  // A negative row means that nothing is selected, and choosing the present type again must not
  // rebuild the operation.
  if (type >= 0 && type != GetFrameOptions().leaderType) {
    GetFrameOptions().leaderType = type;
    ChangeLeaderType(type);
  }
  // The focus goes back to the view even if the type stayed the same, so the keyboard no longer
  // acts on the list.
  if (IsCreated()) SetFocus();
}

namespace {

// The typed number of an enabled edit of the pane; nothing while it is disabled or missing.
bool ReadPaneNumber(IViewHost* host, uint32_t id, int* value) {
  ui::Dialog* pane = host ? host->GetPaneDialog(id) : nullptr;
  // The change notification also comes when an update handler sets the text, so the enabled state
  // is what separates a usable number from a blank.
  if (!pane || !pane->HasItem(id) || !pane->IsItemEnabled(id)) return false;
  *value = TypedNumber(pane->GetItemText(id));
  return true;
}

}  // namespace

void CQUILLARNView::OnToleranceChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  if (!ReadPaneNumber(mainFrame_, ID_EDIT_TOLERANCE, &v)) return;
  // Tolerance runs from 0 to 255, while OnTranslucencyChange limits its percentage to 100 before
  // calling the same setter. A typed 300 becomes 255 here and 100 there.
  SetTransparencyValue(std::clamp(v, 0, 255));
  RefreshPaletteTransparency(mainFrame_, this);
}

void CQUILLARNView::OnTranslucencyChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  if (!ReadPaneNumber(mainFrame_, ID_EDIT_OPACITY, &v)) return;
  SetTransparencyValue(std::clamp(v, 0, 100));
  RefreshPaletteTransparency(mainFrame_, this);
}

void CQUILLARNView::OnLineWidthChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  // An emptied edit reads as 0 and becomes 1, so the width never drops to nothing while the user
  // is retyping it.
  if (ReadPaneNumber(mainFrame_, ID_EDIT_LINE_WIDTH, &v)) SetLineWidth(std::clamp(v, 1, 512));
}

void CQUILLARNView::OnFrameWidthChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  if (ReadPaneNumber(mainFrame_, ID_EDIT_FRAME_WIDTH, &v)) SetFrameWidth(std::clamp(v, 0, 512));
}

void CQUILLARNView::OnGradientWidthChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  if (ReadPaneNumber(mainFrame_, ID_EDIT_GRADIENT_WIDTH, &v)) SetGradient(gradientOn_, std::clamp(v, 0, 255), gradientReversed_);
}

void CQUILLARNView::OnConstWidthChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  // The limit is the gradient width at this moment: with a width of 40, typing 75 gives 40.
  if (ReadPaneNumber(mainFrame_, ID_EDIT_FLAT_WIDTH, &v)) SetGradientConstWidth(std::min(std::max(v, 0), gradientWidth_));
}

void CQUILLARNView::OnLeaderWidthChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  // The height of -1 keeps the stored leader height; the limits of 1 to 50 keep the width
  // positive, as SetLeaderSize needs to store it.
  if (ReadPaneNumber(mainFrame_, ID_EDIT_LEADER_WIDTH, &v)) SetLeaderSize(std::clamp(v, 1, 50), -1);
}

void CQUILLARNView::OnLeaderHeightChange() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  int v = 0;
  if (ReadPaneNumber(mainFrame_, ID_EDIT_LEADER_HEIGHT, &v)) SetLeaderSize(-1, std::clamp(v, 1, 50));
}

// ---- update handlers ------------------------------------------------------------------------------

bool CQUILLARNView::IsParamFrameIconic() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  // Without a host the frame counts as not minimised, so a missing host alone does not block the
  // controls.
  return mainFrame_ && mainFrame_->IsMainWindowIconic();
}

bool CQUILLARNView::IsParamBlocked() { return IsParamFrameIconic() || IsEditColorBlocked(); }

void CQUILLARNView::OnUpdateTransparentCheck(ui::CommandState& state) {
  const bool enabled = !IsParamBlocked() && CanUseTransparent();
  state.Enable(enabled);
  // The transparent and translucent checks test opposite conditions on fillMode_, so at most one
  // of them is shown checked.
  state.SetCheck(enabled && GetTransparentOn() && fillMode_ == kModeTransparent ? 1 : 0);
}

void CQUILLARNView::OnUpdateTranslucentCheck(ui::CommandState& state) {
  const bool enabled = !IsParamBlocked() && CanUseTranslucent();
  state.Enable(enabled);
  state.SetCheck(enabled && transparentOn_ && fillMode_ != kModeTransparent ? 1 : 0);
}

void CQUILLARNView::OnUpdateTranslucentStandard(ui::CommandState& state) {
  // When disabled, the button keeps its last check mark, since SetCheck is not reached.
  if (IsParamBlocked() || !CanUseTranslucent() || !transparentOn_ || fillMode_ == kModeTransparent) {
    state.Enable(false);
    return;
  }
  state.Enable(true);
  state.SetCheck(fillMode_ == kModeStandard ? 1 : 0);
}

void CQUILLARNView::OnUpdateTranslucentKeepDark(ui::CommandState& state) {
  if (IsParamBlocked() || !CanUseTranslucent() || !transparentOn_ || fillMode_ == kModeTransparent) {
    state.Enable(false);
    return;
  }
  state.Enable(true);
  state.SetCheck(fillMode_ == kModeKeepDark ? 1 : 0);
}

void CQUILLARNView::OnUpdateToleranceSpin(ui::CommandState& state) {
  // The label and the spin control share this handler. In a translucent mode they are disabled,
  // because the value in use is then the opacity and not the tolerance.
  if (IsParamBlocked() || !CanUseTransparent() || (GetTransparentOn() && fillMode_ != kModeTransparent)) {
    state.Enable(false);
    return;
  }
  state.Enable(GetTransparentOn() != FALSE);
}

void CQUILLARNView::OnUpdateTolerance(ui::CommandState& state) {
  ui::Dialog* pane = state.Pane();
  if (IsParamBlocked() || !CanUseTransparent() || !GetTransparentOn()) {
    state.Enable(false);
    ShowBlank(pane, state.id);
    return;
  }
  // In a translucent mode the edit is disabled but keeps its number, while the case above blanks
  // it.
  if (fillMode_ != kModeTransparent) {
    state.Enable(false);
    return;
  }
  state.Enable(true);
  ShowNumber(pane, state.id, tolerance_);
}

bool CQUILLARNView::IsTranslucencyOff() {
  return IsParamBlocked() || !CanUseTranslucent() || !GetTransparentOn() || fillMode_ == kModeTransparent;
}

void CQUILLARNView::OnUpdateTranslucencySpin(ui::CommandState& state) { state.Enable(!IsTranslucencyOff()); }

void CQUILLARNView::OnUpdateTranslucency(ui::CommandState& state) {
  // The number stays visible in the disabled edit, since ShowBlank is not called here.
  if (IsTranslucencyOff()) {
    state.Enable(false);
    return;
  }
  state.Enable(true);
  ShowNumber(state.Pane(), state.id, translucency_);
}

// The frame width takes the line width's place.
bool CQUILLARNView::ShowsFrameWidth() { return !IsParamBlocked() && HasEditFlag(kCapWidth) && HasEditFlag(kCapFrame); }

void CQUILLARNView::OnUpdateLineWidth(ui::CommandState& state) {
  // The line and frame controls test the same condition, so one group is hidden exactly when the
  // other is shown. When the pane is blocked the condition is false, and the line width stays in
  // place, disabled and blank.
  if (ShowsFrameWidth()) {
    state.Enable(false);
    state.Show(false);
    return;
  }
  state.Show(true);
  if (!IsParamBlocked() && HasEditFlag(kCapWidth)) {
    state.Enable(true);
    ShowNumber(state.Pane(), state.id, editLineWidth_);
  } else {
    state.Enable(false);
    ShowBlank(state.Pane(), state.id);
  }
}

void CQUILLARNView::OnUpdateLineWidthLabel(ui::CommandState& state) {
  if (ShowsFrameWidth()) {
    state.Show(false);
    return;
  }
  state.Show(true);
  state.Enable(!IsParamBlocked() && HasEditFlag(kCapWidth));
}

void CQUILLARNView::OnUpdateLineWidthSpin(ui::CommandState& state) {
  if (ShowsFrameWidth()) {
    state.Enable(false);
    state.Show(false);
    return;
  }
  state.Show(true);
  state.Enable(!IsParamBlocked() && HasEditFlag(kCapWidth));
}

void CQUILLARNView::OnUpdateFrameWidth(ui::CommandState& state) {
  const bool shown = ShowsFrameWidth();
  state.Enable(shown);
  state.Show(shown);
  // The number is written just while the edit is shown; a hidden one keeps its old text, and being
  // disabled it is not read.
  if (shown) ShowNumber(state.Pane(), state.id, frameWidth_);
}

void CQUILLARNView::OnUpdateFrameWidthLabel(ui::CommandState& state) {
  const bool shown = ShowsFrameWidth();
  state.Enable(shown);
  state.Show(shown);
}

void CQUILLARNView::OnUpdateFrameWidthSpin(ui::CommandState& state) { OnUpdateFrameWidthLabel(state); }

// The gradient group: -1 hidden (a leader line has the place), 0 disabled and shown with the
// checks left (no operation, or minimised), else 1 when enabled and 2 when disabled.
int CQUILLARNView::GradientGroupState(bool needsOn) {
  // Tested first, so the group stays hidden for a leader line even while the frame is minimised.
  if (HasEditFlag(kCapLeaderType)) return -1;
  if (!currentEdit_ || IsParamFrameIconic()) return 0;
  // A minimised frame has already returned 0, so IsParamBlocked can be true here just through
  // IsEditColorBlocked.
  const bool e = !IsParamBlocked() && HasEditFlag(kCapGradient) && transparentOn_ && fillMode_ != kModeTransparent;
  return e && (!needsOn || GetGradientOn()) ? 1 : 2;
}

// A check of -1 and a number of INT_MIN mean that the control has none. With a usable gradient
// switched off, the gradient check gets state 1 and is enabled and unchecked, while the width edit
// gets state 2 and is disabled and blank.
void CQUILLARNView::UpdateGradientControl(ui::CommandState& state, bool needsOn, int check, int number) {
  const int s = GradientGroupState(needsOn);
  state.Show(s >= 0);
  state.Enable(s == 1);
  // State 0 leaves the check mark as it is; state 2 clears it.
  if (check >= 0 && s >= 1) state.SetCheck(s == 1 ? check : 0);
  if (number == INT_MIN) return;
  if (s == 1) ShowNumber(state.Pane(), state.id, number);
  else if (s >= 0) ShowBlank(state.Pane(), state.id);
}

void CQUILLARNView::OnUpdateGradientCheck(ui::CommandState& state) {
  // needsOn is false for this control alone: if it waited for the gradient to be on, a gradient
  // switched off could not be switched on again.
  UpdateGradientControl(state, false, GetGradientOn() ? 1 : 0, INT_MIN);
}

void CQUILLARNView::OnUpdateGradientReverse(ui::CommandState& state) {
  UpdateGradientControl(state, true, gradientReversed_ ? 1 : 0, INT_MIN);
}

void CQUILLARNView::OnUpdateGradientWidth(ui::CommandState& state) { UpdateGradientControl(state, true, -1, gradientWidth_); }
void CQUILLARNView::OnUpdateConstWidth(ui::CommandState& state) { UpdateGradientControl(state, true, -1, flatWidth_); }
void CQUILLARNView::OnUpdateGradientWidthLabel(ui::CommandState& state) { UpdateGradientControl(state, true, -1, INT_MIN); }
void CQUILLARNView::OnUpdateGradientWidthSpin(ui::CommandState& state) { UpdateGradientControl(state, true, -1, INT_MIN); }
void CQUILLARNView::OnUpdateConstWidthLabel(ui::CommandState& state) { UpdateGradientControl(state, true, -1, INT_MIN); }
void CQUILLARNView::OnUpdateConstWidthSpin(ui::CommandState& state) { UpdateGradientControl(state, true, -1, INT_MIN); }

// A leader control: shown while the operation has its flag (not minimised), enabled unless
// blocked; otherwise disabled and hidden, an edit blank.
void CQUILLARNView::UpdateLeaderControl(ui::CommandState& state, int flag, int number) {
  const bool shown = !IsParamFrameIconic() && HasEditFlag(flag);
  state.Show(shown);
  state.Enable(shown && !IsEditColorBlocked());
  // Labels, spin controls and the type list pass INT_MIN and stop here, so that no number is
  // written into them.
  if (number == INT_MIN) return;
  if (shown) ShowNumber(state.Pane(), state.id, number);
  else ShowBlank(state.Pane(), state.id);
}

void CQUILLARNView::OnUpdateLeaderTypeLabel(ui::CommandState& state) { UpdateLeaderControl(state, kCapLeaderType, INT_MIN); }
void CQUILLARNView::OnUpdateLeaderType(ui::CommandState& state) { UpdateLeaderControl(state, kCapLeaderType, INT_MIN); }
void CQUILLARNView::OnUpdateLeaderWidthLabel(ui::CommandState& state) { UpdateLeaderControl(state, kCapLeaderWidth, INT_MIN); }
void CQUILLARNView::OnUpdateLeaderWidthSpin(ui::CommandState& state) { UpdateLeaderControl(state, kCapLeaderWidth, INT_MIN); }
void CQUILLARNView::OnUpdateLeaderWidth(ui::CommandState& state) {
  // The number comes from the frame options and not from the operation, which is why SetLeaderSize
  // stores typed sizes there; otherwise the next update would put the old number back.
  UpdateLeaderControl(state, kCapLeaderWidth, GetFrameOptions().leaderWidth);
}
void CQUILLARNView::OnUpdateLeaderHeightLabel(ui::CommandState& state) { UpdateLeaderControl(state, kCapLeaderHeight, INT_MIN); }
void CQUILLARNView::OnUpdateLeaderHeightSpin(ui::CommandState& state) { UpdateLeaderControl(state, kCapLeaderHeight, INT_MIN); }
void CQUILLARNView::OnUpdateLeaderHeight(ui::CommandState& state) {
  // Width and height have separate flags, so an operation with just one of them shows one edit and
  // leaves the other hidden and blank.
  UpdateLeaderControl(state, kCapLeaderHeight, GetFrameOptions().leaderHeight);
}

}  // namespace kelda
