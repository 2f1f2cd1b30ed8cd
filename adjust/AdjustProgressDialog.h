// The calibration program's progress window (1300): a bar, its percentage and the warning not to
// switch the scanner off, over its disabled owner; stepped by a procedure on the UI thread.
#pragma once

#include "maintenance/OwnerDisablingDialog.h"

namespace adjust {

class CAdjustProgressDialog : public maint::COwnerDisablingDialog {
 public:
  enum : uint32_t { IDD = 1300, kBar = 1301, kPercent = 1302, kCaution = 1303 };
  static const ui::DialogTemplate& Template();

  // The newer systems' bar lags behind its position: each move then waits 500 ms.
  static void SetVista(bool vista);

  // nIDTitle 0 keeps the template's caption.
  explicit CAdjustProgressDialog(UINT nIDTitle = 0);
  bool OnInitDialog() override;

  void SetRange(int nLower, int nUpper);
  void SetStep(int nStep);
  // Pumps, moves the bar by nDelta and shows its percentage. -> the position before.
  int OffsetPos(int nDelta);
  // Pumps, moves the bar by its step and shows its percentage. -> the position before.
  int StepIt();
  void ShowPercent(int nPos);

  int Position() const { return m_nPos; }
  int Lower() const { return m_nLower; }
  int Upper() const { return m_nUpper; }

 private:
  UINT m_nIDTitle;
  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 10;
  int m_nPos = 0;
};

}  // namespace adjust
