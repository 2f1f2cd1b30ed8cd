/*
 * Gives derived dialogs one way to open the scanner; they supply the models through ServesModel.
 * OpenScanner checks the model, selects the interface and then opens, showing a message at each
 * failure, so a caller only has to stop on FALSE. After TRUE the caller owes a CloseScanner, as
 * the destructor here does not call it.
 */
#include "maintenance/ServiceScannerDialog.h"

#include "maintenance/AdjustStrings.h"
#include "platform/ui/Prompter.h"
#include "scan/NetworkTarget.h"

namespace maint {

bool ServicePanelServesModel(int model, bool with36) {
  switch (model) {
    case 25: case 27: case 29: case 31: case 33: case 34: case 35: case 38: return true;
    case 36: return with36;
    default: return model >= 40 && model <= 65;
  }
}

CServiceScannerDialog::CServiceScannerDialog(const ui::DialogTemplate& tpl, ui::Window* pParent,
                                             const AdjustExports& exports, const AdjustProgramForm& form)
    : ui::Dialog(tpl, pParent), exports_(exports), form_(form) {}

CServiceScannerDialog::~CServiceScannerDialog() = default;

BOOL CServiceScannerDialog::OpenScanner(WORD* pVersion) {
  // A model that is not served gets an empty name, so it shares the refusal of one without a
  // device name.
  const std::string device = ServesModel(m_nModelCode) ? form_.deviceName(m_nModelCode) : std::string();
  if (device.empty()) {
    ShowMessage(kIdsScannerNotFound, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), m_strShareHost.c_str(),
                                       m_strShareName.c_str()};
  exports_.NKSelectInterface(m_nInterface, &select, static_cast<int32_t>(sizeof select));
  // Asked after the interface is selected and before NKOpen, so a failed connection ends here
  // without an attempt to open.
  if (scan::HasNetworkConnectFailed()) {
    ShowMessage(kIdsScannerNotFound, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  NKScannerInfo info{};
  const int32_t result = exports_.NKOpen(device.c_str(), m_nScsiId, &info);
  if (result != 0) {
    ShowMessage(OpenFailureMessage(result), ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // A later OpenScanner on this object uses the reported id.
  m_nScsiId = info.id;
  // Written only on success; a null pVersion skips it.
  if (pVersion) *pVersion = info.firmwareVersion;
  return TRUE;
}

void CServiceScannerDialog::CloseScanner() { exports_.NKClose(); }

int CServiceScannerDialog::ShowMessage(UINT nIDText, UINT nType) {
  return ShowMessageText(form_.text(nIDText), nType);
}

int CServiceScannerDialog::ShowMessageText(const std::string& text, UINT nType) {
  return ui::CurrentPrompter().MessageBox(text, form_.text(form_.captionId), nType);
}

BOOL CServiceScannerDialog::GetDlgItemInteger(uint32_t nID, int* pValue, BOOL bQuiet, int nMin, int nMax) {
  // The lambda sends the reader's messages through ShowMessageText, which adds the caption.
  return ReadDlgItemInteger(
      *this, form_, [this](const std::string& text) { ShowMessageText(text, ui::MB_ICONEXCLAMATION); }, nID,
      pValue, bQuiet, nMin, nMax);
}

}  // namespace maint
