/*
 * Prompts for a title, starting from m_strTitle passed through LimitTitle, and closes with OK only
 * when SaveTitle accepts the text.
 */
#include "frame/ScanSaveDialog.h"

#include "platform/ui/Prompter.h"
#include "scan/ScanStrings.h"

namespace kelda {
namespace {

const ui::DialogTemplate& SaveTemplate() {
  static const ui::DialogTemplate tpl{
      CScanSaveDialog::IDD,
      "設定保存",
      186,
      62,
      {
          {CScanSaveDialog::IDC_PROMPT, ui::ControlKind::Static, "タイトルを入力してください(&T):", {7, 7, 172, 8}},
          {CScanSaveDialog::IDC_TITLE, ui::ControlKind::Edit, "", {7, 19, 172, 14}},
          {ui::IDOK, ui::ControlKind::DefPush, "OK", {72, 41, 50, 14}},
          {ui::IDCANCEL, ui::ControlKind::Push, "キャンセル", {129, 41, 50, 14}},
      }};
  return tpl;
}

}  // namespace

CScanSaveDialog::CScanSaveDialog(ui::Window* owner) : Dialog(SaveTemplate(), owner) {}

bool CScanSaveDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  SetItemText(IDC_TITLE, LimitTitle(m_strTitle));
  SelectItemText(IDC_TITLE);
  FocusItem(IDC_TITLE);
  return true;
}

void CScanSaveDialog::OnOK() {
  // SaveTitle gives 0 for an accepted title, otherwise the id of the message to show. On a refusal
  // the dialog stays open and focus returns to the edit, so the user can correct the text.
  if (const int message = SaveTitle(GetItemText(IDC_TITLE))) {
    ui::MessageBox(scan::ScanStrings().Get(static_cast<uint32_t>(message)), ui::MB_ICONEXCLAMATION);
    FocusItem(IDC_TITLE);
    return;
  }
  EndDialog(ui::IDOK);
}

}  // namespace kelda
