/*
 * Two modal dialogs that edit their own public members, plus a folder picker. The caller fills the
 * members before the dialog runs and reads them after OK. CCommandSettingDialog copies them to and
 * from the controls by hand, while CRenameDialog leaves that to DoDataExchange. Each OnOK ends the
 * dialog only when its checks pass; otherwise it returns and the dialog stays open for another
 * try.
 */
#include "frame/NameDialogs.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "frame/StartupFrame.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {
namespace {

namespace fs = std::filesystem;
using ui::ControlKind;

constexpr uint32_t kIdsSelectFolder = 804;
constexpr uint32_t kIdsProgramFilter = 824;
constexpr uint32_t kIdsBrowse = 1001;
constexpr uint32_t kIdsSaveAs = 1042;
constexpr uint32_t kIdsAlreadyExists = 1156;
constexpr uint32_t kIdsNoItemName = 1254;
constexpr uint32_t kIdsNoCommand = 1255;
constexpr uint32_t kIdsBadCharacters = 1308;

// Built once, on the first call, and kept for the process, so the reference handed to Dialog stays
// valid for later dialogs too.
const ui::DialogTemplate& CommandTemplate() {
  static const ui::DialogTemplate tpl{
      CCommandSettingDialog::IDD,
      "コマンドの指定",
      260,
      110,
      {
          {2515, ControlKind::Static, "メニュー項目(&M):", {7, 9, 70, 8}},
          {CCommandSettingDialog::IDC_MENU_TEXT, ControlKind::Edit, "", {80, 7, 120, 14}},
          {2516, ControlKind::Static, "コマンド(&C):", {7, 29, 70, 8}},
          {CCommandSettingDialog::IDC_COMMAND, ControlKind::Edit, "", {80, 27, 120, 14}},
          {CCommandSettingDialog::IDC_BROWSE_COMMAND, ControlKind::Push, "参照(&B)...", {204, 27, 50, 14}},
          {2517, ControlKind::Static, "引数(&H):", {7, 49, 70, 8}},
          {CCommandSettingDialog::IDC_PARAM, ControlKind::Edit, "", {80, 47, 120, 14}},
          {2518, ControlKind::Static, "実行時のフォルダ(&F):", {7, 69, 70, 8}},
          {CCommandSettingDialog::IDC_FOLDER, ControlKind::Edit, "", {80, 67, 120, 14}},
          {CCommandSettingDialog::IDC_BROWSE_FOLDER, ControlKind::Push, "参照(&R)...", {204, 67, 50, 14}},
          {ui::IDOK, ControlKind::DefPush, "OK", {146, 90, 50, 14}},
          {ui::IDCANCEL, ControlKind::Push, "キャンセル", {204, 90, 50, 14}},
      }};
  return tpl;
}

const ui::DialogTemplate& RenameTemplate() {
  static const ui::DialogTemplate tpl{
      CRenameDialog::IDD,
      "名前の変更",
      220,
      62,
      {
          {CRenameDialog::IDC_PROMPT, ControlKind::Static, "新しい名前を入力してください(&F):", {7, 7, 206, 8}},
          {CRenameDialog::IDC_NAME, ControlKind::Edit, "", {7, 19, 206, 14}},
          {ui::IDOK, ControlKind::DefPush, "OK", {106, 41, 50, 14}},
          {ui::IDCANCEL, ControlKind::Push, "キャンセル", {163, 41, 50, 14}},
      }};
  return tpl;
}

}  // namespace

// request.folder is both the start and the answer. *chosen is written only on success, so the
// caller's text survives a cancel.
bool BrowseForFolder(const std::string& start, ui::Window* owner, std::string* chosen) {
  ui::FolderRequest request;
  request.title = std::string(plat::LoadText(kIdsSelectFolder));
  std::error_code ec;
  // A start that is no folder selects nothing.
  if (!start.empty() && fs::is_directory(start, ec)) request.folder = start;
  request.owner = owner;
  if (!ui::CurrentStandardDialogs().ChooseFolder(request)) return false;
  // The answer is tested as well, since only an existing folder counts as success. The error_code
  // form gives false on a failed lookup instead of throwing.
  if (!fs::is_directory(request.folder, ec)) return false;
  *chosen = request.folder;
  return true;
}

// --- CCommandSettingDialog ---

CCommandSettingDialog::CCommandSettingDialog(ui::Window* owner) : Dialog(CommandTemplate(), owner) {}

// Takes the base map and adds the two browse buttons. One static map serves all instances, as its
// entries name member functions and hold no object.
const ui::CommandMap& CCommandSettingDialog::Commands() const {
  static const ui::CommandMap map(Dialog::Commands(), {
      ui::On(IDC_BROWSE_COMMAND, &CCommandSettingDialog::OnBrowseCommand),
      ui::On(IDC_BROWSE_FOLDER, &CCommandSettingDialog::OnBrowseFolder),
  });
  return map;
}

bool CCommandSettingDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  SetItemText(IDC_MENU_TEXT, m_strMenuText);
  SetItemText(IDC_COMMAND, m_strCommand);
  SetItemText(IDC_PARAM, m_strParam);
  SetItemText(IDC_FOLDER, m_strFolder);
  return true;
}

