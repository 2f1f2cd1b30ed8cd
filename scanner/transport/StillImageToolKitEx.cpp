/*
 * Serves a scan from a reader thread's ring when parallel reading is on and passes calls to the
 * plain Still Image transport otherwise. Scan makes the command lock, starts the scan on the
 * device and then gives reader_ a second transport, which takes over this one's device and lock.
 * From then on Read and GetDataBufferStatus ask reader_, until Send with the stop code ends it.
 * Commands of both transports go through ExecuteCommand, where the shared lock keeps them from
 * overlapping.
 */
#include "scanner/transport/StillImageToolKitEx.h"

#include <new>

namespace nk {
namespace {

constexpr int32_t kSendStop = 0;
constexpr int32_t kSendClearImage = 2;
constexpr int32_t kStatusBytes = 12;

}  // namespace

CStillImageToolKitEx::~CStillImageToolKitEx() {
  // The reader thread works on this transport's device: it ends before the device goes.
  reader_.Release();
}

int32_t CStillImageToolKitEx::Scan() {
  if (!parallel_) return CStillImageToolKit::Scan();
  // The lock is made once and kept for later scans; it has to exist before the reader starts,
  // because CloneForReaderThread fails with a source that has none.
  if (!commandLock_) {
    commandLock_ = std::shared_ptr<std::mutex>(new (std::nothrow) std::mutex());
    if (!commandLock_) return kTkNotAvailable;
  }
  if (CStillImageToolKit::Scan() != kTkOk) return kTkNotAvailable;
  std::unique_ptr<CStillImageToolKitEx> reader(new (std::nothrow) CStillImageToolKitEx(interface_));
  if (!reader) return kTkNotAvailable;
  auto attach = [this](CToolKit& thread) {
    return static_cast<CStillImageToolKitEx&>(thread).CloneForReaderThread(*this);
  };
  if (reader_.Start(std::move(reader), attach, kRingBytes, lineBytes_) != 0) return kTkNotAvailable;
  if (reader_.Resume() != 0) {
    reader_.Release();
    return kTkNotAvailable;
  }
  return kTkOk;
}

int32_t CStillImageToolKitEx::Read(int32_t dataType, BYTE* buf, int32_t bufLen, int32_t requestLen) {
  if (!parallel_) return CStillImageToolKit::Read(dataType, buf, bufLen, requestLen);
  if (!buf && bufLen > 0) return kTkFailure;
  return reader_.ReadData(buf, bufLen);
}

int32_t CStillImageToolKitEx::Send(int32_t subCode, BYTE* data, int32_t len, BOOL readBack) {
  if (!parallel_) return CStillImageToolKit::Send(subCode, data, len, readBack);
  if (subCode == kSendStop) {
    // The reader sends STOP and CLEAR IMAGE itself before it ends.
    reader_.Stop();
    reader_.Release();
    return kTkOk;
  }
  if (subCode == kSendClearImage) return kTkOk;
  return CStillImageToolKit::Send(subCode, data, len, readBack);
}

int32_t CStillImageToolKitEx::GetDataBufferStatus(BYTE* buf, int32_t len) {
  if (!parallel_) return CStillImageToolKit::GetDataBufferStatus(buf, len);
  // The answer fills bytes 3 and 9 to 11: a shorter buffer cannot take it.
  if (!buf || len < kStatusBytes) return kTkFailure;
  return reader_.GetBufferStatus(buf) != 0 ? kTkCheckCondition : kTkOk;
}

int32_t CStillImageToolKitEx::RequestSense(BYTE* buf, int32_t len) {
  // While either flag is set the failure lies with the reader, so the sense comes from reader_ and
  // no REQUEST SENSE is sent from here.
  if (parallel_ && (reader_.IsFlagSet(CProcessDivider::kReadPath) || reader_.IsFlagSet(CProcessDivider::kPollPath))) {
    reader_.GetSense(buf, len);
    return kTkOk;
  }
  return CStillImageToolKit::RequestSense(buf, len);
}

int32_t CStillImageToolKitEx::ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf,
                                             int32_t outLen, const BYTE* outBuf) {
  if (!commandLock_) return CStillImageToolKit::ExecuteCommand(cdbLen, cdb, inLen, inBuf, outLen, outBuf);
  std::lock_guard lock(*commandLock_);
  return CStillImageToolKit::ExecuteCommand(cdbLen, cdb, inLen, inBuf, outLen, outBuf);
}

int32_t CStillImageToolKitEx::CloneForReaderThread(const CStillImageToolKitEx& source) {
  if (!source.parallel_) return kTkOk;
  if (!source.commandLock_) return kTkFailure;
  const int32_t taken = TakeOverDevice(source);
  if (taken != kTkOk) return taken;
  // Sharing the pointer makes both transports lock the same mutex, which lives until the last of
  // them is gone.
  commandLock_ = source.commandLock_;
  return kTkOk;
}

}  // namespace nk
