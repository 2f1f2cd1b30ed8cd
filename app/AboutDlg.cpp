/*
 * Shows the box from a static template, fills its two texts when it opens and keeps a Ctrl-click
 * on the icon in m_bServiceClick until OnOK decides whether it stands.
 */
#include "app/AboutDlg.h"

#include "app/KeldaStrings.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Window.h"

namespace kelda {

const ui::DialogTemplate& CAboutDlg::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "バージョン情報",
      235,
      70,
      {
          {kIcon, ui::ControlKind::Static, "", {11, 17, 21, 20}},
          {kVersion, ui::ControlKind::Static, "", {40, 10, 180, 8}},
          {kLegal, ui::ControlKind::Static, "", {40, 25, 180, 20}},
          {ui::IDOK, ui::ControlKind::DefPush, "OK", {178, 50, 50, 14}, ui::WS_GROUP},
      },
  };
  return tpl;
}

CAboutDlg::CAboutDlg(ui::Window* owner) : ui::Dialog(Template(), owner) {}

bool CAboutDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  m_strVersion = std::string(plat::LoadText(kIdsDefaultSoftware));
  m_strLegal = std::string(plat::LoadText(kIdsLegalNotice));
  SetItemText(kVersion, m_strVersion);
  SetItemText(kLegal, m_strLegal);
  return true;
}

void CAboutDlg::OnLButtonDown(uint32_t flags, POINT pt) {
  ui::Dialog::OnLButtonDown(flags, pt);
  const RECT icon = ItemRect(kIcon);
  // The right and bottom edges are outside: an icon from x 10 to 30 takes 29 but not 30.
  const bool inside = pt.x >= icon.left && pt.x < icon.right && pt.y >= icon.top && pt.y < icon.bottom;
  if (inside && (flags & ui::MK_CONTROL)) m_bServiceClick = TRUE;
}

void CAboutDlg::OnOK() {
  // Bit 0x8000 is set while the key is down. Cancel does not pass through here, so it leaves the
  // flag as it is.
  if (!(ui::KeyState(ui::VK_SHIFT) & 0x8000)) m_bServiceClick = FALSE;
  EndDialog(ui::IDOK);
}

}  // namespace kelda
