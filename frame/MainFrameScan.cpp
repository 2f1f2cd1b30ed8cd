// The main frame's scan commands: the Scan menu and bar, the copy pane's two buttons, the
// scanner-button launch, the scan pane (document type, folder, file name, its scan button), the
// scan-setting slots and the scans into an open document. Every scan goes through the scan
// dialog's launch seam, or to the TWAIN acquisition for a TWAIN source.

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <algorithm>
#include <filesystem>

#include "app/AppProfile.h"
#include "app/CommandIds.h"
#include "app/QUILLARNDoc.h"
#include "frame/CopyToolDlgBar.h"
#include "frame/ScanToolDialogBar.h"
#include "frame/MainFrame.h"
#include "frame/NameDialogs.h"
#include "frame/ScanSaveDialog.h"
#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"
#include "scan/DetectScanner.h"
#include "scan/ScanStrings.h"
#include "scan/ScanTwainLaunch.h"

namespace kelda {

namespace {

// Model number that stands for a TWAIN source instead of a scanner driven by the scan dialog.
constexpr int kTwainModel = 900;
// These two go into the acquisition's m_nFileType: 15 from OnScan, and 17 from ScanIntoDocument,
// which also gives a target document and an insert position.
constexpr int kTwainNewWindows = 15;
constexpr int kTwainIntoDocument = 17;

// Both ends are included, so 18 and 65 pass while the TWAIN number 900 does not.
bool IsOwnScannerModel(int model) { return model >= 18 && model <= 65; }

// Adds a slash only where none ends the text: "/scans" becomes "/scans/" and "/scans/" stays. An
// empty folder becomes "/".
std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Slots count from 1 here, so the first slot lives in the section "Scan1". The settings code reads
// the slot titles from the same sections at start.
std::string SlotSection(uint32_t slot) { return plat::Format("Scan%d", slot); }

}  // namespace

// Hands over the functions that make the panes, not the panes themselves; nothing is created here.
CMainFrame::Furniture ProgramFurniture() {
  CMainFrame::Furniture furniture;
  furniture.copyPane = MakeCopyPane;
  furniture.scanPane = MakeScanPane;
  return furniture;
}

const ui::CommandMap& CMainFrame::ScanCommands() const {
  using F = CMainFrame;
  // The map is static, so it is built on the first call and shared by all frames; it may hold
  // member pointers but nothing that belongs to one object. Several ids lead to the same handler,
  // such as the menu's scan command and the copy pane's scan button, so a change to a handler
  // reaches both.
  static const ui::CommandMap map(
      CStartupFrame::Commands(),
      {
          ui::On<F>(ID_SCAN, &F::OnScan),
          ui::On<F>(IDC_COPY_PANE_SCAN, &F::OnScan),
          ui::OnUpdate<F>(ID_SCAN, &F::OnUpdateScan),
          ui::OnUpdate<F>(IDC_COPY_PANE_SCAN, &F::OnUpdateScan),
          ui::On<F>(ID_SCAN_AND_PRINT, &F::OnScanAndPrint),
          ui::On<F>(IDC_COPY_PANE_COPY, &F::OnScanAndPrint),
          ui::OnUpdate<F>(ID_SCAN_AND_PRINT, &F::OnUpdateScanAndPrint),
          ui::OnUpdate<F>(IDC_COPY_PANE_COPY, &F::OnUpdateScanAndPrint),
          ui::On<F>(ID_SCAN_BUTTON_LAUNCH, &F::OnScannerButton),
          ui::On<F>(IDC_SCAN_PANE_SCAN, &F::OnScanPaneScan),
          ui::OnUpdate<F>(IDC_SCAN_PANE_SCAN, &F::OnUpdateScanPaneButtons),
          ui::On<F>(IDC_SCAN_PANE_BROWSE, &F::OnBrowseScanFolder),
          ui::OnUpdate<F>(IDC_SCAN_PANE_BROWSE, &F::OnUpdateScanPaneButtons),
          ui::OnNotify<F>(IDC_SCAN_PANE_DOCUMENT_TYPE, ui::CBN_SELCHANGE, &F::OnSelectDocumentType),
          ui::OnUpdate<F>(IDC_SCAN_PANE_DOCUMENT_TYPE, &F::OnUpdateDocumentType),
          ui::OnNotify<F>(IDC_SCAN_PANE_FOLDER, ui::EN_CHANGE, &F::OnScanFolderChanged),
          ui::OnUpdate<F>(IDC_SCAN_PANE_FOLDER, &F::OnUpdateScanFolder),
          ui::OnNotify<F>(IDC_SCAN_PANE_FILE_NAME, ui::EN_CHANGE, &F::OnScanFileNameChanged),
          ui::OnUpdate<F>(IDC_SCAN_PANE_FILE_NAME, &F::OnUpdateScanFileName),
          ui::OnRange<F>(ID_SCAN_SAVE_SLOT_FIRST, ID_SCAN_SAVE_SLOT_LAST, &F::OnSaveScanSlot),
          ui::OnUpdateRange<F>(ID_SCAN_SAVE_SLOT_FIRST, ID_SCAN_SAVE_SLOT_LAST, &F::OnUpdateSaveScanSlots),
          ui::OnRange<F>(ID_SCAN_SLOT_FIRST, ID_SCAN_SLOT_LAST, &F::OnLoadScanSlot),
          ui::OnUpdateRange<F>(ID_SCAN_SLOT_FIRST, ID_SCAN_SLOT_LAST, &F::OnUpdateLoadScanSlots),
      });
  return map;
}

BOOL CMainFrame::ApplyCommandLine(CScanCommandLineInfo& info) {
  // Only the address is kept, so info must live as long as this frame can scan: later scans read
  // the gamma and thread from it and write the exit code into it. It is set before the base class
  // runs, so that a scan started from there already finds it.
  scanCommandLine_ = &info;
  return CStartupFrame::ApplyCommandLine(info);
}

// With detection on, model 900 is not final, because DetectForScan may still replace it. Only with
// detection off does a scan go straight to TWAIN.
bool CMainFrame::IsTwainWithoutDetection() const { return m_nScannerModel == kTwainModel && !m_bAutoModelDetect; }

// The count comes from the list that OnUpdateDocumentType last read, so it changes only when that
// handler refreshes the box.
bool CMainFrame::HasDocumentTypes() { return m_nDocumentTypeCount > 0; }

// ---- The steps every scan shares ----

BOOL CMainFrame::CheckScanFolder(bool onlyWithVisiblePane) {
  // Without document types the pane offers no folder to correct, so nothing is checked. The
  // commands outside the pane also skip the check while the pane is hidden; the pane's own scan
  // button passes false and always gets it.
  if (!HasDocumentTypes()) return TRUE;
  if (onlyWithVisiblePane && !(m_pScanPane && m_pScanPane->IsPaneVisible())) return TRUE;
  // The completed folder is written back into the settings, so callers that go on use it with its
  // closing slash.
  m_scanSettings.m_strDirectoryName = WithSeparator(m_scanSettings.m_strDirectoryName);
  std::error_code ec;
  // The overload with an error code does not throw; a folder that cannot be examined counts as
  // missing.
  if (std::filesystem::is_directory(m_scanSettings.m_strDirectoryName, ec)) return TRUE;
  ui::MessageBox(scan::ScanStrings().Get(IDS_FOLDER_MISSING), ui::MB_ICONEXCLAMATION);
  if (m_pScanPane) {
    m_pScanPane->FocusItem(IDC_SCAN_PANE_FOLDER);
    m_pScanPane->SelectItemText(IDC_SCAN_PANE_FOLDER);
  }
  return FALSE;
}

BOOL CMainFrame::DetectForScan() {
  // With detection off, the configured model is taken without asking the device.
  if (!m_bAutoModelDetect) return TRUE;
  // Detection works on local copies. If it fails, the frame keeps its model, interface and device
  // name unchanged.
  int model = m_nScannerModel;
  short interfaceCode = static_cast<short>(m_scanSettings.m_nInterface);
  std::string device;
  if (!scan::DetectScanner(&model, &interfaceCode, &device, TRUE, m_scanSettings.m_bFactoryMode)) return FALSE;
  // SetModel runs only for a real change, because it resets settings the user or the command line
  // has made.
  if (model != m_nScannerModel) {
    m_nScannerModel = model;
    m_scanSettings.SetModel(model, FALSE);
    // The model change resets the gamma a command line gave.
    if (scanCommandLine_ && scanCommandLine_->m_nGamma != 0) m_scanSettings.m_nGammaOverride = scanCommandLine_->m_nGamma;
  }
  m_scanSettings.m_nInterface = interfaceCode;
  m_scanSettings.m_strDeviceName = device;
  SetNetworkConnect(FALSE);
  return TRUE;
}

// Fills the part of a request that all scans share; callers add their own fields afterwards, such
// as the target document. pSettings points at the frame's live settings, while the dialog's
// outcome comes back separately in a ScanDialogResult and counts only once TakeScanResult has
// copied it.
void CMainFrame::MakeScanRequest(scan::ScanDialogRequest& request, BOOL scanStart, BOOL buttonLaunch, BOOL mail) {
  request.nModel = m_nScannerModel;
  request.pSettings = &m_scanSettings;
  request.bFullColor = m_bFullColor;
  request.bNoColorAdjust = m_bNoColorAdjust;
  request.bNoColorMatching = m_bNoColorMatching;
  request.bNoGapAdjust = m_bNoGapAdjust;
  request.bNoHardwareStitch = m_bNoHardwareStitch;
  request.bNoParallelScan = m_bNoParallelScan;
  request.bNoConfirmDialog = m_bNoConfirmDialog;
  request.bPerformanceLog = m_bPerformanceLog;
  request.bRKQCompatibleMode = m_bRKQCompatibleMode;
  request.bOverwrite = m_bOverwrite;
  // OnScanAndPrint passes FALSE and so leaves the request's mail fields at their defaults.
  if (mail) {
    request.bMailAvailable = !m_strMailName.empty();
    // The values are matched to the account's fields by position alone, so their order must follow
    // the declaration of ScanMailAccount.
    request.mail = scan::ScanMailAccount{m_strMailName,        m_strMailAccount,       m_strMailPassword,
                                         m_strMailFrom,        m_nMailIntervalTime,    m_nMailTimeOut,
                                         m_bMailNotifyComplete, m_strMailNotifyAddress, m_strMailPopServer,
                                         m_nMailPopPort,       m_strMailSmtpServer,    m_nMailSmtpPort};
  }
  request.bScanStart = scanStart;
  request.bButtonLaunch = buttonLaunch;
  // Without a command line the thread value is 0.
  request.nThread = scanCommandLine_ ? scanCommandLine_->m_nThread : 0;
}

BOOL CMainFrame::TakeScanResult(const scan::ScanDialogResult& result, BOOL writeSettingSet) {
  // Scanned pages count even when the dialog was not closed with OK: a cancel after 3 pages is
  // taken, a cancel after 0 pages is not.
  const BOOL taken = result.nResult == ui::IDOK || result.nPagesScanned > 0;
  if (taken) {
    m_scanSettings.CopyFrom(result.settings);
    m_scanSettings.WritePaperSizes();
    // ScanIntoDocument passes FALSE, since it puts the frame's own folder and file fields back
    // only after this call has returned.
    if (writeSettingSet) m_scanSettings.WriteDocumentTypeFile(FALSE);
    // The exit code of a run that scanned.
    if (scanCommandLine_) scanCommandLine_->m_nError = 1;
  }
  // Set for a refused result too. The pane's update handlers see the flags on their next run,
  // rewrite the controls from the settings and clear them.
  m_bRefreshDocTypes = m_bRefreshFolder = m_bRefreshFileName = TRUE;
  return taken;
}

// ---- The commands ----

void CMainFrame::OnScan() {
  if (CheckScanFolder(true)) {
    // This path uses neither detection nor the scan dialog, and so makes no ScanDialogRequest.
    if (IsTwainWithoutDetection()) {
      scan::TwainAcquisition twain;
      twain.m_bContinuous = m_scanSettings.m_bTwainContinueScan;
      twain.m_nFileType = kTwainNewWindows;
      twain.m_strFolder = m_scanSettings.m_strDirectoryName;
      twain.m_strFileName = m_scanSettings.m_strFileName;
      if (scan::AcquireTwain(twain)) {
        // The acquisition may have changed folder and name; they are taken over only when it
        // succeeds.
        m_scanSettings.m_strDirectoryName = twain.m_strFolder;
        m_scanSettings.m_strFileName = twain.m_strFileName;
        if (scanCommandLine_) scanCommandLine_->m_nError = 1;
      }
    } else if (DetectForScan() && (IsOwnScannerModel(m_nScannerModel) || !m_bScannerButton)) {
      // A launch by the scanner's button gets here only for the models 18 to 65. Any other scan
      // gets here with whatever model detection left, including 900.
      scan::ScanDialogRequest request;
      // Both flags still hold the values of the launch at this point; they are cleared at the end
      // of the method.
      MakeScanRequest(request, m_bScanStart, m_bScannerButton, TRUE);
      scan::ScanDialogResult result;
      scan::RunScanDialog(request, result);
      // TakeScanResult has to stand first in the condition: it copies the result into the settings
      // that SaveSettings then writes. Saving is tied to detection, which may have put in a new
      // model.
      if (TakeScanResult(result, TRUE) && m_bAutoModelDetect) SaveSettings();
    }
  }
  // Also after a refused folder or a failed detection: a later scan the user starts is never
  // taken for the command line's or the button's.
  m_bScanStart = m_bScannerButton = FALSE;
}

// There is no TWAIN branch here; OnUpdateScanAndPrint disables the command for that case. The
// request differs from OnScan's in asking for a print and in carrying no mail account.
void CMainFrame::OnScanAndPrint() {
  if (!CheckScanFolder(true) || !DetectForScan()) return;
  scan::ScanDialogRequest request;
  MakeScanRequest(request, FALSE, FALSE, FALSE);
  request.bPrintAfterScan = TRUE;
  scan::ScanDialogResult result;
  // A dialog that gives no printer back leaves the frame's as it was.
  result.settings.m_hDevNames = plat::CopyDevNames(m_scanSettings.m_hDevNames.get());
  result.settings.m_hDevMode = plat::CopyDevMode(m_scanSettings.m_hDevMode.get());
  scan::RunScanDialog(request, result);
  TakeScanResult(result, TRUE);
  // The dialog worked on copies of the printer blocks; the frame keeps the dialog's.
  m_scanSettings.m_hDevNames = std::move(result.settings.m_hDevNames);
  // Moved only after TakeScanResult, which still reads result.settings in its CopyFrom. The blocks
  // are taken over whether or not the scan itself was.
  m_scanSettings.m_hDevMode = std::move(result.settings.m_hDevMode);
  if (m_bAutoModelDetect) SaveSettings();
}

void CMainFrame::OnScannerButton() {
  if (CheckScanFolder(true) && DetectForScan()) {
    // The button names its scanner: detection stays off, also for the next start.
    m_bAutoModelDetect = FALSE;
    // For a model outside 18 to 65 no dialog opens, but detection has been switched off by then.
    if (IsOwnScannerModel(m_nScannerModel)) {
      scan::ScanDialogRequest request;
      MakeScanRequest(request, TRUE, TRUE, TRUE);
      scan::ScanDialogResult result;
      scan::RunScanDialog(request, result);
      TakeScanResult(result, TRUE);
    }
  }
  // Reached on every path, so a failed folder check or detection cannot leave the flags set for
  // the next scan.
  m_bScanStart = m_bScannerButton = FALSE;
}

void CMainFrame::OnScanPaneScan() {
  // Unlike the menu commands, this one checks the folder whether or not the pane is visible.
  if (HasDocumentTypes() && !CheckScanFolder(false)) return;
  if (IsTwainWithoutDetection()) return;
  if (!DetectForScan()) return;
  // The type's settings without its file part: the folder and name typed in the pane stay.
  if (m_pScanPane) {
    // The row's item data is its index in the document type list, which is what ApplyDocumentType
    // expects. An empty box has the row -1 and applies nothing.
    if (auto* combo = m_pScanPane->ItemAs<QComboBox>(IDC_SCAN_PANE_DOCUMENT_TYPE); combo && combo->currentIndex() >= 0)
      m_scanSettings.ApplyDocumentType(combo->currentData().toInt(), FALSE);
  }
  scan::ScanDialogRequest request;
  // The first flag is TRUE: a scan from the pane asks the dialog to start at once, as the scanner
  // button does, without claiming to be a button launch.
  MakeScanRequest(request, TRUE, FALSE, TRUE);
  scan::ScanDialogResult result;
  scan::RunScanDialog(request, result);
  TakeScanResult(result, TRUE);
}

// Adds pages to an open document at pageIndex and reports whether a scan was taken. Both ways,
// TWAIN and dialog, name the output after the document, not after the frame's file setting.
BOOL CMainFrame::ScanIntoDocument(CQUILLARNDoc* document, int pageIndex) {
  if (!document) return FALSE;
  if (IsTwainWithoutDetection()) {
    scan::TwainAcquisition twain;
    twain.m_bContinuous = m_scanSettings.m_bTwainContinueScan;
    twain.m_nFileType = kTwainIntoDocument;
    twain.m_strFolder = m_scanSettings.m_strDirectoryName;
    twain.m_strFileName = document->GetFileDisplayName();
    twain.m_pTargetDoc = document;
    twain.m_nInsertPage = pageIndex;
    if (!scan::AcquireTwain(twain)) return FALSE;
    if (scanCommandLine_) scanCommandLine_->m_nError = 1;
    return TRUE;
  }
  // Remembered before detection, because a changed model calls SetModel on the same settings
  // object.
  const std::string folder = m_scanSettings.m_strDirectoryName, fileName = m_scanSettings.m_strFileName;
  const int fileType = m_scanSettings.m_nFileType;
  const BOOL autoFileName = m_scanSettings.m_bAutoFileName, directFileSave = m_scanSettings.m_bDirectFileSave;
  if (!DetectForScan()) return FALSE;

  scan::ScanDialogRequest request;
  MakeScanRequest(request, FALSE, FALSE, TRUE);
  request.pTargetDoc = document;
  request.nInsertPage = pageIndex;
  // The type follows the document's current page, converted by GetMultiPageType. In a document
  // without pages an index of 0 fails the test against a count of 0, and the frame's own file type
  // is used.
  const int current = document->GetCurrentPage();
  if (current >= 0 && current < document->GetPageCount())
    request.nFileType = document->GetMultiPageType(document->GetPage(current).m_nFileType);
  else
    request.nFileType = fileType;
  request.strFileName = document->GetFileDisplayName();
  scan::ScanDialogResult result;
  scan::RunScanDialog(request, result);

  const BOOL taken = TakeScanResult(result, FALSE);
  // Only a taken result has overwritten the settings, so only then is there something to put back.
  if (taken) {
    // Scanning into a document never moves the frame's own output on.
    m_scanSettings.m_strDirectoryName = folder;
    m_scanSettings.m_strFileName = fileName;
    m_scanSettings.m_nFileType = fileType;
    m_scanSettings.m_bAutoFileName = autoFileName;
    m_scanSettings.m_bDirectFileSave = directFileSave;
  }
  return taken;
}

// ---- Update handlers ----

void CMainFrame::OnUpdateScan(ui::CommandState& state) { state.Enable(true); }

// Scan and print works only through the scan dialog, which a TWAIN source without detection does
// not use.
void CMainFrame::OnUpdateScanAndPrint(ui::CommandState& state) { state.Enable(!IsTwainWithoutDetection()); }

void CMainFrame::OnUpdateScanPaneButtons(ui::CommandState& state) {
  // Scan and browse both act on the folder of a document type, so they need at least one type.
  state.Enable(!IsTwainWithoutDetection() && HasDocumentTypes());
}

// ---- The scan pane ----

void CMainFrame::OnUpdateDocumentType(ui::CommandState& state) {
  auto* combo = m_pScanPane ? m_pScanPane->ItemAs<QComboBox>(IDC_SCAN_PANE_DOCUMENT_TYPE) : nullptr;
  if (m_nScannerModel == kTwainModel) {
    // The flag makes the box be cleared once and not on every update. With detection on, the flag
    // stays set for the time when the list is needed.
    if (!m_bAutoModelDetect && m_bRefreshDocTypes) {
      if (combo) combo->clear();
      m_bRefreshDocTypes = FALSE;
    }
    state.Enable(false);
    return;
  }
  // While detection is on, the list stays disabled and the refresh pending, since the model may
  // still change; the box is filled once detection is off.
  if (m_bAutoModelDetect) {
    state.Enable(false);
    return;
  }
  if (m_bRefreshDocTypes) {
    // Rebuilds the list once for each request. The count must be renewed together with the
    // pointer, as other handlers decide by the count whether types exist; a null list counts as 0.
    m_nDocumentTypeSel = -1;
    if (combo) combo->clear();
    int count = 0;
    m_pDocumentTypes = m_scanSettings.GetDocumentTypeList(&count);
    m_nDocumentTypeCount = m_pDocumentTypes ? count : 0;
    if (combo) {
      for (int i = 0; i < m_nDocumentTypeCount; ++i)
        combo->addItem(QString::fromStdString(m_pDocumentTypes[i].m_strDocumentTypeName), i);
      if (m_nDocumentTypeCount > 0) {
        // Finds the row by the exact name in the settings. With types A, B and C, the name "B"
        // gives row 1, and a name that is not in the list falls back to row 0.
        const int match = combo->findText(QString::fromStdString(m_scanSettings.m_strDocumentTypeName), Qt::MatchExactly);
        m_nDocumentTypeSel = match >= 0 ? match : 0;
        combo->setCurrentIndex(m_nDocumentTypeSel);
      }
    }
    m_bRefreshDocTypes = FALSE;
  }
  state.Enable(HasDocumentTypes());
}

// A type picked by the user brings its folder and file name along, in contrast to OnScanPaneScan,
// which keeps what was typed. Both edits are therefore marked for a refresh.
void CMainFrame::OnSelectDocumentType() {
  auto* combo = m_pScanPane ? m_pScanPane->ItemAs<QComboBox>(IDC_SCAN_PANE_DOCUMENT_TYPE) : nullptr;
  if (!combo) return;
  m_nDocumentTypeSel = combo->currentIndex();
  // Qt reports -1 for a box without a selection, for example after clear().
  if (m_nDocumentTypeSel == -1) return;
  m_scanSettings.ApplyDocumentType(combo->itemData(m_nDocumentTypeSel).toInt(), TRUE);
  m_bRefreshFolder = m_bRefreshFileName = TRUE;
}

namespace {

// The folder and file-name edits share one rule; only the setting and the flag differ.
void UpdatePaneEdit(ui::Pane* pane, uint32_t id, bool twainOnly, bool hasTypes, BOOL& refresh,
                    const std::string& value, ui::CommandState& state) {
  if (twainOnly) {
    if (refresh) {
      // Emptying the edit does not erase the stored setting: the change handlers below ignore an
      // empty text.
      if (pane) pane->SetItemText(id, "");
      refresh = FALSE;
    }
    state.Enable(false);
    return;
  }
  // No pending refresh: the text belongs to the user and only the enabled state follows the types.
  if (!refresh) {
    state.Enable(hasTypes);
    return;
  }
  // Without document types the edit shows nothing, even if the settings still hold a value.
  const std::string text = hasTypes ? value : std::string();
  // Equal text is not written again, which spares a needless change notice to the handlers below.
  if (pane && pane->GetItemText(id) != text) pane->SetItemText(id, text);
  refresh = FALSE;
}

}  // namespace

void CMainFrame::OnUpdateScanFolder(ui::CommandState& state) {
  UpdatePaneEdit(m_pScanPane, IDC_SCAN_PANE_FOLDER, IsTwainWithoutDetection(), HasDocumentTypes(), m_bRefreshFolder,
                 m_scanSettings.m_strDirectoryName, state);
}

void CMainFrame::OnUpdateScanFileName(ui::CommandState& state) {
  UpdatePaneEdit(m_pScanPane, IDC_SCAN_PANE_FILE_NAME, IsTwainWithoutDetection(), HasDocumentTypes(), m_bRefreshFileName,
                 m_scanSettings.m_strFileName, state);
}

void CMainFrame::OnScanFolderChanged() {
  // Each edit of the text is stored as typed, half-finished paths included; CheckScanFolder adds
  // the slash and tests the folder when a scan starts. No refresh is requested, so the edit is not
  // rewritten while the user types.
  if (!m_pScanPane) return;
  // An emptied edit keeps the folder the settings had.
  if (std::string text = m_pScanPane->GetItemText(IDC_SCAN_PANE_FOLDER); !text.empty())
    m_scanSettings.m_strDirectoryName = std::move(text);
}

void CMainFrame::OnScanFileNameChanged() {
  if (!m_pScanPane) return;
  if (std::string text = m_pScanPane->GetItemText(IDC_SCAN_PANE_FILE_NAME); !text.empty())
    m_scanSettings.m_strFileName = std::move(text);
}

// A cancelled choice changes nothing. After a choice only the setting is written; the edit follows
// through the refresh flag at its next update.
void CMainFrame::OnBrowseScanFolder() {
  std::string chosen;
  if (!BrowseForFolder(m_scanSettings.m_strDirectoryName, this, &chosen)) return;
  m_scanSettings.m_strDirectoryName = WithSeparator(chosen);
  m_bRefreshFolder = TRUE;
}

// ---- Scan-setting slots ----

void CMainFrame::UpdateSlotMenu(ui::CommandState& state, uint32_t first, bool load) {
  // The number comes from the profile without a range check, so it is clamped here: -3 shows no
  // slots, and anything above kScanSlotCount shows them all.
  const int shown = std::clamp(m_nScanSettingList, 0, kScanSlotCount);
  // Saving is possible into any slot, while loading needs a slot that is both shown and saved. The
  // slot counts from 0 here.
  const auto slotUsable = [&](uint32_t id) {
    const int slot = static_cast<int>(id - first);
    return !load || (slot < shown && m_bScanSlotSaved[static_cast<size_t>(slot)]);
  };
  QMenu* menu = state.Menu();
  // The handler runs for each id of the range, but only the first one rebuilds the menu.
  if (menu && state.id == first) {
    // The popup is rebuilt from the slots each time it is shown.
    for (QAction* a : menu->actions()) {
      // Entries outside the range stay. QMenu::actions returns its own list, so removing an action
      // does not disturb the loop.
      const uint32_t id = a->data().toUInt();
      if (id >= first && id < first + kScanSlotCount) menu->removeAction(a);
    }
    for (int i = 0; i < shown; ++i) {
      const uint32_t id = first + static_cast<uint32_t>(i);
      ui::SetActionText(id, m_strScanSlotTitle[static_cast<size_t>(i)]);
      QAction* a = ui::Action(id);
      // In the save menu each shown slot is enabled at once; in the load menu they start disabled,
      // and the next loop enables those that are saved.
      a->setEnabled(!load);
      menu->addAction(a);
    }
    for (int i = 0; i < shown && load; ++i) {
      const uint32_t id = first + static_cast<uint32_t>(i);
      ui::Action(id)->setEnabled(slotUsable(id));
    }
  }
  // Applies to every id of the range, also when the menu was not rebuilt in this call.
  state.Enable(slotUsable(state.id));
}

void CMainFrame::OnUpdateSaveScanSlots(ui::CommandState& state) { UpdateSlotMenu(state, ID_SCAN_SAVE_SLOT_FIRST, false); }

void CMainFrame::OnUpdateLoadScanSlots(ui::CommandState& state) { UpdateSlotMenu(state, ID_SCAN_SLOT_FIRST, true); }

void CMainFrame::OnSaveScanSlot(uint32_t id) {
  // The third id of the range gives slot 3, index 2 in the arrays and the section "Scan3".
  const uint32_t slot = id - ID_SCAN_SAVE_SLOT_FIRST + 1;
  const size_t index = slot - 1;
  CScanSaveDialog dialog(this);
  dialog.m_strTitle = m_strScanSlotTitle[index];
  // On cancel neither the title in memory nor the profile has been touched.
  if (dialog.DoModal() != ui::IDOK) return;
  m_strScanSlotTitle[index] = dialog.m_strTitle;
  m_bScanSlotSaved[index] = TRUE;
  // The title does more than name the slot: at the next start, a slot counts as saved only if its
  // stored title is not empty.
  AppProfile().WriteString(SlotSection(slot), "Title", dialog.m_strTitle);
  SaveScanSection(AppProfile(), SlotSection(slot), {m_scanSettings, m_nScannerModel, m_bAutoModelDetect});
}

// Replaces the scan settings, the model and the detection mode together, so a slot can switch the
// frame to another scanner. Title and saved mark stay as they are.
void CMainFrame::OnLoadScanSlot(uint32_t id) {
  const uint32_t slot = id - ID_SCAN_SLOT_FIRST + 1;
  LoadScanSection(AppProfile(), SlotSection(slot), {m_scanSettings, m_nScannerModel, m_bAutoModelDetect});
  // Another model can have another list of document types, so the whole pane is refreshed.
  m_bRefreshDocTypes = m_bRefreshFolder = m_bRefreshFileName = TRUE;
}

}  // namespace kelda
