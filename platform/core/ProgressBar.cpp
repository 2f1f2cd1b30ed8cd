/*
 * Shows an operation's progress in a control that a shared status-bar host creates. Stepping calls
 * change pos_ at once, and Publish later sends the control the gap between pos_ and shown_.
 * RecalcLayout fits the control beside the label on creation, on a new label, and whenever the
 * control erases its background. Create must succeed before positions count.
 */
#include "platform/core/ProgressBar.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace plat {

namespace {

// Not owned. Bars look it up on each use, so a change also affects bars already made.
IStatusBarHost* g_host = nullptr;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

CProgressBar::CProgressBar(const std::string& label, int percent, int upper, bool smooth) {
  Create(label, percent, upper, smooth);
}

CProgressBar::~CProgressBar() {
  Clear();
  // The control's callback captures `this`, so the control goes while the bar's members are still
  // alive.
  control_.reset();
}

void CProgressBar::SetStatusBarHost(IStatusBarHost* host) { g_host = host; }

IStatusBarHost* CProgressBar::GetStatusBar() const { return g_host; }

bool CProgressBar::Create(const std::string& label, int percent, int upper, bool smooth) {
  created_ = false;
  // Forgets the earlier placement, so that a new control is moved even if the layout is the same.
  lastPlacement_ = RECT{0, 0, 0, 0};
  IStatusBarHost* bar = GetStatusBar();
  if (!bar) return false;
  control_ = bar->CreateProgressControl(kControlId, smooth, [this] { RecalcLayout(); });
  created_ = control_ != nullptr;
  if (!created_) return false;
  pos_ = shown_ = 0;
  pace_.Restart();
  control_->SetVisible(true);
  SetRange(0, upper, 1);
  control_->SetStep(1);
  step_ = 1;
  label_ = label;
  percent_ = percent;
  // Comes last because it reads label_ and percent_, and writes the label only once the control is
  // visible.
  RecalcLayout();
  return true;
}

void CProgressBar::SetRange(int lower, int upper, int step) {
  if (!created_) return;
  control_->SetRange32(lower, upper);
  control_->SetStep(step);
  lower_ = lower;
  upper_ = upper;
  step_ = step;
  // The control clamps its own position to the new range.
  pos_ = std::clamp(pos_, lower_, std::max(lower_, upper_));
  shown_ = control_->GetPos();
}

int CProgressBar::MoveTo(int64_t position) {
  const int previous = pos_;
  // The 64-bit sum cannot overflow before the clamp: in a range of 0 to 100, position 95 plus 10
  // gives 100.
  pos_ = static_cast<int>(std::clamp<int64_t>(position, lower_, std::max(lower_, upper_)));
  Publish();
  return previous;
}

void CProgressBar::Publish() {
  if (pos_ == shown_) return;
  // shown_ stays behind here, so skipped steps add up and the next DeltaPos carries them all.
  if (!pace_.Due() && pos_ < upper_) return;
  control_->DeltaPos(pos_ - shown_);
  shown_ = pos_;
}

void CProgressBar::Show() {
  if (control_) control_->SetVisible(true);
}

int CProgressBar::OffsetPos(int delta) {
  Show();
  return created_ ? MoveTo(int64_t{pos_} + delta) : 0;
}

int CProgressBar::GetPos() const { return created_ && control_ ? pos_ : 0; }

int CProgressBar::SetStep(int step) {
  Show();
  if (!created_) return 0;
  control_->SetStep(step);
  return std::exchange(step_, step);
}

int CProgressBar::StepIt() {
  Show();
  return created_ ? MoveTo(int64_t{pos_} + step_) : 0;
}

void CProgressBar::SetText(const std::string& label) {
  label_ = label;
  RecalcLayout();
}

void CProgressBar::SetText(const char* label) { SetText(std::string(label ? label : "")); }

void CProgressBar::Clear() {
  RecalcLayout();
  // Hidden before the idle text is set, so a later RecalcLayout does not write the label over it.
  if (control_) control_->SetVisible(false);
  IStatusBarHost* bar = GetStatusBar();
  if (bar) bar->SetText(bar->LoadString(kIdlePromptId));
}

void CProgressBar::RecalcLayout() {
  IStatusBarHost* bar = GetStatusBar();
  if (!bar) return;
  if (control_ && control_->IsVisible()) {
    bar->SetText(label_);
    bar->UpdateNow();
  }
  const int labelWidth = bar->TextWidth(label_);
  const int blankWidth = bar->TextWidth(" ");
  const RECT pane = bar->PaneRect(0);
  RECT place;
  place.left = labelWidth + 4 * blankWidth;
  // With a pane ending at 500, left at 100 and 50 percent, the bar is 200 wide and ends at 300.
  const int64_t span = static_cast<int64_t>(pane.right - place.left) * percent_ / 100;
  place.right = static_cast<LONG>(place.left + span);
  // A label wider than the pane makes the span negative; the bar then gets zero width.
  if (place.right < place.left) place.right = place.left;
  const int inset = (pane.bottom - pane.top) / 10;
  place.top = pane.top + inset;
  place.bottom = pane.bottom - inset;
  if (control_ && !SameRect(place, lastPlacement_)) control_->MoveTo(place);
  lastPlacement_ = place;
}

}  // namespace plat
