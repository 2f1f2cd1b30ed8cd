#pragma once
// The firmware check: asks the scanner for its firmware check result and, when the firmware may
// be damaged, offers the update through the firmware download library. Modal.

#include "maintenance/AdjustDialog.h"

namespace maint {

class CScannerCheckFirmwareDialog : public CAdjustDialog {
 public:
  enum : uint32_t { IDD = 6100, kMessage = 6101 };
  static const ui::DialogTemplate& Template();

  explicit CScannerCheckFirmwareDialog(ui::Window* pParent = nullptr,
                                       const AdjustExports& exports = LibraryAdjustExports(),
                                       const AdjustProgramForm& form = KeldaAdjustForm());

  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace maint
