/*
 * Wraps a scanner write in a caution window and wait cursor, and hands back the write's result
 * once both are gone.
 */
#include "maintenance/AdjustStore.h"

#include "maintenance/AdjustCautionMessageDialog.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"

namespace maint {

int32_t StoreUnderCaution(CAdjustDialog& dlg, const std::function<int32_t()>& write,
                          const std::function<void(int32_t)>& after) {
  CAdjustCautionMessageDialog caution;
  caution.Create(&dlg);
  int32_t result = 0;
  {
    ui::WaitCursor wait;
    result = write();
    // Pumps messages while waiting, so windows keep responding.
    if (!dlg.m_bImmediateStore) ui::WaitPumping(kAdjustSettleMs);
    if (after) after(result);
  }
  caution.DestroyWindow();
  return result;
}

}  // namespace maint
