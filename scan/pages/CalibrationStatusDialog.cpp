/*
 * Creates its window, holding one static text, in the constructor and destroys it in the
 * destructor, so the window lasts no longer than the object.
 */
#include "scan/pages/CalibrationStatusDialog.h"

namespace scan {
namespace {

ui::DialogTemplate CalibrationTemplate() {
  using D = CCalibrationStatusDialog;
  return ui::DialogTemplate{D::IDD, "", 150, 30, {{D::IDC_TEXT, ui::ControlKind::Static, "キャリブレーション中...", {10, 11, 130, 10}}}};
}

}  // namespace

CCalibrationStatusDialog::CCalibrationStatusDialog(ui::Window* parent) : Dialog(CalibrationTemplate(), parent) {
  Create(parent);
}

CCalibrationStatusDialog::~CCalibrationStatusDialog() { DestroyWindow(); }

}  // namespace scan
