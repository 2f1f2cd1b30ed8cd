#include "platform/core/ProgressBar.h"

#include <cstdint>

namespace {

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
  m_control.reset();
}

void CProgressBar::SetStatusBarHost(IStatusBarHost* host) { g_host = host; }

IStatusBarHost* CProgressBar::GetStatusBar() const { return g_host; }

bool CProgressBar::Create(const std::string& label, int percent, int upper, bool smooth) {
  m_created = false;
  m_lastPlacement = RECT{0, 0, 0, 0};
  IStatusBarHost* bar = GetStatusBar();
  if (!bar) return false;
  m_control = bar->CreateProgressControl(kControlId, smooth, [this] { RecalcLayout(); });
  m_created = m_control != nullptr;
  if (!m_created) return false;
  m_control->SetVisible(true);
  SetRange(0, upper, 1);
  m_control->SetStep(1);
  m_label = label;
  m_percent = percent;
  RecalcLayout();
  return true;
}

void CProgressBar::SetRange(int lower, int upper, int step) {
  if (!m_created) return;
  m_control->SetRange32(lower, upper);
  m_control->SetStep(step);
}

void CProgressBar::Show() {
  if (m_control) m_control->SetVisible(true);
}

int CProgressBar::OffsetPos(int delta) {
  Show();
  return m_created ? m_control->DeltaPos(delta) : 0;
}

int CProgressBar::SetStep(int step) {
  Show();
  return m_created ? m_control->SetStep(step) : 0;
}

int CProgressBar::StepIt() {
  Show();
  return m_created ? m_control->StepIt() : 0;
}

void CProgressBar::SetText(const std::string& label) {
  m_label = label;
  RecalcLayout();
}

void CProgressBar::SetText(const char* label) { SetText(std::string(label ? label : "")); }

void CProgressBar::Clear() {
  RecalcLayout();
  if (m_control) m_control->SetVisible(false);
  IStatusBarHost* bar = GetStatusBar();
  if (bar) bar->SetText(bar->LoadString(kIdlePromptId));
}

void CProgressBar::RecalcLayout() {
  IStatusBarHost* bar = GetStatusBar();
  if (!bar) return;
  if (m_control && m_control->IsVisible()) {
    bar->SetText(m_label);
    bar->UpdateNow();
  }
  const int labelWidth = bar->TextWidth(m_label);
  const int blankWidth = bar->TextWidth(" ");
  const RECT pane = bar->PaneRect(0);
  RECT place;
  place.left = labelWidth + 4 * blankWidth;
  const int64_t span = static_cast<int64_t>(pane.right - place.left) * m_percent / 100;
  place.right = static_cast<LONG>(place.left + span);
  if (place.right < place.left) place.right = place.left;
  const int inset = (pane.bottom - pane.top) / 10;
  place.top = pane.top + inset;
  place.bottom = pane.bottom - inset;
  if (m_control && !SameRect(place, m_lastPlacement)) m_control->MoveTo(place);
  m_lastPlacement = place;
}
