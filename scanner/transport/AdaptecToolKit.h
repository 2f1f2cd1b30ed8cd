#pragma once
// The ASPI transport (interface 0): command blocks to a SCSI scanner on a local host adapter.
// Here ASPI's host adapters are the SCSI hosts that carry SCSI generic nodes, numbered from 0 in
// rising host order, and each command is one SG_IO request.

#include <vector>

#include "scanner/transport/ScsiGenericToolKit.h"

namespace nk {

class CAdaptecToolKit : public CScsiGenericToolKit {
 public:
  int32_t CountDevices() override;
  int32_t SelectDevice(int32_t adapter, int32_t target) override;
  void DeselectDevice() override;
  BOOL IsTransportReady() override;
  int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                         const BYTE* outBuf) override;

 private:
  std::vector<int32_t> hosts_;
};

}  // namespace nk
