#pragma once
// The emulated scanner as an attached device: its command and status pipe (the raw protocol) and
// the driver that runs a whole command record.
//
// Raw protocol: the host writes the command block in one write and reads a 4-byte status block
// (status, sense key, additional sense code and qualifier). When the command has a data phase and
// that status is GOOD, the host then reads the data (or writes it) and reads a closing status block.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "emulator/EmulatedScanner.h"
#include "platform/devices/StillImage.h"

namespace emu {

class CRawPort : public plat::StiDevicePort {
 public:
  explicit CRawPort(std::shared_ptr<CEmulatedScanner> scanner) : scanner_(std::move(scanner)) {}

  bool Present() const override { return !scanner_->Vanished(); }
  plat::HRESULT WriteCommand(const BYTE* data, DWORD length) override;
  plat::HRESULT ReadCommand(BYTE* data, DWORD* length) override;
  plat::HRESULT ExecuteRecord(plat::StiScsiCommand& record) override;

  CEmulatedScanner& Scanner() { return *scanner_; }

 private:
  enum class Phase { kIdle, kStatus, kDataIn, kDataOut, kEitherData, kClosingStatus };

  plat::HRESULT AcceptCommandBlock(const BYTE* data, DWORD length);
  plat::HRESULT AcceptDataOut(const BYTE* data, DWORD length);
  void SetStatus(const Reply& reply);

  std::mutex mutex_;
  std::shared_ptr<CEmulatedScanner> scanner_;
  Phase phase_ = Phase::kIdle;
  Phase afterStatus_ = Phase::kIdle;
  std::vector<BYTE> cdb_;
  uint32_t dataLength_ = 0;
  std::vector<BYTE> dataIn_;
  BYTE status_[4] = {};
};

}  // namespace emu