void CCommandSettingDialog::OnBrowseCommand() {
  ui::FileRequest request;
  request.title = std::string(plat::LoadText(kIdsBrowse));
  request.filters = ui::ParseFileFilters(plat::LoadText(kIdsProgramFilter));
  request.fileName = m_strCommand;
  request.fileMustExist = false;
  request.overwritePrompt = false;
  request.owner = this;
  if (!ui::CurrentStandardDialogs().ChooseFile(request) || request.paths.empty()) return;
  // Normalising works on the text alone: /opt/a/../b becomes /opt/b, without a look at the disk.
  const std::string path = fs::path(request.paths.front()).lexically_normal().string();
  if (path == m_strCommand) return;
  m_strCommand = path;
  SetItemText(IDC_COMMAND, m_strCommand);
}

void CCommandSettingDialog::OnBrowseFolder() {
  std::string folder;
  if (!BrowseForFolder(m_strFolder, this, &folder)) return;
  m_strFolder = folder;
  SetItemText(IDC_FOLDER, m_strFolder);
}

void CCommandSettingDialog::OnOK() {
  // Read into locals first, so that a refused OK followed by Cancel changes nothing.
  const std::string menuText = GetItemText(IDC_MENU_TEXT);
  const std::string command = GetItemText(IDC_COMMAND);
  // The menu text is tested first, so with both fields empty only its message appears. A refusal
  // moves the focus to the field that needs text.
  if (menuText.empty()) {
    ui::ShowMessage(kIdsNoItemName, ui::MB_ICONEXCLAMATION);
    FocusItem(IDC_MENU_TEXT);
    return;
  }
  if (command.empty()) {
    ui::ShowMessage(kIdsNoCommand, ui::MB_ICONEXCLAMATION);
    FocusItem(IDC_COMMAND);
    return;
  }
  m_strMenuText = menuText;
  m_strCommand = command;
  // These two may be empty and are taken without a check.
  m_strParam = GetItemText(IDC_PARAM);
  m_strFolder = GetItemText(IDC_FOLDER);
  EndDialog(ui::IDOK);
}

// --- CRenameDialog ---

CRenameDialog::CRenameDialog(ui::Window* owner) : Dialog(RenameTemplate(), owner) {}

const ui::CommandMap& CRenameDialog::Commands() const {
  static const ui::CommandMap map(Dialog::Commands(), {
      ui::OnNotify(IDC_NAME, ui::EN_CHANGE, &CRenameDialog::OnChangeName),
  });
  return map;
}

// When saving, Text puts the edit into m_strName and MaxChars then goes by that new value, so
// their order matters.
void CRenameDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_NAME, m_strName);
  dx.MaxChars(IDC_NAME, m_strName, kMaxName);
}

bool CRenameDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  if (!m_bRenameMode) SetWindowText(plat::LoadText(kIdsSaveAs));
  EnableItem(ui::IDOK, !m_strName.empty());
  SelectItemText(IDC_NAME);
  FocusItem(IDC_NAME);
  return true;
}

// Together with the call in OnInitDialog this keeps OK disabled while the name is empty;
// IsAcceptableName itself lets an empty name pass.
void CRenameDialog::OnChangeName() { EnableItem(ui::IDOK, !GetItemText(IDC_NAME).empty()); }

// Two dots are refused anywhere, so a..b fails even without the check. With charCheck a single dot
// fails too: a.b is refused, so the name has to come without its extension.
bool CRenameDialog::IsAcceptableName(const std::string& name, bool charCheck) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name.find("..") != std::string::npos) return false;
  if (charCheck && name.find_first_of("|<>\"?*;,.:") != std::string::npos) return false;
  return true;
}

void CRenameDialog::OnOK() {
  if (!UpdateData(true)) return;
  // A separator or ".." would move the file out of its folder: refused in every mode.
  if (!IsAcceptableName(m_strName, m_bCharCheck)) {
    ui::ShowMessage(kIdsBadCharacters, ui::MB_ICONEXCLAMATION);
    SelectItemText(IDC_NAME);
    FocusItem(IDC_NAME);
    return;
  }
  if (!m_bRenameMode) {
    // For folder /a, name b and extension .x this is /a/b.x. The name check has to come first,
    // since a name that is an absolute path would make the / operator drop the folder.
    const fs::path path = fs::path(m_strFolder) / (m_strName + m_strExtension);
    std::error_code ec;
    // An existing file needs a yes; any other answer goes back to the dialog. In rename mode no
    // such question is asked here.
    if (fs::exists(path, ec) && !fs::is_directory(path, ec) &&
        ui::ShowMessage(kIdsAlreadyExists, ui::MB_YESNO | ui::MB_ICONEXCLAMATION, m_strName) != ui::IDYES) {
      return;
    }
  }
  EndDialog(ui::IDOK);
}

// OK and Cancel get topic numbers of their own, and the name edit gets 20003 when saving but keeps
// its control id when renaming. Other ids pass through unchanged.
bool CRenameDialog::OnHelpInfo(uint32_t controlId) {
  uint32_t context = controlId;
  if (controlId == ui::IDOK) context = 99551;
  else if (controlId == ui::IDCANCEL) context = 99651;
  else if (controlId == IDC_NAME) context = m_bRenameMode ? uint32_t(IDC_NAME) : 20003u;
  // The application's control help, which falls back to the general topic when the viewer has no
  // entry for the id (the viewer alone would show nothing).
  ShowControlHelp(this, context);
  return true;
}

}  // namespace kelda
