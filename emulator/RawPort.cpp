/*
 * Drives one emulated scanner either through a raw pipe or through a whole command record. On the
 * pipe, phase_ decides what the next write or read means, and afterStatus_ holds the phase that
 * follows the first status block. A data-in command runs when its block arrives, a data-out
 * command only when its data arrives. The mutex covers a single call, not a whole exchange, so two
 * hosts must not interleave their calls.
 */
#include "emulator/RawPort.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {
constexpr DWORD kStatusBlockBytes = 4;
constexpr Sense kShortTransfer{kSenseHardwareError, 0, 0};
constexpr Sense kRefused{kSenseIllegalRequest, 0x24, 0};
}  // namespace

void CRawPort::SetStatus(const Reply& reply) {
  status_[0] = reply.status;
  status_[1] = reply.sense.key;
  status_[2] = reply.sense.asc;
  status_[3] = reply.sense.ascq;
}

plat::HRESULT CRawPort::WriteCommand(const BYTE* data, DWORD length) {
  std::lock_guard lock(mutex_);
  if (scanner_->Vanished()) return plat::kStiErrDeviceGone;
  if (!data) return plat::kStiErrBadParameter;
  // In any other phase a write is a new command block, even if the last status was not read; the
  // unfinished exchange is dropped.
  if (phase_ == Phase::kDataOut || phase_ == Phase::kEitherData) return AcceptDataOut(data, length);
  return AcceptCommandBlock(data, length);
}

plat::HRESULT CRawPort::AcceptCommandBlock(const BYTE* data, DWORD length) {
  // Reset first, so that after a rejected block the next read fails instead of returning an old
  // status.
  phase_ = Phase::kIdle;
  const std::span<const BYTE> block(data, length);
  const auto parsed = ParseCommandBlock(block);
  if (!parsed || scanner_->IsRefused(parsed->opcode)) return plat::kStiErrIoDevice;
  cdb_.assign(block.begin(), block.end());
  dataLength_ = parsed->dataLength;
  afterStatus_ = Phase::kIdle;
  if (parsed->direction == DataDirection::kIn) {
    // Run at once, so that a failure shows in the first status block.
    Reply reply = scanner_->Execute(cdb_, {}, dataLength_);
    SetStatus(reply);
    dataIn_ = std::move(reply.data);
    if (reply.status == kStatusGood) afterStatus_ = Phase::kDataIn;
  } else if (parsed->direction == DataDirection::kOut || parsed->direction == DataDirection::kEither) {
    SetStatus(Reply::Good());
    // GOOD is only the go-ahead here: the command has not run yet, and its real result comes in
    // the closing status.
    afterStatus_ = parsed->direction == DataDirection::kOut ? Phase::kDataOut : Phase::kEitherData;
  } else {
    SetStatus(scanner_->Execute(cdb_, {}, 0));
  }
  phase_ = Phase::kStatus;
  return plat::kStiOk;
}

plat::HRESULT CRawPort::AcceptDataOut(const BYTE* data, DWORD length) {
  SetStatus(scanner_->Execute(cdb_, std::span<const BYTE>(data, length), 0));
  phase_ = Phase::kClosingStatus;
  return plat::kStiOk;
}

plat::HRESULT CRawPort::ReadCommand(BYTE* data, DWORD* length) {
  std::lock_guard lock(mutex_);
  if (scanner_->Vanished()) return plat::kStiErrDeviceGone;
  if (!data || !length) return plat::kStiErrBadParameter;
  switch (phase_) {
    case Phase::kStatus:
    case Phase::kClosingStatus:
      // The phase stays as it is, so the host can ask again with a larger buffer.
      if (*length < kStatusBlockBytes) return plat::kStiErrBadParameter;
      std::memcpy(data, status_, kStatusBlockBytes);
      *length = kStatusBlockBytes;
      phase_ = (phase_ == Phase::kStatus) ? afterStatus_ : Phase::kIdle;
      return plat::kStiOk;
    case Phase::kEitherData: {
      // The host reads back instead of writing: the command runs as a data-in command.
      Reply reply = scanner_->Execute(cdb_, {}, dataLength_);
      SetStatus(reply);
      dataIn_ = std::move(reply.data);
      [[fallthrough]];
    }
    case Phase::kDataIn: {
      // A host buffer of 40 for a reply of 60 gets 40 bytes; the other 20 are dropped below, not
      // kept for another read.
      const DWORD n = static_cast<DWORD>(std::min<size_t>(*length, dataIn_.size()));
      if (n > 0) std::memcpy(data, dataIn_.data(), n);
      *length = n;
      dataIn_.clear();
      // After the fall-through the phase is still kEitherData, and the status of the run just made
      // is kept for the closing block.
      if (phase_ == Phase::kDataIn) SetStatus(Reply::Good());
      phase_ = Phase::kClosingStatus;
      return plat::kStiOk;
    }
    case Phase::kIdle:
    case Phase::kDataOut:
      break;
  }
  *length = 0;
  return plat::kStiErrIoDevice;
}

plat::HRESULT CRawPort::ExecuteRecord(plat::StiScsiCommand& record) {
  std::lock_guard lock(mutex_);
  if (scanner_->Vanished()) return plat::kStiErrDeviceGone;
  phase_ = Phase::kIdle;
  const std::span<const BYTE> block(record.cdb, record.cdbLength);
  const auto parsed = ParseCommandBlock(block);
  Reply reply;
  // Unlike the pipe, a refused command is a successful call here; the failure shows only in the
  // record's status and sense.
  if (!parsed || scanner_->IsRefused(parsed->opcode)) {
    reply = Reply::Check(kRefused);
  } else {
    // When the record carries both buffers, reading wins and the out data is ignored.
    const bool in = record.inLength > 0 && record.inBuffer;
    std::span<const BYTE> out;
    if (!in && record.outLength > 0 && record.outBuffer) out = std::span<const BYTE>(record.outBuffer, record.outLength);
    reply = scanner_->Execute(block, out, in ? record.inLength : 0);
    if (in) {
      if (!reply.data.empty()) std::memcpy(record.inBuffer, reply.data.data(), reply.data.size());
      // A transfer that ends early is an error, never a success with part of the data.
      const uint32_t expected = std::min<uint32_t>(record.inLength, parsed->dataLength);
      // With room for 100 bytes and a block asking for 80, a reply of 80 is complete and one of 60
      // becomes an error.
      if (reply.status == kStatusGood && reply.data.size() < expected) reply = Reply::Check(kShortTransfer);
    }
  }
  record.status = reply.status;
  record.senseKey = reply.sense.key;
  record.asc = reply.sense.asc;
  record.ascq = reply.sense.ascq;
  return plat::kStiOk;
}

}  // namespace emu
