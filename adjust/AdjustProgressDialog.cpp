/*
 * Keeps the bar's range, step and position in members and copies them to the controls while the
 * window exists, so they may be set before Create. A move first lets waiting messages run, then
 * clamps the position to the range and refreshes the percentage. The lag flag is shared by all
 * instances.
 */
#include "adjust/AdjustProgressDialog.h"

#include <algorithm>

#include "adjust/AdjustTexts.h"
#include "maintenance/ProgressPercent.h"
#include "platform/ui/Pump.h"

namespace adjust {
namespace {
bool g_vista = false;
constexpr uint64_t kVistaPauseMs = 500;
}  // namespace

void CAdjustProgressDialog::SetVista(bool vista) { g_vista = vista; }

const ui::DialogTemplate& CAdjustProgressDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "",
      200,
      56,
      {
          {kBar, ui::ControlKind::Progress, "", {10, 8, 180, 12}},
          {kPercent, ui::ControlKind::Static, " 0 %", {10, 24, 180, 9}},
          {kCaution, ui::ControlKind::Static, "スキャナの電源は切らないでください。", {10, 38, 180, 9}},
      },
  };
  return tpl;
}

CAdjustProgressDialog::CAdjustProgressDialog(UINT nIDTitle)
    : COwnerDisablingDialog(Template()), m_nIDTitle(nIDTitle) {}

bool CAdjustProgressDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The control takes 16-bit limits, so both bounds must fit in -32768 to 32767.
  SetItemRange(kBar, static_cast<int16_t>(m_nLower), static_cast<int16_t>(m_nUpper));
  SetItemPos(kBar, m_nPos);
  if (m_nIDTitle != 0) SetWindowText(AdjustProgramText(m_nIDTitle));
  return true;
}

void CAdjustProgressDialog::SetRange(int nLower, int nUpper) {
  m_nLower = nLower;
  m_nUpper = nUpper;
  // std::clamp needs ordered bounds; the max keeps them so when the range is reversed. A range of
  // 5 to 3 puts the position at 5.
  m_nPos = std::clamp(m_nPos, nLower, std::max(nLower, nUpper));
  if (IsCreated()) SetItemRange(kBar, static_cast<int16_t>(nLower), static_cast<int16_t>(nUpper));
}

void CAdjustProgressDialog::SetStep(int nStep) { m_nStep = nStep; }

int CAdjustProgressDialog::OffsetPos(int nDelta) {
  PumpMessages();
  const int previous = m_nPos;
  m_nPos = std::clamp(previous + nDelta, m_nLower, std::max(m_nLower, m_nUpper));
  if (IsCreated()) SetItemPos(kBar, m_nPos);
  if (g_vista) {
    ui::WaitPumping(kVistaPauseMs);
    // The wait pumps messages, which may close the window, so its existence is tested again before
    // the position is sent a second time.
    if (IsCreated()) SetItemPos(kBar, m_nPos);
  }
  ShowPercent(previous + nDelta);
  return previous;
}

int CAdjustProgressDialog::StepIt() {
  PumpMessages();
  const int previous = m_nPos;
  m_nPos = std::clamp(previous + m_nStep, m_nLower, std::max(m_nLower, m_nUpper));
  if (IsCreated()) SetItemPos(kBar, m_nPos);
  ShowPercent(previous + m_nStep);
  return previous;
}

void CAdjustProgressDialog::ShowPercent(int nPos) {
  if (!IsCreated()) return;
  const std::string text = maint::PercentText(nPos, m_nLower, m_nUpper);
  // A text that has not changed is left alone, so small steps do not set the control again.
  if (GetItemText(kPercent) != text) SetItemText(kPercent, text);
}

}  // namespace adjust
