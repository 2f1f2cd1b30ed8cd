#pragma once
// Small modal dialogs other windows open: one user tool (CCommandSettingDialog), a file name to
// rename to or save under (CRenameDialog), and the folder picker the browse buttons share.

#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {

// Picks a file-system folder, starting at `start` when it is one. False when cancelled.
bool BrowseForFolder(const std::string& start, ui::Window* owner, std::string* chosen);

class CCommandSettingDialog : public ui::Dialog {
 public:
  enum : uint32_t {
    IDD = 985,
    IDC_MENU_TEXT = 2509,
    IDC_COMMAND = 2510,
    IDC_PARAM = 2511,
    IDC_FOLDER = 2512,
    IDC_BROWSE_COMMAND = 2513,
    IDC_BROWSE_FOLDER = 2514,
  };
  explicit CCommandSettingDialog(ui::Window* owner = nullptr);

  std::string m_strMenuText;
  std::string m_strCommand;
  std::string m_strParam = "%F";
  std::string m_strFolder;

  bool OnInitDialog() override;
  void OnOK() override;
  const ui::CommandMap& Commands() const override;

 private:
  void OnBrowseCommand();
  void OnBrowseFolder();
};

class CRenameDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 6300, IDC_PROMPT = 6301, IDC_NAME = 6302 };
  static constexpr int kMaxName = 255;
  explicit CRenameDialog(ui::Window* owner = nullptr);

  std::string m_strName;
  std::string m_strFolder;
  std::string m_strExtension;  // with its leading dot
  BOOL m_bRenameMode = TRUE;
  BOOL m_bCharCheck = FALSE;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnOK() override;
  bool OnHelpInfo(uint32_t controlId) override;
  const ui::CommandMap& Commands() const override;

  // Whether `name` may be used: never with a path separator or "..", with the check none of the
  // twelve characters file names must not hold.
  static bool IsAcceptableName(const std::string& name, bool charCheck);

 private:
  void OnChangeName();
};

}  // namespace kelda
