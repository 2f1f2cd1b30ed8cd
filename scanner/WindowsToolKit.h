#pragma once
// The SCSI pass-through transport (interface 1). No pass-through port is reachable yet, so it
// counts no adapter.

#include "scanner/ToolKit.h"

namespace nk {

class CWindowsToolKit : public CToolKit {
 public:
  int32_t CountDevices() override;
  int32_t SelectDevice(int32_t adapter, int32_t target) override;
  void DeselectDevice() override { CommonDeselect(); }
  BOOL IsTransportReady() override { return 1; }
  void ClearCachedSense() override {}
  int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                         const BYTE* outBuf) override;
};

}  // namespace nk
