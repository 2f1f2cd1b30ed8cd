// The scan dialog's combos, settings sets and presets, its preview frames, the check of its pages
// before a run, and its window while a scan runs.

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/ui/Command.h"
#include "platform/ui/ControlItems.h"
#include "image/Dib.h"
#include "platform/ui/StandardDialogs.h"
#include "scan/Presets.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanPage.h"

namespace scan {
namespace {

constexpr uint32_t kExclamation = ui::MB_ICONEXCLAMATION;

// The file name without folder and last extension: "a/b/colors.pal" gives "colors". It is used for
// the overwrite question.
std::string TitleOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

// Brings the dialog's controls into the settings first, then asks each page that exists in turn
// and stops at the first that refuses. The pages come before the palette file check, so its
// question appears only once their settings have passed. A page pointer that is null is skipped.
BOOL CScanImageDialog::ValidatePages(BOOL noDetection) {
  CScanSettings& s = m_settings;
  if (!UpdateData(true)) return FALSE;
  if (m_pDocumentPage && !m_pDocumentPage->PrepareScanArea(FALSE, noDetection)) return FALSE;
  if (m_pFilePage && !m_pFilePage->CheckFileName()) return FALSE;
  if (m_pFilterPage && !m_pFilterPage->ValidateSettings()) return FALSE;
  if (m_pOptionPage && !m_pOptionPage->ValidateSettings()) return FALSE;
  if (m_pPrintPage && !m_pPrintPage->ValidateSettings()) return FALSE;
  m_nCurSettingsSet = GetItemSel(IDC_SETTINGS_SET);
  s.m_strDocumentTypeName = GetItemText(IDC_SETTINGS_SET);
  // Asked only while m_bInOnOK is set, so a check for another purpose, such as saving a settings
  // set, neither asks about the palette file nor touches it.
  if (m_bInOnOK && s.m_nOutput == 4 && s.m_bPaletteSave) {
    const std::string& path = s.m_strSavePaletteFile;
    struct stat st;
    const bool existed = stat(path.c_str(), &st) == 0;
    // A directory of that name gets no overwrite question. It falls through to the fopen below,
    // which fails on it and leads to message 1124.
    if (existed && !S_ISDIR(st.st_mode) &&
        ui::MessageBox(ScanStrings().Format(1156, TitleOf(path).c_str()), ui::MB_YESNO | kExclamation) != ui::IDYES)
      return FALSE;
    // Opened for writing without cutting what it holds, to learn that the scan can write it.
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
      ui::MessageBox(ScanStrings().Get(1124), ui::MB_OK | kExclamation);
      return FALSE;
    }
    std::fclose(f);
    // Append mode creates a missing file, so the trial leaves an empty one behind. It is removed
    // again, and existed, taken before the open, keeps a file that was already there from being
    // deleted.
    if (!existed) std::remove(path.c_str());
  }
  return TRUE;
}

// Each row carries its output value as item data, because a row number says nothing about the
// value. A saved output that the list lacks is replaced in the settings too: with values 0, 2 and
// 4 on offer and m_nOutput at 5, no row matches, so m_nOutput becomes 0 and row 0 is selected. An
// empty list leaves m_nOutput alone and selects nothing.
void CScanImageDialog::FillOutputCombo() {
  CScanSettings& s = m_settings;
  int count = 0;
  const ChoiceItem* list = s.GetOutputTypeList(&count);
  m_pOutputs.assign(list, list + count);
  ResetItemContent(IDC_OUTPUT);
  int selected = -1;
  for (int i = 0; i < count; ++i) {
    AddItemString(IDC_OUTPUT, m_pOutputs[static_cast<size_t>(i)].strText);
    ui::SetItemData(*this, IDC_OUTPUT, i, m_pOutputs[static_cast<size_t>(i)].nValue);
    if (m_pOutputs[static_cast<size_t>(i)].nValue == s.m_nOutput) selected = i;
  }
  if (selected < 0 && count > 0) {
    s.m_nOutput = m_pOutputs[0].nValue;
    selected = 0;
  }
  SetItemSel(IDC_OUTPUT, selected);
}

// Replaces the dialog's copy of the list. The combo's item data are indexes into this copy, so
// FillSettingsSetCombo has to follow whenever the list may have changed.
void CScanImageDialog::ReadSettingsSets() {
  int count = 0;
  const ScanSettingSet* sets = m_settings.GetDocumentTypeList(&count);
  m_pSettingsSets.assign(sets, sets + count);
}

// Selects the set whose name the settings hold and records its row, without applying it; callers
// do that with ApplySelectedSettingsSet. With no sets the row is -1, which makes that call do
// nothing.
void CScanImageDialog::FillSettingsSetCombo() {
  ResetItemContent(IDC_SETTINGS_SET);
  m_nCurSettingsSet = -1;
  const bool any = !m_pSettingsSets.empty();
  EnableItem(IDC_SETTINGS_SET, any);
  EnableItem(IDC_DELETE_SET, any);
  if (!any) return;
  int selected = 0;
  for (size_t i = 0; i < m_pSettingsSets.size(); ++i) {
    AddItemString(IDC_SETTINGS_SET, m_pSettingsSets[i].m_strDocumentTypeName);
    ui::SetItemData(*this, IDC_SETTINGS_SET, static_cast<int>(i), static_cast<intptr_t>(i));
    // There is no break, so of several equal names the last is selected; with no match row 0 stays
    // selected.
    if (m_pSettingsSets[i].m_strDocumentTypeName == m_settings.m_strDocumentTypeName) selected = static_cast<int>(i);
  }
  SetItemSel(IDC_SETTINGS_SET, selected);
  m_nCurSettingsSet = selected;
}

void CScanImageDialog::ApplySelectedSettingsSet() {
  if (m_nCurSettingsSet == -1) return;
  const int index = static_cast<int>(ui::GetItemData(*this, IDC_SETTINGS_SET, m_nCurSettingsSet));
  m_settings.ApplyDocumentType(index, TRUE);
  if (m_settings.m_bHasHalftoneType && m_pDocumentPage) m_pDocumentPage->UpdateResolutionList();
  UpdateData(false);
}

// The new output decides which correction settings survive: the plain group for 0 and 1, the gray
// group for 2, the color group for 3 to 6. Output 4, for example, resets the plain and gray groups
// and keeps the color one, while 7 resets all three. The settings are put right before the pages
// are refreshed, since the pages show what they find there.
void CScanImageDialog::OnSelChangeOutput() {
  CScanSettings& s = m_settings;
  const int row = GetItemSel(IDC_OUTPUT);
  if (row < 0) return;
  s.m_nOutput = static_cast<int>(ui::GetItemData(*this, IDC_OUTPUT, row));
  const int out = s.m_nOutput;
  if (out != 0 && out != 1) {
    s.m_bAutoDeskew = s.m_bAutoDespeckle = 0;
    s.m_nAutoDespeckleSize = 1;
  }
  if (out != 2) {
    s.m_bGrayAutoDeskew = s.m_bGrayAutoDespeckle = 0;
    s.m_nGrayAutoDespeckleSize = 1;
  }
  if (out < 3 || out > 6) {
    s.m_bColorAutoDeskew = s.m_bColorAutoDespeckle = 0;
    s.m_nColorAutoDespeckleSize = 1;
  }
  if (out == 5) s.m_bSaveFullColor = 0;
  UpdateRunButtons();
  if (out == 1) {
    const int r = s.m_nResolution;
    // Output 1 accepts 200, 300, 400 and 600. Any other value, such as 240, gives way to
    // m_nResolutionDefault before the resolution list is rebuilt below.
    if (r < 200 || (r != 200 && r != 300 && r != 400 && r != 600)) s.m_nResolution = s.m_nResolutionDefault;
    s.m_bRapidScanMode = 0;
  }
  if (m_pDocumentPage) m_pDocumentPage->UpdateResolutionList();
  for (CScanPage* page : {m_pFilePage.get(), m_pFilterPage.get(), m_pDocumentPage.get()})
    if (page) page->UpdateControls();
}

// Sends the loading and front edge choices of the settings to the scanner: 0 for manual loading,
// otherwise the delay itself, then -2 or -1 for front edge detection on or off. With neither
// feature the scanner is not opened, and a failed open ends the call without a message.
void CScanImageDialog::SendStageModes() {
  const CScanSettings& s = m_settings;
  if (!s.m_bHasManualLoading && !s.m_bHasFrontEdgeDetect) return;
  NKScannerInfo info{};
  // With automatic SCSI detection -1 is passed in place of an ID. NKClose below pairs with a
  // successful open only.
  if (exports_.NKOpen(s.m_strDeviceName.c_str(), s.m_bAutoScsiDetect ? -1 : s.m_nScsiId, &info) != 0) return;
  if (s.m_bHasManualLoading)
    exports_.NKSetStageMode(static_cast<int16_t>(s.m_bManualLoading ? 0 : s.m_nAutoLoadingDelay));
  if (s.m_bHasFrontEdgeDetect) exports_.NKSetStageMode(s.m_bFrontEdgeDetecting ? -2 : -1);
  exports_.NKClose();
}

// The set is applied first because each later step reads the settings it changes: the output list,
// the pages, the run buttons and finally the modes sent to the scanner.
void CScanImageDialog::OnSelChangeSettingsSet() {
  m_nCurSettingsSet = GetItemSel(IDC_SETTINGS_SET);
  ApplySelectedSettingsSet();
  FillOutputCombo();
  UpdatePageControls();
  UpdateRunButtons();
  SendStageModes();
}

void CScanImageDialog::OnDeleteSettingsSet() {
  const int row = GetItemSel(IDC_SETTINGS_SET);
  if (row < 0) return;
  const size_t index = static_cast<size_t>(ui::GetItemData(*this, IDC_SETTINGS_SET, row));
  // Also catches a negative item value, which becomes a huge number as size_t.
  if (index >= m_pSettingsSets.size()) return;
  const ScanSettingSet& set = m_pSettingsSets[index];
  if (ui::MessageBox(ScanStrings().Format(802, set.m_strDocumentTypeName.c_str()), ui::MB_YESNO | kExclamation) !=
      ui::IDYES)
    return;
  // The error code form of remove throws nothing, so a file that cannot be deleted does not break
  // off the handler.
  std::error_code ec;
  std::filesystem::remove(set.m_strPath, ec);
  // From here on set must not be used: it refers into m_pSettingsSets, whose contents this call
  // replaces.
  ReadSettingsSets();
  FillSettingsSetCombo();
  ApplySelectedSettingsSet();
  UpdatePageControls();
}

// Shows the presets as a popup menu whose command IDs encode the position: the third preset, i =
// 2, gets 1002. The IDs 1000 to 1050 leave room for 51 entries, and further presets are left off.
// The list is kept in m_pPresets so that OnPresetCommand can turn the ID back into a preset.
void CScanImageDialog::OnDefaultSettings() {
  int count = 0;
  const DocumentTypePreset* presets = m_settings.GetPresetList(m_nModel, &count);
  m_pPresets.assign(presets, presets + count);
  std::vector<ui::MenuItem> items;
  for (int i = 0; i < count && i <= static_cast<int>(ID_PRESET_LAST - ID_PRESET_FIRST); ++i)
    items.push_back(ui::MenuItem{ID_PRESET_FIRST + static_cast<uint32_t>(i),
                                 std::string(ScanStrings().Get(static_cast<uint32_t>(m_pPresets[static_cast<size_t>(i)].nNameId))),
                                 {}});
  ui::TrackPopupMenu(items, ui::CursorPos(), ui::Route{this});
}

void CScanImageDialog::OnPresetCommand(uint32_t id) {
  const int d = static_cast<int>(id - ID_PRESET_FIRST);
  // The command may arrive before the menu has filled the list, so it is fetched here; the range
  // check has to wait for it.
  if (m_pPresets.empty()) {
    int count = 0;
    const DocumentTypePreset* presets = m_settings.GetPresetList(m_nModel, &count);
    m_pPresets.assign(presets, presets + count);
  }
  if (d < 0 || d >= static_cast<int>(m_pPresets.size())) return;
  const std::string name(ScanStrings().Get(static_cast<uint32_t>(m_pPresets[static_cast<size_t>(d)].nNameId)));
  // Titles differing only in case name one file where the file names ignore case: each match is
  // asked about, and every match gives way to the preset's file.
  std::vector<std::string> replaced;
  for (const ScanSettingSet& set : m_pSettingsSets) {
    if (strcasecmp(set.m_strDocumentTypeName.c_str(), name.c_str()) != 0) continue;
    // One refusal ends the whole command. The questions all come before ResetToPreset, so the
    // settings and files are still as they were.
    if (ui::MessageBox(ScanStrings().Format(1156, name.c_str()), ui::MB_YESNO | kExclamation) != ui::IDYES) return;
    replaced.push_back(set.m_strPath);
  }
  m_settings.ResetToPreset(m_nModel, d);
  // Taken after the reset, because the path is made from the name the settings hold by then. A
  // matching set stored at this path is kept out of the deletion, as the write below goes there.
  const std::string target = m_settings.GetDocumentTypeFilePath(m_settings.m_strDocumentTypeName);
  std::error_code ec;
  for (const std::string& path : replaced)
    if (path != target) std::filesystem::remove(path, ec);
  m_settings.WriteDocumentTypeFile(TRUE);
  // The file has to be written before the list is read again, so that the preset's set can be
  // found, selected and applied.
  ReadSettingsSets();
  FillSettingsSetCombo();
  ApplySelectedSettingsSet();
  FillOutputCombo();
  UpdatePageControls();
}

// Holds the dialog at its place and size while a scan runs.
void CScanImageDialog::OnWindowPosChanging(ui::WindowPos& pos) {
  if (m_engine.m_bScanning) pos.flags = ui::SWP_NOSIZE | ui::SWP_NOMOVE;
}

bool CScanImageDialog::OnSysCommand(uint32_t command) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing: 0xF032, from a double click on the title bar, becomes 0xF030, SC_MAXIMIZE.
  const uint32_t sc = command & 0xFFF0u;
  if (m_engine.m_bScanning && (sc == ui::SC_MAXIMIZE || sc == ui::SC_RESTORE)) return false;
  return Dialog::OnSysCommand(command);
}

bool CScanImageDialog::OnHelpInfo(uint32_t controlId) {
  uint32_t context = controlId;
  // IDOK and IDCANCEL are IDs that dialogs share, so Scan and Close get help contexts of their
  // own; any other control is looked up by its ID.
  if (controlId == ui::IDOK) context = kHelpScan;
  else if (controlId == ui::IDCANCEL) context = kHelpClose;
  ui::CurrentHelpViewer().ShowControlHelp(*this, context);
  return true;
}

}  // namespace scan
