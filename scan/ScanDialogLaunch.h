#pragma once
// The one road from the main frame's scan commands to the modal scan dialog. The frame fills a
// ScanDialogRequest and calls RunScanDialog; the installed launcher makes the dialog for the
// request's model, hands it the request's values, runs it modally and reports back in a
// ScanDialogResult. The program installs the scan dialog's launcher at start-up; tests install a
// double. With none installed the dialog counts as cancelled before it showed anything.
//
// Header only, so that the frame and the dialog share it without linking each other.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Types.h"
#include "scan/ScanSettings.h"

namespace kelda {
class CQUILLARNDoc;
}

namespace scan {

// The mail account a scan may send its file with (the frame's "Mail" values).
struct ScanMailAccount {
  std::string m_strMailName;
  std::string m_strMailAccount;
  std::string m_strMailPassword;
  std::string m_strMailFrom;
  int m_nMailIntervalTime = 0;
  int m_nMailTimeOut = 0;
  BOOL m_bMailNotifyComplete = 0;
  std::string m_strMailNotifyAddress;
  std::string m_strMailPopServer;
  int m_nMailPopPort = 0;
  std::string m_strMailSmtpServer;
  int m_nMailSmtpPort = 0;
};

// What the dialog receives, in the order the dialog takes it.
struct ScanDialogRequest {
  // The dialog's constructor argument.
  int nModel = 0;
  // The frame's settings: the dialog's record copies them with CScanSettings::CopyFrom. Never null
  // when a request is run.
  const CScanSettings* pSettings = nullptr;
  // The command-line switches of the same names.
  BOOL bFullColor = 0;
  BOOL bNoColorAdjust = 0;
  BOOL bNoColorMatching = 0;
  BOOL bNoGapAdjust = 0;
  BOOL bNoHardwareStitch = 0;
  BOOL bNoParallelScan = 0;
  BOOL bNoConfirmDialog = 0;
  BOOL bPerformanceLog = 0;
  BOOL bRKQCompatibleMode = 0;
  // "o": an existing output file is replaced without a question.
  BOOL bOverwrite = 0;
  // Scan and print. The dialog's record then also takes its own copies of the printer blocks of
  // *pSettings (m_hDevNames, m_hDevMode), and gives its blocks back in the result.
  BOOL bPrintAfterScan = 0;
  // Mail may be sent ("Mail Name" is set); the account goes into the dialog's record when given.
  BOOL bMailAvailable = 0;
  std::optional<ScanMailAccount> mail;
  // Start scanning as soon as the dialog is shown; the scan was asked for by the scanner's button.
  BOOL bScanStart = 0;
  BOOL bButtonLaunch = 0;
  // Scanning into an open document: the pages go in at nInsertPage, and the output file type and
  // name are these (unused while pTargetDoc is null).
  kelda::CQUILLARNDoc* pTargetDoc = nullptr;
  int nInsertPage = 0;
  int nFileType = 0;
  std::string strFileName;
  // The command line's "Thread", handed on to the scan's image creation.
  int nThread = 0;
  // A scan of the maintenance window: the scanner's SCSI id and the presets of its next scan
  // (output type code, resolution, option and the four preset switches).
  BOOL bAdjustScan = 0;
  int nAdjustScsiId = -1;
  int nAdjustImageType = 0;
  int nAdjustResolution = 0;
  int nAdjustOption = 0;
  int anAdjustSwitches[4] = {0, 0, 0, 0};
};

// What the frame takes back once the dialog has closed.
struct ScanDialogResult {
  // How the dialog ended: 1 (IDOK) or 2 (IDCANCEL).
  int nResult = 2;
  // Pages scanned in this run of the dialog.
  int nPagesScanned = 0;
  // The dialog's settings as they were when it closed (CopyFrom of its record; with
  // bPrintAfterScan also its printer blocks, which the dialog's record then no longer holds).
  CScanSettings settings;
};

using ScanDialogLauncher = std::function<void(const ScanDialogRequest&, ScanDialogResult&)>;

inline ScanDialogLauncher& InstalledScanDialogLauncher() {
  static ScanDialogLauncher launcher;
  return launcher;
}

// Installs the launcher (an empty one removes it) and returns the one it replaces.
inline ScanDialogLauncher SetScanDialogLauncher(ScanDialogLauncher launcher) {
  return std::exchange(InstalledScanDialogLauncher(), std::move(launcher));
}

inline void RunScanDialog(const ScanDialogRequest& request, ScanDialogResult& result) {
  result.nResult = 2;
  result.nPagesScanned = 0;
  if (const ScanDialogLauncher& launcher = InstalledScanDialogLauncher(); launcher && request.pSettings)
    launcher(request, result);
}

}  // namespace scan
