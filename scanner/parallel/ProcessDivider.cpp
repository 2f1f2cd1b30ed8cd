#include "scanner/parallel/ProcessDivider.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "platform/core/ByteOrder.h"
#include "scanner/transport/LibraryClock.h"
#include "scanner/transport/SenseCodes.h"

namespace nk {
namespace {

constexpr int kMaxTries = 60000;
constexpr uint32_t kPollWaitMs = 1;
constexpr int32_t kStatusBytes = 12;
constexpr BYTE kSendStop = 0;
constexpr BYTE kSendClearImage = 2;

enum LoopResult : int32_t { kGoOn = 0, kCloneFailed = 1, kEnd = 2, kReadFailed = 3, kPollFailed = 4 };

// The 24-bit count fields of a buffer status saturate.
void PutCount(BYTE* at, uint32_t value) { plat::WriteBE24(at, std::min<uint32_t>(value, 0xFFFFFF)); }

}  // namespace

CProcessDivider::CProcessDivider() = default;

CProcessDivider::~CProcessDivider() { Release(); }

int32_t CProcessDivider::Start(std::unique_ptr<CToolKit> reader, std::function<int32_t(CToolKit&)> attach,
                              int64_t ringBytes, int32_t lineBytes) {
  Release();
  // A line must fit into one chunk and into the ring, or nothing could ever be read.
  if (!reader || !attach || lineBytes < 0 || lineBytes > kChunkBytes || lineBytes > ringBytes) return 1;
  chunk_.reset(new (std::nothrow) BYTE[kChunkBytes]());
  if (!chunk_ || !ring_.Create(ringBytes)) {
    Release();
    return 1;
  }
  reader_ = std::move(reader);
  attach_ = std::move(attach);
  lineBytes_ = lineBytes;
  linesPerChunk_ = lineBytes > 0 ? kChunkBytes / lineBytes : 0;
  return 0;
}

int32_t CProcessDivider::Resume() {
  if (!reader_ || thread_.joinable()) return 5;
  try {
    thread_ = std::thread([this] { exitCode_ = ThreadMain(); });
  } catch (const std::system_error&) {
    return 5;
  }
  return 0;
}

void CProcessDivider::SetLineBytes(int32_t lineBytes) {
  lineBytes_ = lineBytes;
  linesPerChunk_ = lineBytes > 0 ? kChunkBytes / lineBytes : 0;
}

void CProcessDivider::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    pending_[kReadPath].exchange(0);
    pending_[kPollPath].exchange(0);
  }
  cleared_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CProcessDivider::Release() {
  // A thread still running would go on using what is freed here.
  if (thread_.joinable()) Stop();
  chunk_.reset();
  reader_.reset();
  attach_ = nullptr;
  ring_.Free();
  stop_ = false;
  lineBytes_ = 0;
  linesPerChunk_ = 0;
  pending_[kReadPath] = 0;
  pending_[kPollPath] = 0;
  end_ = false;
  endSense_ = false;
  exitCode_ = 0;
  ClearSense();
}

int32_t CProcessDivider::ThreadMain() {
  ClearSense();
  if (attach_(*reader_) != kTkOk) {
    // Without a device the thread can read nothing: the caller must hear of it.
    SetError(kTkFailure, kPollPath);
    return kCloneFailed;
  }
  int32_t result = kGoOn;
  while (!stop_) {
    uint32_t available = 0;
    result = PollScanner(&available);
    WaitFlagClear(kPollPath);
    if (result != kGoOn) break;
    const int32_t lineBytes = lineBytes_;
    if (lineBytes <= 0) break;
    const uint32_t lines = available / static_cast<uint32_t>(lineBytes);
    if (lines == 0) {
      WaitMilliseconds(kPollWaitMs);
      continue;
    }
    const int32_t take = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(linesPerChunk_), lines));
    result = ReadChunk(lineBytes * take);
    if (result != kGoOn) break;
    WaitFlagClear(kReadPath);
  }
  SendStopAndClear();
  return result;
}

int32_t CProcessDivider::PollScanner(uint32_t* available) {
  BYTE status[kStatusBytes] = {};
  const int32_t code = reader_->GetDataBufferStatus(status, kStatusBytes);
  *available = plat::ReadBE24(status + 9);
  if (code != kTkOk && RecordSense(code, kPollPath)) return kPollFailed;
  const bool producing = (status[3] & 0x01) != 0;
  const bool lineLeft = lineBytes_ > 0 && *available >= static_cast<uint32_t>(lineBytes_.load());
  if (producing && (!endSense_ || lineLeft)) return kGoOn;
  end_ = true;
  return kEnd;
}

