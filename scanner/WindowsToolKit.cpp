#include "scanner/WindowsToolKit.h"

namespace nk {

int32_t CWindowsToolKit::CountDevices() {
  adapterCount_ = 0;
  return adapterCount_;
}

int32_t CWindowsToolKit::SelectDevice(int32_t adapter, int32_t target) {
  const int32_t common = CommonSelect(adapter, target);
  if (common != kTkOk) return common;
  // No port of the adapter can be opened.
  DeselectDevice();
  return kTkNoDevice;
}

int32_t CWindowsToolKit::ExecuteCommand(int32_t, const BYTE*, int32_t, BYTE*, int32_t, const BYTE*) {
  return kTkNotSelected;
}

}  // namespace nk
