/*
 * Shows a bar and a percentage while a longer job runs in the caller's own loop. Create disables
 * the owner and centres the window over it, each StepIt handles pending messages and then moves
 * the bar, and DestroyWindow gives the owner its input back. The range may be set before or after
 * Create. The owner is kept as a plain pointer and must outlive the window.
 */
#include "download/ProgressDialog.h"

#include <algorithm>

#include "download/DownloadStrings.h"
#include "maintenance/ProgressPercent.h"
#include "platform/ui/Pump.h"

namespace dl {

const ui::DialogTemplate& CProgressDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "",
      200,
      44,
      {
          {kBar, ui::ControlKind::Progress, "", {10, 10, 180, 12}},
          {kPercent, ui::ControlKind::Static, " 0 %", {10, 28, 180, 9}},
      },
  };
  return tpl;
}

CProgressDialog::CProgressDialog(UINT nIDTitle)
    : ui::Dialog(Template()), m_nIDTitle(nIDTitle == 0 ? IDS_PROGRESS_TITLE : nIDTitle) {}

CProgressDialog::~CProgressDialog() {
  if (IsCreated()) DestroyWindow();
}

BOOL CProgressDialog::Create(ui::Window* pOwner) {
  m_pOwner = pOwner;
  // An owner that was already disabled is left alone and not recorded, so EnableOwner will not
  // enable what someone else had disabled.
  if (m_pOwner && m_pOwner->IsWindowEnabled()) {
    m_pOwner->EnableWindow(false);
    m_bOwnerDisabled = TRUE;
  }
  if (!ui::Dialog::Create(pOwner)) {
    // Without this a failed creation would leave the owner disabled with no window to end it.
    EnableOwner();
    return FALSE;
  }
  // A window of its own: the disabled owner must not take its input away.
  EnableWindow(true);
  // Over the middle of the dialog it reports for, not wherever the window system puts it.
  if (m_pOwner) {
    const RECT owner = m_pOwner->GetWindowRect();
    const RECT own = GetWindowRect();
    const LONG width = own.right - own.left, height = own.bottom - own.top;
    // An owner 400 wide at left 100 puts a window 200 wide at left 200.
    const LONG left = owner.left + ((owner.right - owner.left) - width) / 2;
    const LONG top = owner.top + ((owner.bottom - owner.top) - height) / 2;
    MoveWindow(RECT{left, top, left + width, top + height});
  }
  return TRUE;
}

bool CProgressDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Applies a range that SetRange could only store while there was no window.
  SetItemRange(kBar, m_nLower, m_nUpper);
  SetWindowText(DownloadText(m_nIDTitle));
  return true;
}

void CProgressDialog::SetRange(int nLower, int nUpper) {
  m_nLower = nLower;
  m_nUpper = nUpper;
  if (IsCreated()) SetItemRange(kBar, nLower, nUpper);
}

void CProgressDialog::SetStep(int nStep) { m_nStep = nStep; }

int CProgressDialog::StepIt() {
  PumpMessages();
  const int previous = IsCreated() ? GetItemPos(kBar) : m_nLower;
  // The bar stops at the upper end: from 95 with a step of 10 and an upper end of 100 it goes to
  // 100.
  if (IsCreated()) SetItemPos(kBar, std::min(previous + m_nStep, m_nUpper));
  ShowPercent(previous + m_nStep);
  return previous;
}

void CProgressDialog::ShowPercent(int nPos) {
  if (!IsCreated()) return;
  const std::string text = maint::PercentText(nPos, m_nLower, m_nUpper);
  // Writes the text only when it changed, since many small steps can share one percentage.
  if (GetItemText(kPercent) != text) SetItemText(kPercent, text);
}

void CProgressDialog::EnableOwner() {
  if (m_bOwnerDisabled && m_pOwner) m_pOwner->EnableWindow(true);
  m_bOwnerDisabled = FALSE;
}

void CProgressDialog::PumpMessages() { ui::PumpPending(); }

BOOL CProgressDialog::DestroyWindow() {
  // Comes before the window check, so the owner is released even without a window; clearing the
  // flag makes a second call harmless.
  EnableOwner();
  if (!IsCreated()) return FALSE;
  ui::Window::DestroyWindow();
  return TRUE;
}

}  // namespace dl
