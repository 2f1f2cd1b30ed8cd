/*
 * Shows how far a long procedure has come, as a bar and a percentage. The procedure sets the
 * range, before or after the window exists, and then calls OffsetPos for each advance, which also
 * handles waiting messages.
 */
#include "maintenance/AdjustProgressDialog.h"

#include "maintenance/AdjustStrings.h"
#include "maintenance/ProgressPercent.h"

namespace maint {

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

CAdjustProgressDialog::CAdjustProgressDialog(UINT nIDTitle) : COwnerDisablingDialog(Template()), m_nIDTitle(nIDTitle) {}

bool CAdjustProgressDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The bar's bounds are 16-bit, as the control takes them.
  SetItemRange(kBar, static_cast<int16_t>(m_nLower), static_cast<int16_t>(m_nUpper));
  // A range set before the window existed was only stored, and takes effect here.
  SetItemPos(kBar, m_nLower);
  if (m_nIDTitle != 0) SetWindowText(AdjustText(m_nIDTitle));
  return true;
}

void CAdjustProgressDialog::SetRange(int nLower, int nUpper) {
  m_nLower = nLower;
  m_nUpper = nUpper;
  if (IsCreated()) SetItemRange(kBar, static_cast<int16_t>(nLower), static_cast<int16_t>(nUpper));
}

void CAdjustProgressDialog::SetStep(int nStep) { m_nStep = nStep; }

int CAdjustProgressDialog::OffsetPos(int nDelta) {
  // Pumping comes first because a handled message may destroy the window; the checks below then
  // see its present state. Without a window the lower bound is returned and nothing is drawn.
  PumpMessages();
  const int previous = IsCreated() ? GetItemPos(kBar) : m_nLower;
  if (IsCreated()) SetItemPos(kBar, previous + nDelta);
  ShowPercent(previous + nDelta);
  return previous;
}

void CAdjustProgressDialog::ShowPercent(int nPos) {
  if (!IsCreated()) return;
  const std::string text = PercentText(nPos, m_nLower, m_nUpper);
  if (GetItemText(kPercent) != text) SetItemText(kPercent, text);
}

}  // namespace maint
