/*
 * Shows a small window with a text and Cancel for as long as the object lives. Cancel is passed on
 * through the user-abort flag, which the waiting code has to query.
 */
#include "scan/pages/ScannerStatusDialog.h"

#include "platform/ui/Pump.h"

namespace scan {
namespace {

ui::DialogTemplate StatusTemplate() {
  using D = CScannerStatusDialog;
  return ui::DialogTemplate{D::IDD,
                            "",
                            186,
                            50,
                            {
                                {D::IDC_TEXT, ui::ControlKind::Static, "原稿をスキャナに挿入してください。", {10, 10, 166, 10}},
                                {ui::IDCANCEL, ui::ControlKind::Push, "キャンセル", {68, 28, 50, 14}},
                            }};
}

}  // namespace

CScannerStatusDialog::CScannerStatusDialog(ui::Window* parent) : Dialog(StatusTemplate(), parent) {
  Create(parent);
  ui::SetUserAbort(false);
}

// The window goes with the object, so its owner closes it by destroying it.
CScannerStatusDialog::~CScannerStatusDialog() { DestroyWindow(); }

void CScannerStatusDialog::OnCancel() {
  ui::SetUserAbort(true);
  Dialog::OnCancel();
}

}  // namespace scan
