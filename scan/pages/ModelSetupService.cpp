/*
 * Copies the caller's values into a dialog on the stack, runs it modally and copies them back only
 * when it ends with OK, so any other result leaves them untouched. The exports and the TWAIN
 * client are just handed on to the dialog.
 */
#include "scan/pages/ModelSetupService.h"

#include <algorithm>

#include "platform/ui/Prompter.h"
#include "scan/pages/ScanSetupDialog.h"

namespace scan {

int RunModelSetup(kelda::ModelSetupValues& v, const ScanExports* exports, CTwainControl* twain) {
  CScanSetupDialog dlg(nullptr, exports, twain);
  dlg.m_nModel = v.nModel;
  dlg.m_bAutoDetect = v.bAutoDetect;
  dlg.m_nScsiId = v.nScsiId;
  dlg.m_bTwainContinue = v.bTwainContinueScan;
  dlg.m_nInterface = v.nInterface;
  dlg.m_strAddress = v.strIpAddress;
  dlg.m_strServerName = v.strScannerName;
  dlg.m_strDeviceName = v.strInterface2;
  dlg.m_bNetworkConnect = v.bNetworkConnect;
  dlg.m_nAddress = static_cast<uint32_t>(v.nAddress);
  std::copy(v.node.begin(), v.node.end(), dlg.m_abNodeAddress.begin());
  dlg.m_bFactoryMode = v.bFactoryMode;
  if (dlg.DoModal() != ui::IDOK) return ui::IDCANCEL;
  // Device name and factory mode only go in: strInterface2 and bFactoryMode keep the caller's
  // values even after OK.
  v.nModel = dlg.m_nModel;
  v.bAutoDetect = dlg.m_bAutoDetect;
  v.nScsiId = dlg.m_nScsiId;
  v.bTwainContinueScan = dlg.m_bTwainContinue;
  v.nInterface = dlg.m_nInterface;
  v.strIpAddress = dlg.m_strAddress;
  v.strScannerName = dlg.m_strServerName;
  v.bNetworkConnect = dlg.m_bNetworkConnect;
  v.nAddress = static_cast<int>(dlg.m_nAddress);
  std::copy(dlg.m_abNodeAddress.begin(), dlg.m_abNodeAddress.end(), v.node.begin());
  return ui::IDOK;
}

}  // namespace scan
