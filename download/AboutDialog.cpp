/*
 * Lays out a fixed box with an icon, three lines of text and an OK button, leaving its behaviour
 * to the base dialog.
 */
#include "download/AboutDialog.h"

namespace dl {

const ui::DialogTemplate& CAboutDialog::Template() {
  // Built at the first call and shared afterwards, so the reference returned stays valid.
  static const ui::DialogTemplate tpl{
      IDD,
      "バージョン情報",
      220,
      74,
      {
          {kIcon, ui::ControlKind::Static, "", {11, 14, 21, 20}},
          {kVersion, ui::ControlKind::Static, "ファームウエア ダウンロード ユーティリティ Ver.3.00", {40, 10, 172, 9}},
          {0xFFFF, ui::ControlKind::Static, "スキャナのファームウエアをファイルから更新します。", {40, 24, 172, 9}},
          {0xFFFF, ui::ControlKind::Static, "Copyright (C) Veltrane", {40, 38, 172, 9}},
          {ui::IDOK, ui::ControlKind::DefPush, "OK", {162, 54, 50, 14}, ui::WS_GROUP},
      },
  };
  return tpl;
}

CAboutDialog::CAboutDialog(ui::Window* owner) : ui::Dialog(Template(), owner) {}

}  // namespace dl
