#include "scan/pages/ScanPage.h"

#include "platform/ui/ControlItems.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanOptionTabCtrl.h"

namespace scan {
namespace {

ui::DialogTemplate StandInTemplate(uint32_t id) { return ui::DialogTemplate{id, "", 275, 249, {}}; }

}  // namespace

CScanPage::CScanPage(const ui::DialogTemplate& tpl) : Dialog(tpl) {}

void CScanPage::EnableControls(BOOL enable) {
  for (uint32_t id : ItemIds()) EnableItem(id, enable != 0);
  if (enable) UpdateControls();
}

BOOL CScanPage::PrepareScanArea(BOOL, BOOL) { return TRUE; }

void CScanPage::OnCancel() {
  if (m_pScanDialog) ui::PostClose(*m_pScanDialog);
}

void CScanPage::SelectSelf() {
  if (!m_pTabCtrl) return;
  const int index = m_pTabCtrl->FindPage(this);
  if (index >= 0) m_pTabCtrl->SelectPage(index);
}

CStandInPage::CStandInPage(uint32_t templateId, bool documentPage)
    : CScanPage(StandInTemplate(templateId)), document_(documentPage) {}

BOOL CStandInPage::PrepareScanArea(BOOL scannerOpen, BOOL noDetection) {
  if (!document_ || !m_pScanDialog) return TRUE;
  return m_pScanDialog->m_engine.PrepareScanArea(scannerOpen, noDetection);
}

}  // namespace scan
