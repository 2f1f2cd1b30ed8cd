#pragma once
// The About box (template 15000): the program's icon, version and legal notice. A Ctrl-click on
// the icon, kept by closing with OK while Shift is held (or with Cancel), opens the service
// functions for the rest of the run.

#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {

class CAboutDlg : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 15000, kIcon = 15001, kVersion = 15002, kLegal = 15003 };
  static const ui::DialogTemplate& Template();

  explicit CAboutDlg(ui::Window* owner = nullptr);

  bool OnInitDialog() override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnOK() override;

  std::string m_strVersion;
  std::string m_strLegal;
  BOOL m_bServiceClick = FALSE;
};

}  // namespace kelda
