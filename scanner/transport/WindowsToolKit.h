#pragma once
// The SCSI pass-through transport (interface 1). A port is a SCSI host, numbered by its host
// number; it opens when one of its SCSI generic nodes opens. Each command is one SG_IO request to
// the node of the selected target.

#include "scanner/transport/ScsiGenericToolKit.h"

namespace nk {

class CWindowsToolKit : public CScsiGenericToolKit {
 public:
  static constexpr int32_t kMaxPorts = 16;

  int32_t CountDevices() override;
  int32_t SelectDevice(int32_t adapter, int32_t target) override;
  void DeselectDevice() override;
  BOOL IsTransportReady() override { return 1; }
  int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                         const BYTE* outBuf) override;

 private:
  static bool PortOpens(int32_t host);

  bool portOpen_ = false;
};

}  // namespace nk
