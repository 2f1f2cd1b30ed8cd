/*
 * Runs a page where one edit box serves the file types of a combo box. m_nCurrent names the filter
 * entry the edit box belongs to; choosing another type checks the text, stores it under the old
 * entry and then loads the new one. Leaving the page checks the last entry, and OnOK stores it and
 * saves the list. From OnInitDialog until OnOK the quality is held as a slider step.
 */
#include "app/FileExtensionPage.h"

#include <algorithm>
#include <string_view>

#include "platform/core/StringTable.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

using ui::ControlKind;

constexpr uint32_t kIdsNoExtension = 1128;
constexpr uint32_t kIdsBadExtension = 1168;
constexpr std::string_view kRefusedOnTypeChange = " #%;,./\\";
constexpr std::string_view kRefusedOnLeave = " |<>\"?*;,.:/\\";

const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate tpl{
      CFileExtensionPage::IDD,
      "ファイル設定",
      250,
      150,
      {
          {8101, ControlKind::Group, "デフォルトの拡張子", {7, 7, 236, 58}},
          {8102, ControlKind::Static, "ファイルの種類(&F):", {15, 22, 70, 8}},
          {CFileExtensionPage::IDC_FILE_TYPE, ControlKind::Combo, "", {90, 20, 145, 14}, ui::CBS_DROPDOWNLIST},
          {8103, ControlKind::Static, "拡張子(&E):", {15, 43, 70, 8}},
          {CFileExtensionPage::IDC_EXTENSION, ControlKind::Edit, "", {90, 41, 40, 14}},
          {8104, ControlKind::Static, "デフォルトの解像度(&R):", {7, 77, 90, 8}},
          {CFileExtensionPage::IDC_RESOLUTION, ControlKind::Edit, "", {100, 75, 50, 14}, ui::ES_NUMBER},
          {8105, ControlKind::Static, "JPEG/PDFの画質(&J):", {7, 100, 90, 8}},
          {CFileExtensionPage::IDC_QUALITY, ControlKind::Slider, "", {100, 98, 140, 18}},
          {8106, ControlKind::Static, "低", {100, 118, 20, 8}},
          {8107, ControlKind::Static, "デフォルト", {150, 118, 40, 8}},
          {8108, ControlKind::Static, "高", {225, 118, 15, 8}},
      }};
  return tpl;
}

// Gives 0 for a usable extension, otherwise the id of the message to show. Both sets passed in
// contain the dot, so a typed ".tif" is refused and the dot put in front when storing stays the
// only one.
uint32_t CheckExtension(const std::string& extension, std::string_view refused) {
  if (extension.empty()) return kIdsNoExtension;
  if (extension.find_first_of(refused) != std::string::npos) return kIdsBadExtension;
  return 0;
}

}  // namespace

CFileExtensionPage::CFileExtensionPage() : SheetPage(PageTemplate()) {}

uint32_t CFileExtensionPage::CheckOnTypeChange(const std::string& extension) {
  return CheckExtension(extension, kRefusedOnTypeChange);
}

uint32_t CFileExtensionPage::CheckOnLeave(const std::string& extension) {
  return CheckExtension(extension, kRefusedOnLeave);
}

const ui::CommandMap& CFileExtensionPage::Commands() const {
  using P = CFileExtensionPage;
  static const ui::CommandMap map(SheetPage::Commands(),
                                  {ui::OnNotify(IDC_FILE_TYPE, ui::CBN_SELCHANGE, &P::OnSelectFileType)});
  return map;
}

bool CFileExtensionPage::OnInitDialog() {
  int count = 0;
  m_filter.BuildList(1, &count, CImageFilter::kBilevel, FALSE, FALSE);
  ResetItemContent(IDC_FILE_TYPE);
  // Combo positions must equal filter indexes, since m_nCurrent is used for both; a sorted combo
  // would break this.
  for (int i = 0; i < m_filter.GetCount(); ++i) {
    AddItemString(IDC_FILE_TYPE, m_filter.GetEntry(i).description);
    SetItemData(IDC_FILE_TYPE, i, m_filter.GetEntry(i).type);
  }
  m_nCurrent = 0;
  SetItemSel(IDC_FILE_TYPE, m_nCurrent);
  ShowCurrentExtension();

  // Integer division gives the step: 75 becomes 7. An incoming 100 becomes 10, one past the
  // slider's last step, and the clamp in OnOK deals with it.
  m_nQuality /= 10;
  SetItemRange(IDC_QUALITY, 0, 9);
  ui::SetSliderSteps(*this, IDC_QUALITY, 1, 1, 1);
  SetItemPos(IDC_QUALITY, m_nQuality);
  return SheetPage::OnInitDialog();
}

// Sets only the member, without the leading dot; OnSelectFileType writes it to the edit box
// itself. An index outside the list leaves it empty.
void CFileExtensionPage::ShowCurrentExtension() {
  m_strExtension.clear();
  if (m_nCurrent >= 0 && m_nCurrent < m_filter.GetCount()) {
    const std::string& ext = m_filter.GetEntry(m_nCurrent).extension;
    m_strExtension = ext.empty() || ext[0] != '.' ? ext : ext.substr(1);
  }
}

void CFileExtensionPage::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_EXTENSION, m_strExtension);
  dx.MaxChars(IDC_EXTENSION, m_strExtension, kMaxExtension);
  dx.Text(IDC_RESOLUTION, m_nResolution);
  dx.Range(IDC_RESOLUTION, m_nResolution, kMinResolution, kMaxResolution);
}

void CFileExtensionPage::OnSelectFileType() {
  const int selected = GetItemSel(IDC_FILE_TYPE);
  if (selected == m_nCurrent || selected < 0) return;
  auto refuse = [&](uint32_t messageId) {
    if (messageId) ui::ShowMessage(messageId, ui::MB_ICONEXCLAMATION);
    SetItemSel(IDC_FILE_TYPE, m_nCurrent);
    FocusItem(IDC_EXTENSION);
  };
  // A refused exchange has said why; the shown entry stays the one the edit belongs to.
  if (!UpdateData(true)) return refuse(0);
  if (const uint32_t message = CheckOnTypeChange(m_strExtension)) return refuse(message);
  // Must run before m_nCurrent moves, or the text would be stored under the newly chosen type.
  m_filter.SetExtension(m_nCurrent, "." + m_strExtension);
  m_nCurrent = selected;
  ShowCurrentExtension();
  SetItemText(IDC_EXTENSION, m_strExtension);
}

bool CFileExtensionPage::OnKillActive() {
  if (!SheetPage::OnKillActive()) return false;
  if (const uint32_t message = CheckOnLeave(m_strExtension)) {
    ui::ShowMessage(message, ui::MB_ICONEXCLAMATION);
    FocusItem(IDC_EXTENSION);
    return false;
  }
  return true;
}

void CFileExtensionPage::OnHScrollItem(uint32_t id, uint32_t, int pos) {
  // The slider is not part of DoDataExchange, so its position reaches m_nQuality here.
  if (id == IDC_QUALITY) m_nQuality = pos;
}

void CFileExtensionPage::OnOK() {
  // Takes m_strExtension as it stands, so the edit box must have been read and checked before.
  m_filter.SetExtension(m_nCurrent, "." + m_strExtension);
  m_filter.SaveExtensions();
  // Gives the middle of the step: 7 becomes 75 and 0 becomes 5, while 10 would make 105 and is
  // held at 95.
  m_nQuality = std::clamp(m_nQuality * 10 + 5, 5, 95);
  SheetPage::OnOK();
}

}  // namespace kelda
