#include "maintenance/OwnerDisablingDialog.h"

#include "platform/ui/Frame.h"
#include "platform/ui/Pump.h"

namespace maint {

COwnerDisablingDialog::COwnerDisablingDialog(const ui::DialogTemplate& tpl) : ui::Dialog(tpl) {}

COwnerDisablingDialog::~COwnerDisablingDialog() {
  // A window still open is closed through DestroyWindow, so the owner is enabled again.
  DestroyWindow();
}

BOOL COwnerDisablingDialog::Create(ui::Window* pOwner) {
  owner_ = pOwner ? pOwner : ui::MainFrame();
  if (owner_ && owner_->IsCreated() && owner_->IsWindowEnabled()) {
    owner_->EnableWindow(false);
    ownerDisabled_ = TRUE;
  }
  if (!CreateWindow(pOwner)) {
    EnableOwner();
    return FALSE;
  }
  // A window of its own: the disabled owner must not take its input away.
  EnableWindow(true);
  return TRUE;
}

void COwnerDisablingDialog::EnableOwner() {
  if (ownerDisabled_ && owner_) owner_->EnableWindow(true);
  ownerDisabled_ = FALSE;
}

BOOL COwnerDisablingDialog::DestroyWindow() {
  EnableOwner();
  if (!IsCreated()) return FALSE;
  ui::Window::DestroyWindow();
  return TRUE;
}

int COwnerDisablingDialog::PumpMessages() {
  ui::PumpPending();
  return 0;
}

}  // namespace maint
