#pragma once
// The modeless window shown while the scanner calibrates before a scan (15300).

#include "platform/ui/Dialog.h"

namespace scan {

class CCalibrationStatusDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 15300, IDC_TEXT = 15301 };
  explicit CCalibrationStatusDialog(ui::Window* parent);
  ~CCalibrationStatusDialog() override;
};

}  // namespace scan
