/*
 * Shows the general options and checks them when the page is left. UpdateData moves the counts and
 * check boxes between members and controls; the crop base combo and the folder edit have their own
 * paths. m_strTempFolder outlives its edit: the edit is emptied and disabled while the folder is
 * not in use, and the member brings the text back. The click handlers therefore save first and
 * update the controls after. OnKillActive refuses to leave while a count or a folder in use is
 * unacceptable.
 */
#include "frame/OptionGeneralPage.h"

#include <filesystem>

#include "frame/NameDialogs.h"
#include "frame/OptionChoices.h"
#include "image/ImageSettings.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

namespace fs = std::filesystem;
using ui::ControlKind;

// The name the check forms: the work-file prefix and a fixed unique number.
constexpr const char* kProbeName = "VEL1.TMP";

// With UDS_AUTOBUDDY a spin pairs with the control just before it, so each spin has to follow its
// edit in this list.
const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate tpl{
      COptionGeneralPage::IDD,
      "全般",
      250,
      150,
      {
          {8301, ControlKind::Static, "最近使ったファイルの一覧(&R):", {7, 9, 110, 8}},
          {COptionGeneralPage::IDC_RECENT_FILES, ControlKind::Edit, "", {120, 7, 30, 14}, ui::ES_NUMBER},
          {COptionGeneralPage::IDC_RECENT_FILES_SPIN, ControlKind::Spin, "", {150, 7, 10, 14},
           ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT},
          {8304, ControlKind::Static, "個まで表示する", {164, 9, 60, 8}},
          {8305, ControlKind::Static, "読み込み設定(&S):", {7, 27, 110, 8}},
          {COptionGeneralPage::IDC_SCAN_SETTINGS, ControlKind::Edit, "", {120, 25, 30, 14}, ui::ES_NUMBER},
          {COptionGeneralPage::IDC_SCAN_SETTINGS_SPIN, ControlKind::Spin, "", {150, 25, 10, 14},
           ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT},
          {8308, ControlKind::Static, "個まで表示する", {164, 27, 60, 8}},
          {8309, ControlKind::Static, "枠外削除の基準点(&P):", {7, 47, 110, 8}},
          {COptionGeneralPage::IDC_CROP_BASE, ControlKind::Combo, "", {120, 45, 60, 14}, ui::CBS_DROPDOWNLIST},
          {COptionGeneralPage::IDC_IMAGE_SMOOTH, ControlKind::Check, "イメージを補正するときに補間を行う(&I)", {7, 66, 220, 10}},
          {COptionGeneralPage::IDC_USE_TEMP_FILE, ControlKind::Check, "作業用ファイルを使用する(&T)", {7, 82, 220, 10}},
          {COptionGeneralPage::IDC_TEMP_COMPRESS, ControlKind::Check, "圧縮する(&C)", {19, 96, 200, 10}},
          {COptionGeneralPage::IDC_USER_TEMP_FOLDER, ControlKind::Check, "フォルダを指定する(&F)", {19, 110, 200, 10}},
          {COptionGeneralPage::IDC_TEMP_FOLDER, ControlKind::Edit, "", {31, 124, 150, 14}},
          {COptionGeneralPage::IDC_BROWSE_FOLDER, ControlKind::Push, "参照(&B)...", {186, 124, 55, 14}},
      }};
  return tpl;
}

}  // namespace

COptionGeneralPage::COptionGeneralPage() : SheetPage(PageTemplate()) {}

const ui::CommandMap& COptionGeneralPage::Commands() const {
  using P = COptionGeneralPage;
  static const ui::CommandMap map(SheetPage::Commands(),
                                  {
                                      ui::On(IDC_USE_TEMP_FILE, &P::OnClickUseTempFile),
                                      ui::On(IDC_USER_TEMP_FOLDER, &P::OnClickUserTempFolder),
                                      ui::On(IDC_BROWSE_FOLDER, &P::OnBrowse),
                                      ui::OnNotify(IDC_CROP_BASE, ui::CBN_SELCHANGE, &P::OnSelectCropBase),
                                  });
  return map;
}

// Returns 0 when the folder will do, else the string id of the message to show.
uint32_t COptionGeneralPage::CheckWorkFolder(const std::string& folder) {
  // The image model takes a folder of this length at most; beyond it work files would silently
  // go to the temporary folder.
  if (folder.empty() || folder.size() > img::CImageSettings::kMaxFolderLength) return kIdsBadFolder;
  // The path is only formed, never looked up. Folder /tmp gives /tmp/VEL1.TMP with parent /tmp and
  // passes; / gives the root as parent and asks for a subfolder; a single dot normalises to
  // VEL1.TMP with no parent and is refused.
  const fs::path formed = (fs::path(folder) / kProbeName).lexically_normal();
  const fs::path parent = formed.parent_path();
  if (parent.empty()) return kIdsBadFolder;
  if (parent == parent.root_path()) return kIdsNeedSubFolder;
  return 0;
}

