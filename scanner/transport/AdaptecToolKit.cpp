#include "scanner/transport/AdaptecToolKit.h"

#include <algorithm>

namespace nk {
namespace {

// ASPI reports the number of host adapters in one byte.
constexpr size_t kMaxAdapters = 255;

}  // namespace

int32_t CAdaptecToolKit::CountDevices() {
  hosts_ = ScsiGenericHosts();
  if (hosts_.size() > kMaxAdapters) hosts_.resize(kMaxAdapters);
  adapterCount_ = static_cast<int32_t>(hosts_.size());
  return adapterCount_;
}

BOOL CAdaptecToolKit::IsTransportReady() { return CountDevices() > 0; }

int32_t CAdaptecToolKit::SelectDevice(int32_t adapter, int32_t target) {
  const int32_t common = CommonSelect(adapter, target);
  if (common != kTkOk) return common;
  if (CountDevices() < 1) {
    DeselectDevice();
    return kTkNotAvailable;
  }
  // Adapters are numbered 0 to count - 1: the count itself names none.
  if (adapter < 0 || adapter >= adapterCount_) {
    DeselectDevice();
    return kTkOutOfRange;
  }
  ClearSenseArea();
  // A target without a node is found out by its first command, as ASPI finds it.
  OpenTarget(hosts_[static_cast<size_t>(adapter)], target);
  return kTkOk;
}

void CAdaptecToolKit::DeselectDevice() {
  CommonDeselect();
  CloseTarget();
}

int32_t CAdaptecToolKit::ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                                        const BYTE* outBuf) {
  if (!IsSelected()) return kTkNotSelected;
  const Outcome outcome = Issue(cdbLen, cdb, inLen, inBuf, outLen, outBuf);
  if (outcome.Good()) return kTkOk;
  if (outcome.NoTarget()) {
    TraceNoDevice();
    return kTkNoDevice;
  }
  if (outcome.CheckCondition()) return kTkCheckCondition;
  TraceError(outcome.issued ? (outcome.hostStatus ? outcome.hostStatus : outcome.status) : outcome.error);
  return kTkFailure;
}

}  // namespace nk
