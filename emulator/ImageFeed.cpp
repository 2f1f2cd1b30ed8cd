/*
 * Serves a synthetic image as a byte stream, so that a test can check what it read from the
 * position alone. SCAN zeroes two counters, each status poll raises the produced one, and READ
 * moves the delivered one towards it. The four handlers share one feed through captured pointers,
 * and a single mutex guards its state.
 */
#include "emulator/ImageFeed.h"

#include <algorithm>

#include "emulator/Opcodes.h"
#include "platform/core/ByteOrder.h"

namespace emu {
namespace {

constexpr BYTE kSendStop = 0;
constexpr BYTE kSendClearImage = 2;
constexpr size_t kStatusBytes = 12;
constexpr Sense kNotThatMuch{kSenseHardwareError, 0x44, 0x00};

}  // namespace

std::shared_ptr<CImageFeed> CImageFeed::Install(CEmulatedScanner& scanner, const Settings& settings) {
  std::shared_ptr<CImageFeed> feed(new CImageFeed(settings));
  scanner.SetHandler(kOpScan, [feed](CEmulatedScanner&, const Command&) { return feed->Scan(); });
  scanner.SetHandler(kOpGetDataBufferStatus, [feed](CEmulatedScanner&, const Command& c) { return feed->Status(c); });
  scanner.SetHandler(kOpRead, [feed](CEmulatedScanner&, const Command& c) { return feed->Read(c); });
  scanner.SetHandler(kOpSend, [feed](CEmulatedScanner&, const Command& c) { return feed->Send(c); });
  return feed;
}

BYTE CImageFeed::PatternByte(uint64_t position) {
  // Bits 13 to 20 of a 64-bit product, so the byte depends on the position alone: position 0 gives
  // 0, position 1 gives 187.
  return static_cast<BYTE>((position * 2654435761u) >> 13);
}

void CImageFeed::EndWithSenseAt(uint64_t position, Sense sense) {
  std::lock_guard lock(mutex_);
  endAt_.emplace(position, sense);
}

Reply CImageFeed::Scan() {
  std::lock_guard lock(mutex_);
  scanning_ = true;
  produced_ = 0;
  delivered_ = 0;
  return Reply::Good();
}

Reply CImageFeed::Status(const Command& command) {
  std::lock_guard lock(mutex_);
  if (scanning_) {
    // With a total of 100, 40 per poll and a buffer of 50, polls without a READ give 40, then 50,
    // then stay at 50. After a READ of 50 the next poll gives 90.
    produced_ = std::min({settings_.totalBytes, produced_ + settings_.bytesPerPoll, delivered_ + settings_.bufferBytes});
  }
  std::vector<BYTE> data(std::max<size_t>(kStatusBytes, command.dataInLength), 0);
  // The block bit stays set until the host has taken the whole image.
  data[3] = (scanning_ && delivered_ < settings_.totalBytes) ? 1 : 0;
  plat::WriteBE24(data.data() + 9, static_cast<uint32_t>(std::min<uint64_t>(produced_ - delivered_, 0xFFFFFF)));
  return Reply::Good(std::move(data));
}

Reply CImageFeed::Read(const Command& command) {
  std::lock_guard lock(mutex_);
  const uint64_t asked = command.parsed.dataLength;
  // Tested before the produced count, so the chosen sense wins over kNotThatMuch. With the end at
  // 100 and 80 delivered, a READ of 20 may pass but one of 30 fails and delivers nothing.
  if (endAt_ && delivered_ + asked > endAt_->first) {
    settings_.totalBytes = delivered_;
    produced_ = delivered_;
    return Reply::Check(endAt_->second);
  }
  // All or nothing: a READ beyond what the polls have announced moves no counter.
  if (asked > produced_ - delivered_) return Reply::Check(kNotThatMuch);
  std::vector<BYTE> data(asked);
  for (uint64_t i = 0; i < asked; ++i) data[i] = PatternByte(delivered_ + i);
  delivered_ += asked;
  return Reply::Good(std::move(data));
}

Reply CImageFeed::Send(const Command& command) {
  std::lock_guard lock(mutex_);
  const BYTE subCode = command.cdb.size() > 5 ? command.cdb[5] : 0;
  if (subCode == kSendStop) {
    ++stops_;
    scanning_ = false;
  } else if (subCode == kSendClearImage) {
    ++clears_;
    produced_ = delivered_;
  }
  return Reply::Good();
}

uint64_t CImageFeed::Delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

int CImageFeed::Stops() const {
  std::lock_guard lock(mutex_);
  return stops_;
}

int CImageFeed::Clears() const {
  std::lock_guard lock(mutex_);
  return clears_;
}

bool CImageFeed::Scanning() const {
  std::lock_guard lock(mutex_);
  return scanning_;
}

}  // namespace emu