bool COptionGeneralPage::OnInitDialog() {
  SheetPage::OnInitDialog();
  const auto spin = [&](uint32_t spinId, uint32_t editId, int upper, int value) {
    SetItemRange(spinId, 1, upper);
    SetItemPos(spinId, value);
    // The spin shows its position in the edit; the member's own value stays shown.
    SetItemInt(editId, value);
  };
  spin(IDC_RECENT_FILES_SPIN, IDC_RECENT_FILES, kMaxRecentFiles, m_nRecentFileCount);
  spin(IDC_SCAN_SETTINGS_SPIN, IDC_SCAN_SETTINGS, kMaxScanSettings, m_nScanSettingList);
  UpdateWorkFileControls();
  const std::vector<OptionChoice> bases = StringChoices({{849, 0}, {850, 1}, {851, 2}, {852, 3}, {853, 4}});
  // A member outside 0 to 4 shows the first entry but keeps its value until the user selects one.
  FillChoiceCombo(*this, IDC_CROP_BASE, bases, m_nCropBasePoint, true);
  return true;
}

void COptionGeneralPage::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_RECENT_FILES, m_nRecentFileCount);
  dx.Text(IDC_SCAN_SETTINGS, m_nScanSettingList);
  dx.Check(IDC_IMAGE_SMOOTH, m_bImageSmooth);
  dx.Check(IDC_USE_TEMP_FILE, m_bUseTempFile);
  dx.Check(IDC_TEMP_COMPRESS, m_bTempCompress);
  dx.Check(IDC_USER_TEMP_FOLDER, m_bUserTempFolder);
  // The edit holds the folder only while it is in use; the emptied, disabled edit does not
  // overwrite the stored folder.
  if (dx.Saving() && IsItemEnabled(IDC_TEMP_FOLDER)) dx.Text(IDC_TEMP_FOLDER, m_strTempFolder);
}

// The folder edit and its button depend on FolderEnabled, the two boxes on m_bUseTempFile alone. A
// folder not in use shows as empty text while the member keeps it.
void COptionGeneralPage::UpdateWorkFileControls() {
  EnableItem(IDC_TEMP_COMPRESS, m_bUseTempFile);
  EnableItem(IDC_USER_TEMP_FOLDER, m_bUseTempFile);
  const bool folder = FolderEnabled();
  SetItemText(IDC_TEMP_FOLDER, folder ? m_strTempFolder : std::string());
  EnableItem(IDC_TEMP_FOLDER, folder);
  EnableItem(IDC_BROWSE_FOLDER, folder);
}

void COptionGeneralPage::OnClickUseTempFile() {
  // Saving comes first, while the edit is still in its old state. Clearing the box with /work
  // typed stores /work before the edit is emptied; ticking it again skips the disabled edit, and
  // /work comes back.
  UpdateData(true);
  UpdateWorkFileControls();
}

// The other two boxes do not depend on this one, so only the folder edit and its button are
// updated.
void COptionGeneralPage::OnClickUserTempFolder() {
  UpdateData(true);
  const bool folder = FolderEnabled();
  SetItemText(IDC_TEMP_FOLDER, folder ? m_strTempFolder : std::string());
  EnableItem(IDC_TEMP_FOLDER, folder);
  EnableItem(IDC_BROWSE_FOLDER, folder);
}

// DoDataExchange leaves this combo out, so the member is set here. With nothing selected it keeps
// its value.
void COptionGeneralPage::OnSelectCropBase() {
  if (const auto value = SelectedChoice(*this, IDC_CROP_BASE)) m_nCropBasePoint = *value;
}

void COptionGeneralPage::OnBrowse() {
  // Typed text is taken first, so the picker can start there and a cancel keeps it. The chosen
  // folder is not checked until OnKillActive.
  if (FolderEnabled()) m_strTempFolder = GetItemText(IDC_TEMP_FOLDER);
  std::string chosen;
  if (!BrowseForFolder(m_strTempFolder, this, &chosen)) return;
  m_strTempFolder = chosen;
  SetItemText(IDC_TEMP_FOLDER, m_strTempFolder);
}

bool COptionGeneralPage::OnKillActive() {
  if (!UpdateData(true)) return false;
  const auto refuseCount = [&](uint32_t id) {
    SelectItemText(id);
    FocusItem(id);
    return false;
  };
  // Both ends of the range are allowed. A count outside it is selected for retyping, with no
  // message.
  if (m_nRecentFileCount < 1 || m_nRecentFileCount > kMaxRecentFiles) return refuseCount(IDC_RECENT_FILES);
  if (m_nScanSettingList < 1 || m_nScanSettingList > kMaxScanSettings) return refuseCount(IDC_SCAN_SETTINGS);
  // A folder not in use is not checked, so a bad one left in the member does not hold the user on
  // the page.
  if (FolderEnabled()) {
    m_strTempFolder = GetItemText(IDC_TEMP_FOLDER);
    if (const uint32_t message = CheckWorkFolder(m_strTempFolder)) {
      FocusItem(IDC_TEMP_FOLDER);
      ui::ShowMessage(message, ui::MB_ICONEXCLAMATION);
      return false;
    }
  }
  return SheetPage::OnKillActive();
}

}  // namespace kelda
