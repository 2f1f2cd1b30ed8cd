/*
 * Runs SCSI commands for the selected target over one open descriptor. OpenTarget looks the node
 * up and opens it, Issue sends a command block and fills an Outcome, and a check condition leaves
 * its sense bytes in the shared sense area. The next RequestSense is answered from that area
 * without a new command; when the area holds no sense key, the base class takes the request.
 */
#include "scanner/transport/ScsiGenericToolKit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nk {
namespace {

constexpr uint16_t kHostNoConnect = 0x01;
constexpr uint16_t kHostBadTarget = 0x04;

}  // namespace

// An unsent request is judged by errno, a sent one by its host status. Issue sets ENODEV itself
// when no descriptor is open, so that too counts as no target.
bool CScsiGenericToolKit::Outcome::NoTarget() const {
  if (!issued) return error == ENODEV || error == ENXIO || error == ENOENT;
  return hostStatus == kHostNoConnect || hostStatus == kHostBadTarget;
}

CScsiGenericToolKit::~CScsiGenericToolKit() { CloseTarget(); }

bool CScsiGenericToolKit::OpenTarget(int32_t host, int32_t target) {
  // The old descriptor goes first, so a failed lookup or open leaves none open.
  CloseTarget();
  const auto nodes = ListScsiGenericNodes();
  const ScsiGenericNode* node = FindScsiGenericNode(nodes, host, target);
  if (!node) return false;
  const int fd = CurrentScsiGenericSystem().Open(node->device);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

void CScsiGenericToolKit::CloseTarget() {
  if (fd_ >= 0) CurrentScsiGenericSystem().Close(fd_);
  fd_ = -1;
}

void CScsiGenericToolKit::ClearSenseArea() { std::memset(sense_, 0, sizeof sense_); }

CScsiGenericToolKit::Outcome CScsiGenericToolKit::Issue(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf,
                                                        int32_t outLen, const BYTE* outBuf) {
  Outcome outcome;
  // Cleared before the argument check, so that a refused command cannot leave older sense behind.
  ClearSenseArea();
  if (!cdb || cdbLen < 1 || cdbLen > 16 || fd_ < 0) {
    outcome.error = fd_ < 0 ? ENODEV : EINVAL;
    return outcome;
  }
  // When both buffers are given the incoming one wins: a request has one direction.
  const bool dataIn = inLen > 0 && inBuf;
  const bool dataOut = !dataIn && outLen > 0 && outBuf;
  BYTE command[16] = {};
  std::memcpy(command, cdb, static_cast<size_t>(cdbLen));

  sg_io_hdr_t request{};
  request.interface_id = 'S';
  request.cmd_len = static_cast<unsigned char>(cdbLen);
  request.cmdp = command;
  request.mx_sb_len = kSenseAreaBytes;
  request.sbp = sense_;
  request.timeout = kTimeoutMs;
  request.dxfer_direction = SG_DXFER_NONE;
  if (dataIn) {
    request.dxfer_direction = SG_DXFER_FROM_DEV;
    request.dxfer_len = static_cast<unsigned int>(inLen);
    request.dxferp = inBuf;
  } else if (dataOut) {
    request.dxfer_direction = SG_DXFER_TO_DEV;
    request.dxfer_len = static_cast<unsigned int>(outLen);
    // The driver only reads an outgoing buffer.
    request.dxferp = const_cast<BYTE*>(outBuf);
  }

  WriteRecord("SE: ", nullptr, Target());
  WriteRecord("CM: ", cdb, cdbLen);
  if (dataOut) WriteRecord("DO: ", outBuf, outLen);

  const int result = CurrentScsiGenericSystem().Execute(fd_, request);
  if (result != 0) {
    outcome.error = -result;
    ClearSenseArea();
    return outcome;
  }
  outcome.issued = true;
  outcome.status = request.status;
  outcome.hostStatus = request.host_status;
  outcome.driverStatus = request.driver_status;
  // Only what the driver wrote is sense data.
  const size_t written = std::min<size_t>(request.sb_len_wr, sizeof sense_);
  std::memset(sense_ + written, 0, sizeof sense_ - written);
  // Sense is kept for a check condition only, because RequestSense takes a non-zero key as an
  // answer still waiting.
  if (!outcome.CheckCondition()) ClearSenseArea();

  if (dataIn) {
    // A device may send less than asked (INQUIRY and REQUEST SENSE do): what it did not send
    // reads as zeros, never as what the buffer held before.
    const int32_t delivered = std::clamp(inLen - request.resid, 0, inLen);
    // With inLen 96 and resid 60, 36 bytes arrived and bytes 36 to 95 are zeroed.
    std::memset(inBuf + delivered, 0, static_cast<size_t>(inLen - delivered));
    if (outcome.Good()) WriteRecord("DI: ", inBuf, delivered);
  }
  WriteRecord("ST: ", nullptr, outcome.status);
  return outcome;
}

void CScsiGenericToolKit::TraceNoDevice() {
  Log().WriteLine("TOOLKIT: HA = %d, ID = %d", Adapter(), Target());
  Log().WriteLine("         No Device");
}

void CScsiGenericToolKit::TraceError(int32_t code) {
  Log().WriteLine("TOOLKIT: HA = %d, ID = %d", Adapter(), Target());
  Log().WriteLine("         Error = %02X", static_cast<unsigned>(code) & 0xFF);
}

int32_t CScsiGenericToolKit::RequestSense(BYTE* buf, int32_t len) {
  // The low four bits of byte 2 are the sense key in fixed-format sense; zero means nothing is
  // waiting.
  if ((sense_[2] & 0x0F) == 0) return CToolKit::RequestSense(buf, len);
  const int32_t n = std::min(std::max(len, 0), kSenseAreaBytes);
  if (buf && n > 0) std::memcpy(buf, sense_, static_cast<size_t>(n));
  // Clearing the key makes the stored sense answer only once.
  sense_[2] = 0;
  TraceMadeUpRequestSense(buf, buf ? n : 0);
  return kTkOk;
}

}  // namespace nk
