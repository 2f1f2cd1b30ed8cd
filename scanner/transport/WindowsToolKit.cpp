/*
 * Selects a target behind a SCSI host and runs commands on it, keeping portOpen_ in step with the
 * base class's selection. SelectDevice must succeed before ExecuteCommand, which otherwise answers
 * kTkNotSelected, and DeselectDevice ends both states.
 */
#include "scanner/transport/WindowsToolKit.h"

#include <cerrno>

namespace nk {

bool CWindowsToolKit::PortOpens(int32_t host) {
  for (const ScsiGenericNode& node : ListScsiGenericNodes()) {
    if (node.host != host) continue;
    ScsiGenericSystem& system = CurrentScsiGenericSystem();
    const int fd = system.Open(node.device);
    if (fd < 0) continue;
    system.Close(fd);
    return true;
  }
  return false;
}

int32_t CWindowsToolKit::CountDevices() {
  // Counting stops at the first host that does not open: with hosts 0, 1 and 3 the result is 2.
  int32_t count = 0;
  while (count < kMaxPorts && PortOpens(count)) ++count;
  adapterCount_ = count;
  return count;
}

int32_t CWindowsToolKit::SelectDevice(int32_t adapter, int32_t target) {
  const int32_t common = CommonSelect(adapter, target);
  if (common != kTkOk) return common;
  if (portOpen_) return kTkBusy;
  // The common selection has already succeeded here, so a port that will not open must undo it.
  if (adapter < 0 || !PortOpens(adapter)) {
    DeselectDevice();
    return kTkNoDevice;
  }
  portOpen_ = true;
  ClearSenseArea();
  // An absent target is found out by its first command, as the port finds it.
  OpenTarget(adapter, target);
  return kTkOk;
}

void CWindowsToolKit::DeselectDevice() {
  CommonDeselect();
  CloseTarget();
  portOpen_ = false;
}

int32_t CWindowsToolKit::ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                                        const BYTE* outBuf) {
  if (!IsSelected() || !portOpen_) return kTkNotSelected;
  const Outcome outcome = Issue(cdbLen, cdb, inLen, inBuf, outLen, outBuf);
  if (outcome.Good()) return kTkOk;
  // EINVAL means a missing target only when the command was not issued.
  if (outcome.NoTarget() || (!outcome.issued && outcome.error == EINVAL)) return kTkNoDevice;
  if (outcome.CheckCondition()) return kTkCheckCondition;
  return kTkFailure;
}

}  // namespace nk
