/*
 * Builds the small progress window of a print job and turns its Cancel into the shared user-abort
 * flag. The job polls that flag, so cancelling takes effect at its next check and not at once.
 */
#include "app/PrintAbortDialog.h"

#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"

namespace kelda {

const ui::DialogTemplate& CPrintAbortDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "印刷中",
      186,
      86,
      {
          {205, ui::ControlKind::Static, "ドキュメント :", {8, 8, 50, 8}},
          {kDocument, ui::ControlKind::Static, "", {60, 8, 118, 8}},
          {206, ui::ControlKind::Static, "プリンタ :", {8, 20, 50, 8}},
          {kPrinter, ui::ControlKind::Static, "", {60, 20, 118, 8}},
          {207, ui::ControlKind::Static, "ポート :", {8, 32, 50, 8}},
          {kDestination, ui::ControlKind::Static, "", {60, 32, 118, 8}},
          {208, ui::ControlKind::Static, "ページ :", {8, 44, 50, 8}},
          {kPage, ui::ControlKind::Static, "", {60, 44, 118, 8}},
          {ui::IDCANCEL, ui::ControlKind::DefPush, "キャンセル", {68, 64, 50, 14}, ui::WS_GROUP},
      },
  };
  return tpl;
}

CPrintAbortDialog::CPrintAbortDialog(ui::Window* parent) : ui::Dialog(Template(), parent) {
  // Cleared before the window exists, so that a cancel left from an earlier job cannot stop this
  // one.
  ui::SetUserAbort(false);
  Create(parent);
}

bool CPrintAbortDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetWindowText(ui::PromptCaption());
  return true;
}

void CPrintAbortDialog::OnCancel() {
  ui::SetUserAbort(true);
  // The window is only hidden, because the job still owns the dialog and may write to its controls
  // until it destroys it.
  ShowWindow(ui::SW_HIDE);
}

}  // namespace kelda