int32_t CProcessDivider::ReadChunk(int32_t bytes) {
  const int32_t code = reader_->Read(0, chunk_.get(), bytes, 0);
  if (code != kTkOk) {
    if (RecordSense(code, kReadPath)) return kReadFailed;
    // A read that ended with an end-of-data sense brought no data to pass on.
    return kGoOn;
  }
  for (int tries = 0; !stop_; ++tries) {
    if (ring_.Put(chunk_.get(), static_cast<size_t>(bytes)) == CRingBuffer::kDone) return kGoOn;
    if (tries + 1 >= kMaxTries) {
      SetError(kTkFailure, kReadPath);
      return kReadFailed;
    }
    WaitMilliseconds(kPollWaitMs);
  }
  return kGoOn;
}

void CProcessDivider::SendStopAndClear() {
  reader_->Send(kSendStop, nullptr, 0, 0);
  reader_->Send(kSendClearImage, nullptr, 0, 0);
}

void CProcessDivider::SetPending(int path, int32_t code) {
  {
    std::lock_guard lock(mutex_);
    pending_[path].exchange(code);
  }
  cleared_.notify_all();
}

void CProcessDivider::ClearSense() {
  std::lock_guard lock(mutex_);
  std::memset(sense_, 0, sizeof sense_);
}

void CProcessDivider::PutSense(BYTE key, BYTE asc, BYTE ascq) {
  std::lock_guard lock(mutex_);
  std::memset(sense_, 0, sizeof sense_);
  sense_[0] = 0x70;
  sense_[2] = key;
  sense_[7] = 6;
  sense_[12] = asc;
  sense_[13] = ascq;
}

void CProcessDivider::SetError(int32_t code, int path) {
  PutSense(0, 0x80, 0x03);
  SetPending(path, code);
}

bool CProcessDivider::RecordSense(int32_t code, int path) {
  const DriverSense record = reader_->LastDriverSense();
  if (record.fromDriver && (record.senseKey & 0x0F) != 0) {
    PutSense(record.senseKey, record.asc, record.ascq);
  } else if (code != kTkCheckCondition) {
    // The device gave no sense at all (gone from the bus): the caller must not read the empty
    // sense as "no error", or it would wait for data for ever.
    PutSense(0, 0xFF, 0xFF);
  }
  const bool endOfData = IsEndOfDataSense(static_cast<WORD>(record.asc << 8 | record.ascq));
  if (endOfData) endSense_ = true;
  SetPending(path, code);
  return !endOfData;
}

void CProcessDivider::WaitFlagClear(int path) {
  std::unique_lock lock(mutex_);
  cleared_.wait(lock, [&] { return pending_[path].load() == 0 || stop_.load(); });
}

int32_t CProcessDivider::GetBufferStatus(BYTE* buf) {
  // The end flag first: the reader sets it only after its last chunk is in the ring, so a ring
  // counted after it holds everything there is.
  const bool ended = end_.load();
  const size_t count = ring_.GetCount();
  PutCount(buf + 9, static_cast<uint32_t>(count));
  buf[3] = (ended && count == 0) ? 0 : 1;
  if (const int32_t poll = pending_[kPollPath].load(); poll != 0) return poll;
  // An error of the read path waits behind a READ: let the caller issue one to receive it.
  if (pending_[kReadPath].load() != 0 && count == 0) PutCount(buf + 9, static_cast<uint32_t>(lineBytes_.load()));
  return 0;
}

int32_t CProcessDivider::ReadData(BYTE* buf, int32_t len) {
  for (int tries = 0;; ++tries) {
    // Lines read before an error reach the caller first; the error comes where they end, and is
    // checked on every try so that one arriving while the caller waits is its answer.
    if (len >= 0 && ring_.Get(buf, static_cast<size_t>(len)) == CRingBuffer::kDone) return 0;
    if (const int32_t error = pending_[kReadPath].load(); error != 0) return error;
    if (tries + 1 >= kMaxTries) break;
    WaitMilliseconds(kPollWaitMs);
  }
  SetError(kTkFailure, kReadPath);
  return kTkFailure;
}

void CProcessDivider::GetSense(BYTE* buf, int32_t len) {
  {
    std::lock_guard lock(mutex_);
    if (buf && len > 0) std::memcpy(buf, sense_, static_cast<size_t>(std::min(len, kSenseBytes)));
    std::memset(sense_, 0, sizeof sense_);
    if (pending_[kReadPath].load() != 0) {
      pending_[kReadPath].exchange(0);
    } else {
      pending_[kPollPath].exchange(0);
    }
  }
  cleared_.notify_all();
}

}  // namespace nk
