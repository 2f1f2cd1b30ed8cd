// Backup and restore of whole adjustment-data sets: a 256-byte header and the data, moved in
// blocks, with the caller's progress callback between the steps and a closing step that always
// runs.

#include <cstring>
#include <new>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "scanner/session/AdjustCodes.h"
#include "scanner/session/Scanner.h"

namespace nk {
namespace {

constexpr int32_t kHeaderBytes = 256;
constexpr uint32_t kSignature = 0x564C5820;  // 'VLX '
constexpr BYTE kPhaseHeader = 0;
constexpr BYTE kPhaseBlock = 1;
constexpr BYTE kPhaseTrailer = 255;
// The data sets are addressed with 32-bit lengths: a whole image must stay below 4 GB.
constexpr uint64_t kLargestImage = 0xFFFFFFFFull;
constexpr uint64_t kLargestBlock = 0x7FFFFFFF;

enum Event : int32_t {
  kRestoreStart = 0,
  kRestoreBlock = 1,
  kRestoreEnd = 2,
  kBackupHeader = 16,
  kBackupBlock = 17,
  kBackupEnd = 18,
  kBackupTrailer = 256,
  kRestoreTrailer = 512,
};

struct Header {
  uint32_t signature = 0;
  uint64_t length = 0;
  uint64_t blockSize = 0;
  uint32_t id = 0;
};

// The fields the library reads of a header, which is kept in the scanner's byte order.
Header ReadHeader(const BYTE* bytes) {
  Header h;
  h.signature = plat::ReadBE32(bytes);
  h.length = plat::ReadBE32(bytes + 8);
  h.blockSize = plat::ReadBE32(bytes + 12);
  h.id = plat::ReadBE32(bytes + 16);
  return h;
}

uint64_t BlockCount(const Header& h) { return (h.length + h.blockSize - 1) / h.blockSize; }

int32_t Notify(NKAdjustProgressProc progress, int32_t event, intptr_t user, intptr_t a, int32_t b) {
  return progress ? progress(event, user, a, b) : 0;
}

}  // namespace

int32_t CScanner::AdjustSetScannerAdjustmentInfo(const BYTE* image, int32_t size, NKAdjustProgressProc progress,
                                                 intptr_t user) {
  if (!image) return kAdjustNotNow;
  if (!capability_.flags.hasAdjustmentData) return kAdjustNoCommand;
  if (size < kHeaderBytes) return kAdjustBadImage;
  const Header h = ReadHeader(image);
  if (h.signature != kSignature || static_cast<uint64_t>(size) != h.length + kHeaderBytes) return kAdjustBadImage;
  // A block size of 0 cannot carry the data; one beyond what a command can move neither.
  if (h.blockSize == 0 || h.blockSize > kLargestBlock) return kAdjustBadImage;
  const BYTE id = static_cast<BYTE>(h.id);

  int32_t result = 0;
  if (transport_->SetAdjustmentInfo(kPhaseHeader, id, image, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  }
  if (result == 0 && Notify(progress, kRestoreStart, user, 0, 0) == 0) {
    const uint64_t n = BlockCount(h);
    std::vector<BYTE> block;
    try {
      block.resize(static_cast<size_t>(h.blockSize));
    } catch (const std::bad_alloc&) {
      result = kAdjustNoMemory;
    }
    const BYTE* data = image + kHeaderBytes;
    for (uint64_t i = 1; result == 0 && i <= n; ++i) {
      const uint64_t at = (i - 1) * h.blockSize;
      const uint64_t take = std::min<uint64_t>(h.blockSize, h.length - at);
      std::memset(block.data(), 0, block.size());
      std::memcpy(block.data(), data + at, static_cast<size_t>(take));
      if (transport_->SetAdjustmentInfo(kPhaseBlock, id, block.data(), static_cast<int32_t>(block.size())) != kTkOk) {
        ReadSense(nullptr, nullptr);
        result = kAdjustFailed;
        break;
      }
      if (Notify(progress, kRestoreBlock, user, static_cast<intptr_t>(i), static_cast<int32_t>(n)) == 1)
        result = kAdjustCancelled;
    }
  }
  Notify(progress, kRestoreEnd, user, result, 0);
  BYTE trailer[kHeaderBytes] = {};
  if (transport_->GetAdjustmentInfo(kPhaseTrailer, id, trailer, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  }
  Notify(progress, kRestoreTrailer, user, reinterpret_cast<intptr_t>(trailer), kHeaderBytes);
  return result;
}

int32_t CScanner::AdjustGetScannerAdjustmentInfo(uint16_t id, NKAdjustProgressProc progress, intptr_t user) {
  if (!capability_.flags.hasAdjustmentData) return kAdjustNoCommand;
  BYTE header[kHeaderBytes] = {};
  int32_t result = 0;
  Header h;
  BYTE trailerId = static_cast<BYTE>(id);
  if (transport_->GetAdjustmentInfo(kPhaseHeader, id, header, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  } else {
    h = ReadHeader(header);
    trailerId = static_cast<BYTE>(h.id);
    if (h.signature != kSignature || (h.id & 0xFFFF) != id || h.blockSize == 0) result = kAdjustBadImage;
  }
  if (Notify(progress, kBackupHeader, user, reinterpret_cast<intptr_t>(header), result) == 1 && result == 0)
    result = kAdjustCancelled;

  std::vector<BYTE> image;
  if (result == 0) {
    // The counts come from the scanner: the image they describe must fit the 32-bit lengths of
    // the transfer before anything is allocated or read.
    const uint64_t n = BlockCount(h);
    const uint64_t total = kHeaderBytes + n * h.blockSize;
    if (h.blockSize > kLargestBlock || total > kLargestImage) result = kAdjustBadImage;
    if (result == 0) {
      try {
        image.assign(static_cast<size_t>(total), 0);
      } catch (const std::bad_alloc&) {
        result = kAdjustNoMemory;
      }
    }
    if (result == 0) std::memcpy(image.data(), header, kHeaderBytes);
    for (uint64_t i = 1; result == 0 && i <= n; ++i) {
      BYTE* at = image.data() + kHeaderBytes + (i - 1) * h.blockSize;
      if (transport_->GetAdjustmentInfo(kPhaseBlock, id, at, static_cast<int32_t>(h.blockSize)) != kTkOk) {
        ReadSense(nullptr, nullptr);
        result = kAdjustFailed;
        break;
      }
      if (Notify(progress, kBackupBlock, user, static_cast<intptr_t>(i), static_cast<int32_t>(n)) == 1)
        result = kAdjustCancelled;
    }
  }
  if (result == 0) {
    Notify(progress, kBackupEnd, user, reinterpret_cast<intptr_t>(image.data()),
           static_cast<int32_t>(h.length + kHeaderBytes));
  } else {
    Notify(progress, kBackupEnd, user, 0, result);
  }
  image.clear();
  image.shrink_to_fit();
  BYTE trailer[kHeaderBytes] = {};
  Notify(progress, kBackupTrailer, user, reinterpret_cast<intptr_t>(trailer), kHeaderBytes);
  if (transport_->SetAdjustmentInfo(kPhaseTrailer, trailerId, trailer, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  }
  return result;
}

}  // namespace nk
