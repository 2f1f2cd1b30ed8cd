/*
 * Stands in for a transport that has no adapters: selecting a device fails and no command is
 * carried out.
 */
#include "scanner/AdaptecToolKit.h"

namespace nk {

int32_t CAdaptecToolKit::CountDevices() {
  adapterCount_ = 0;
  return adapterCount_;
}

BOOL CAdaptecToolKit::IsTransportReady() { return CountDevices() > 0; }

int32_t CAdaptecToolKit::SelectDevice(int32_t adapter, int32_t target) {
  const int32_t common = CommonSelect(adapter, target);
  if (common != kTkOk) return common;
  if (CountDevices() <= 0) {
    // CommonSelect has already succeeded here, so the selection is undone before the error is
    // returned.
    DeselectDevice();
    return kTkNotAvailable;
  }
  if (adapter < 0 || adapter > adapterCount_) {
    DeselectDevice();
    return kTkOutOfRange;
  }
  return kTkOk;
}

int32_t CAdaptecToolKit::ExecuteCommand(int32_t, const BYTE*, int32_t, BYTE*, int32_t, const BYTE*) {
  return IsSelected() ? kTkNotAvailable : kTkNotSelected;
}

}  // namespace nk
