#pragma once
// The scanner information window: the identification the connected scanner reports and, for a
// model that keeps one, its adjustment history. The maintenance window runs it before it opens,
// as the check that the scanner answers, and again from its menu.

#include <string>

#include "maintenance/AdjustDialog.h"
#include "platform/ui/Dialog.h"

namespace maint {

class CScannerInfoDialog : public ui::Dialog {
 public:
  enum : uint32_t {
    IDD = 6000,
    kScsiIdLabel = 6001,
    kScsiId = 6002,
    kVendor = 6004,
    kProduct = 6006,
    kRevision = 6008,
    kVendorSpecific = 6010,
    kHistory = 6012,
  };
  // The result of Cancel; OK gives 0, a failed open the library's code.
  static constexpr int kCancelled = 15;
  static const ui::DialogTemplate& Template();

  explicit CScannerInfoDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                              const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Filled by the opener; m_nScsiId takes the id the scanner reports.
  int m_nModelCode = -1;
  int m_nScsiId = -1;
  int m_nInterface = -1;
  std::string m_strShareHost;
  std::string m_strShareName;
  int m_bHistory = 0;

 private:
  void FillHistory();

  const AdjustExports& exports_;
  const AdjustProgramForm& form_;
};

}  // namespace maint
