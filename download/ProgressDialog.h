#pragma once
// The small progress window of the block download (template 5200): a bar and its percentage,
// modeless over the download dialog, which it disables while it is shown. Enter and Esc do not
// close it.

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace dl {

class CProgressDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 5200, kBar = 5201, kPercent = 5202 };
  static const ui::DialogTemplate& Template();

  explicit CProgressDialog(UINT nIDTitle = 0);
  ~CProgressDialog() override;

  // Disables the owner while shown (when it was enabled) and opens the window.
  BOOL Create(ui::Window* pOwner);
  bool OnInitDialog() override;
  void SetRange(int nLower, int nUpper);
  void SetStep(int nStep);
  // -> the position before the step.
  int StepIt();
  void ShowPercent(int nPos);
  void EnableOwner();
  void PumpMessages();
  BOOL DestroyWindow();

  int Lower() const { return m_nLower; }
  int Upper() const { return m_nUpper; }

  void OnOK() override {}
  void OnCancel() override {}

 private:
  UINT m_nIDTitle;
  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 10;
  BOOL m_bOwnerDisabled = FALSE;
  ui::Window* m_pOwner = nullptr;
};

}  // namespace dl
