#pragma once
// The ASPI transport (interface 0). There is no ASPI library on this platform: the transport
// counts no host adapter, so the session reports that none exists.

#include "scanner/ToolKit.h"

namespace nk {

class CAdaptecToolKit : public CToolKit {
 public:
  int32_t CountDevices() override;
  int32_t SelectDevice(int32_t adapter, int32_t target) override;
  void DeselectDevice() override { CommonDeselect(); }
  BOOL IsTransportReady() override;
  void ClearCachedSense() override {}
  int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                         const BYTE* outBuf) override;
};

}  // namespace nk
