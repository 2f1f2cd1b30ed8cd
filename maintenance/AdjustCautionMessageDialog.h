#pragma once
// The caution window shown while the scanner stores adjustment values or adjusts itself: "do not
// switch the scanner off", over its disabled owner.

#include "maintenance/OwnerDisablingDialog.h"

namespace maint {

class CAdjustCautionMessageDialog : public COwnerDisablingDialog {
 public:
  enum : uint32_t { IDD = 14100, kMessage = 14101, kProgress = 14102 };
  static const ui::DialogTemplate& Template();

  CAdjustCautionMessageDialog();
  bool OnInitDialog() override;

  UINT m_nIDCaption = 1002;
  UINT m_nIDText = 1601;
};

}  // namespace maint
