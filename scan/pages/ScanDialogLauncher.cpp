/*
 * Turns a launch request into one modal run of the scan dialog. The installed launcher passes the
 * request and result to RunScanImageDialog, which builds a dialog on the stack, fills its settings
 * and engine through ApplyScanDialogRequest, runs it and copies the outcome back. The request must
 * be applied before DoModal, and the result read before the function ends, because settings and
 * engine belong to the dialog.
 */
#include "scan/pages/ScanDialogLauncher.h"

#include "scan/ScanDialogLaunch.h"
#include "scan/pages/ScanImageDialog.h"

namespace scan {

void ApplyScanDialogRequest(const ScanDialogRequest& r, CScanImageDialog& dialog) {
  CScanSettings& s = dialog.m_settings;
  // pSettings is dereferenced unchecked, so a request must carry a record. The copy comes first so
  // that the request's own flags below win over the copied ones.
  s.CopyFrom(*r.pSettings);
  s.m_bNoColorAdjust = r.bNoColorAdjust;
  s.m_bNoColorMatching = r.bNoColorMatching;
  s.m_bNoGapAdjust = r.bNoGapAdjust;
  s.m_bNoHardwareStitch = r.bNoHardwareStitch;
  s.m_bNoParallelScan = r.bNoParallelScan;
  s.m_bNoConfirmDialog = r.bNoConfirmDialog;
  s.m_bPerformanceLog = r.bPerformanceLog;
  s.m_bRkqCompatibleMode = r.bRKQCompatibleMode;
  s.m_bCopyMode = r.bPrintAfterScan;
  s.m_bHasMailName = r.bMailAvailable;
  // Without an account the mail fields stay as CopyFrom left them.
  if (r.mail) {
    const ScanMailAccount& m = *r.mail;
    s.m_strMailName = m.m_strMailName;
    s.m_strMailAccount = m.m_strMailAccount;
    s.m_strMailPassword = m.m_strMailPassword;
    s.m_strMailFrom = m.m_strMailFrom;
    s.m_nMailIntervalTime = m.m_nMailIntervalTime;
    s.m_nMailTimeOut = m.m_nMailTimeOut;
    s.m_bMailNotifyComplete = m.m_bMailNotifyComplete;
    s.m_strMailNotifyAddress = m.m_strMailNotifyAddress;
    s.m_strMailPopServer = m.m_strMailPopServer;
  }
  CScanEngine& e = dialog.m_engine;
  e.m_bAutoStart = r.bScanStart;
  e.m_bDeviceEventScan = r.bButtonLaunch;
  e.m_bNoOverwritePrompt = r.bOverwrite;
  e.m_pTargetDoc = r.pTargetDoc;
  e.m_nInsertPage = r.nInsertPage;
  // File type and name follow the request only when it has a target document.
  if (r.pTargetDoc) {
    s.m_nFileType = r.nFileType;
    s.m_strFileName = r.strFileName;
  }
}

void RunScanImageDialog(const ScanDialogRequest& request, ScanDialogResult& result,
                        const CScanImageDialog::DocumentHooks& documents) {
  CScanImageDialog dialog(request.nModel);
  ApplyScanDialogRequest(request, dialog);
  dialog.m_documentHooks = documents;
  // The copied settings may already hold a page count, so the run is measured as a difference: 12
  // before and 15 after gives 3.
  const int before = dialog.m_settings.m_nPagesDone;
  const int code = dialog.DoModal();
  result.nResult = code == ui::IDOK ? ui::IDOK : ui::IDCANCEL;
  result.nPagesScanned = dialog.m_settings.m_nPagesDone - before;
  // The user paper sizes typed on the document page live in the dialog's paper list.
  if (result.nResult == ui::IDOK || result.nPagesScanned > 0) dialog.m_settings.WritePaperSizes();
  // The settings go back after a cancel too.
  result.settings.CopyFrom(dialog.m_settings);
}

void InstallScanDialogLauncher(CScanImageDialog::DocumentHooks documents) {
  SetScanDialogLauncher([documents = std::move(documents)](const ScanDialogRequest& request, ScanDialogResult& result) {
    RunScanImageDialog(request, result, documents);
  });
}

}  // namespace scan
