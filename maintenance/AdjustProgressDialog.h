#pragma once
// The progress window of a long device procedure: a bar, its percentage and the warning not to
// switch the scanner off, over its disabled owner. The procedure runs on the UI thread and steps
// the window, which keeps the queue moving.

#include "maintenance/OwnerDisablingDialog.h"

namespace maint {

class CAdjustProgressDialog : public COwnerDisablingDialog {
 public:
  enum : uint32_t { IDD = 12500, kBar = 12501, kPercent = 12502, kCaution = 12503 };
  static const ui::DialogTemplate& Template();

  // nIDTitle 0 keeps the template's caption.
  explicit CAdjustProgressDialog(UINT nIDTitle = 0);
  bool OnInitDialog() override;

  void SetRange(int nLower, int nUpper);
  void SetStep(int nStep);
  // Pumps, moves the bar by nDelta and shows its percentage. -> the position before.
  int OffsetPos(int nDelta);
  // Shows the percentage of a position; the text changes only when it differs.
  void ShowPercent(int nPos);

  int Lower() const { return m_nLower; }
  int Upper() const { return m_nUpper; }
  int Step() const { return m_nStep; }

 private:
  UINT m_nIDTitle;
  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 10;
};

}  // namespace maint
