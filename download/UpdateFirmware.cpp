#include "download/UpdateFirmware.h"

#include "download/DownloadDialog.h"
#include "download/DownloadStrings.h"
#include "platform/core/InstanceLock.h"
#include "platform/ui/Prompter.h"

namespace dl {

void RunUpdateFirmware(int nModel, int nScsiId) {
  ui::SetPromptCaption(std::string(DownloadText(IDS_TITLE)));
  plat::InstanceLock lock(kInstanceLockName);
  // A lock that cannot be made at all keeps nobody out, as a mutex that could not be created.
  if (!lock.TryAcquire() && lock.Error() == 0) {
    ui::MessageBox(DownloadText(IDS_ALREADY_RUNNING), ui::MB_ICONEXCLAMATION);
    return;
  }
  if (!IsAcceptedModel(nModel) || !IsAcceptedScsiId(nScsiId)) {
    ui::MessageBox(DownloadText(IDS_INTERNAL_ERROR), ui::MB_ICONEXCLAMATION);
    return;
  }
  CDownloadDialog dlg(nullptr);
  dlg.m_nModel = nModel;
  dlg.m_nScsiId = nScsiId;
  dlg.DoModal();
}

}  // namespace dl
