/*
 * Lays out the scan pane as a single row docked at the top and ties three member controls to its
 * combo and edits. OnInitDialog binds them after the base class has set up the dialog, and
 * ForgetWidget releases them before the base class lets go of the pane.
 */
#include "frame/ScanToolDialogBar.h"

namespace kelda {

namespace {

const ui::DialogTemplate& ScanPaneTemplate() {
  using B = CScanToolDialogBar;
  using K = ui::ControlKind;
  // The group box runs from x 198 to 468 and must enclose the folder and file name controls, the
  // last of which ends at 414 + 52 = 466.
  static const ui::DialogTemplate tpl{B::IDD,
                                      "",
                                      470,
                                      20,
                                      {
                                          {B::IDC_DOC_TYPE_LABEL, K::Static, "原稿の種類:", {4, 6, 40, 8}},
                                          {B::IDC_DOC_TYPE, K::Combo, "", {46, 4, 90, 14}, ui::CBS_DROPDOWNLIST},
                                          {B::IDC_SCAN, K::Push, "スキャン実行", {140, 3, 54, 14}},
                                          {B::IDC_FILE_GROUP, K::Group, "ファイル設定:", {198, 0, 270, 19}},
                                          {B::IDC_FOLDER_LABEL, K::Static, "フォルダ名:", {202, 6, 36, 8}},
                                          {B::IDC_FOLDER, K::Edit, "", {240, 4, 100, 12}},
                                          {B::IDC_BROWSE, K::Push, "参照...", {342, 3, 30, 14}},
                                          {B::IDC_FILE_NAME_LABEL, K::Static, "ファイル名:", {376, 6, 36, 8}},
                                          {B::IDC_FILE_NAME, K::Edit, "", {414, 4, 52, 12}},
                                      }};
  return tpl;
}

}  // namespace

CScanToolDialogBar::CScanToolDialogBar() : CMainDialogBar(ScanPaneTemplate(), IDD, Dock::Top) {}

bool CScanToolDialogBar::OnInitDialog() {
  const bool result = CMainDialogBar::OnInitDialog();
  Bind(IDC_DOC_TYPE, m_cbDocType);
  Bind(IDC_FOLDER, m_edFolder);
  Bind(IDC_FILE_NAME, m_edFileName);
  return result;
}

void CScanToolDialogBar::ForgetWidget() {
  // The IsCreated test skips a member that is not attached, as when OnInitDialog has not run.
  for (ui::Control* c : {&m_cbDocType, &m_edFolder, &m_edFileName})
    if (c->IsCreated()) c->ForgetWidget();
  CMainDialogBar::ForgetWidget();
}

std::unique_ptr<ui::Pane> MakeScanPane() { return std::make_unique<CScanToolDialogBar>(); }

}  // namespace kelda
