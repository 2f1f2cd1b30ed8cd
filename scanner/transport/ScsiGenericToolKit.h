#pragma once
// What the two SCSI transports share: one SCSI generic node of the selected target, one SG_IO
// request per command with the auto-sense area, and the answer from that area to the next
// REQUEST SENSE.

#include <cstdint>

#include "scanner/transport/ScsiGenericDevices.h"
#include "scanner/transport/ToolKit.h"

namespace nk {

class CScsiGenericToolKit : public CToolKit {
 public:
  // A command may take this long; ASPI's unlimited wait has no form here and shares it.
  static constexpr uint32_t kTimeoutMs = 3600u * 1000u;
  static constexpr int32_t kSenseAreaBytes = 24;

  ~CScsiGenericToolKit() override;
  void ClearCachedSense() override {}
  int32_t RequestSense(BYTE* buf, int32_t len) override;

 protected:
  struct Outcome {
    bool issued = false;  // the request reached the driver
    int error = 0;        // errno of a request that did not
    BYTE status = 0;      // SCSI status byte
    uint16_t hostStatus = 0;
    uint16_t driverStatus = 0;
    bool Good() const { return issued && status == 0 && hostStatus == 0 && (driverStatus & 0x07) == 0; }
    bool CheckCondition() const { return issued && (status & 0x3E) == 0x02; }
    bool NoTarget() const;
  };

  // Opens the node of a host's target as the selected device's; false when there is none.
  bool OpenTarget(int32_t host, int32_t target);
  void CloseTarget();
  bool HasTarget() const { return fd_ >= 0; }
  // One command through SG_IO, traced.
  Outcome Issue(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen, const BYTE* outBuf);
  void ClearSenseArea();
  // The free lines of a failed command.
  void TraceNoDevice();
  void TraceError(int32_t code);

 private:
  int fd_ = -1;
  BYTE sense_[kSenseAreaBytes] = {};
};

}  // namespace nk
