/*
 * Builds a docked pane of two picture buttons from a fixed template. The constructor passes the
 * template to the base class, DoDataExchange ties the control ids to the button members, and
 * OnInitDialog then colours the buttons and gives them their pictures.
 */
#include "frame/CopyToolDlgBar.h"

#include <QDockWidget>
#include <QWidget>

namespace kelda {

namespace {

const ui::DialogTemplate& CopyTemplate() {
  static const ui::DialogTemplate tpl{
      CCopyToolDlgBar::IDD,
      "",
      112,
      34,
      {
          {CCopyToolDlgBar::IDC_SCAN, ui::ControlKind::Push, "スキャン", {4, 3, 50, 28}},
          {CCopyToolDlgBar::IDC_COPY, ui::ControlKind::Push, "簡易コピー", {58, 3, 50, 28}},
      }};
  return tpl;
}

}  // namespace

CCopyToolDlgBar::CCopyToolDlgBar() : CMainDialogBar(CopyTemplate(), IDD, Dock::Top) {}

void CCopyToolDlgBar::DoDataExchange(ui::DataExchange& dx) {
  // ApplyVisualStyle and SetImage reach the widgets through these bindings; with no widget,
  // SetImage only stores the id.
  CMainDialogBar::DoDataExchange(dx);
  Bind(IDC_SCAN, m_btnScan);
  Bind(IDC_COPY, m_btnCopy);
}

bool CCopyToolDlgBar::OnInitDialog() {
  CMainDialogBar::OnInitDialog();
  // No caption and no gripper: the dock shows only the two buttons.
  if (QDockWidget* dock = DockWidget()) dock->setTitleBarWidget(new QWidget(dock));
  for (CDialogBarButton* b : {&m_btnScan, &m_btnCopy}) b->ApplyVisualStyle();
  m_btnScan.SetImage(IDB_SCAN);
  m_btnCopy.SetImage(IDB_COPY);
  return true;
}

std::unique_ptr<ui::Pane> MakeCopyPane() { return std::make_unique<CCopyToolDlgBar>(); }

}  // namespace kelda
