// Backup and restore of whole adjustment-data sets: a 256-byte header and the data, moved in
// blocks, with the caller's progress callback between the steps and a closing step that always
// runs.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "scanner/session/AdjustCodes.h"
#include "scanner/session/DiagnosticReplies.h"
#include "scanner/session/Scanner.h"

namespace nk {
namespace {

constexpr int32_t kHeaderBytes = kAdjustmentHeaderBytes;
// The phase tells the scanner what a transfer carries: one header, then the blocks, then one
// trailer that closes the exchange.
constexpr BYTE kPhaseHeader = 0;
constexpr BYTE kPhaseBlock = 1;
constexpr BYTE kPhaseTrailer = 255;

// These values reach the caller's callback, so they are part of its interface and must not be
// renumbered.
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

// Without a callback the answer is 0, which means carry on.
int32_t Notify(NKAdjustProgressProc progress, int32_t event, intptr_t user, intptr_t a, int32_t b) {
  return progress ? progress(event, user, a, b) : 0;
}

}  // namespace

// Sends header, blocks and then fetches the trailer. Once the header has been sent, errors are
// collected in result instead of returned, because the end events and the trailer must still
// follow.
int32_t CScanner::AdjustSetScannerAdjustmentInfo(const BYTE* image, int32_t size, NKAdjustProgressProc progress,
                                                 intptr_t user) {
  if (!image) return kAdjustNotNow;
  if (!capability_.flags.hasAdjustmentData) return kAdjustNoCommand;
  if (size < kHeaderBytes) return kAdjustBadImage;
  const AdjustmentHeader h = ReadAdjustmentHeader(image);
  // The size must match exactly, neither short nor with bytes to spare, since the loop below reads
  // h.length bytes behind the header.
  if (!h.SignatureMatches() || static_cast<uint64_t>(size) != h.length + kHeaderBytes) return kAdjustBadImage;
  // A block size of 0 cannot carry the data; one beyond what a command can move neither.
  if (BackupImageBytes(h) == 0) return kAdjustBadImage;
  const BYTE id = static_cast<BYTE>(h.id);

  int32_t result = 0;
  if (transport_->SetAdjustmentInfo(kPhaseHeader, id, image, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  }
  // Any answer but 0 to the start event skips the blocks, whereas during the blocks only 1
  // cancels.
  if (result == 0 && Notify(progress, kRestoreStart, user, 0, 0) == 0) {
    const uint64_t n = h.Blocks();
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
      // Each block is sent at full size, so the last is padded with zeros. With length 1000 and
      // block size 400, a third block starts at 800 and holds 200 data bytes and 200 zeros.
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
  // Fetched even after a failure or a cancel; if this fails, kAdjustFailed replaces the earlier
  // result.
  if (transport_->GetAdjustmentInfo(kPhaseTrailer, id, trailer, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  }
  // The callback gets a pointer to a local buffer, valid only during the call.
  Notify(progress, kRestoreTrailer, user, reinterpret_cast<intptr_t>(trailer), kHeaderBytes);
  return result;
}

int32_t CScanner::AdjustGetScannerAdjustmentInfo(uint16_t id, NKAdjustProgressProc progress, intptr_t user) {
  if (!capability_.flags.hasAdjustmentData) return kAdjustNoCommand;
  BYTE header[kHeaderBytes] = {};
  int32_t result = 0;
  AdjustmentHeader h;
  // The requested id serves for the trailer until a header has been read; from then on the
  // header's own id is used, even if it does not match.
  BYTE trailerId = static_cast<BYTE>(id);
  if (transport_->GetAdjustmentInfo(kPhaseHeader, id, header, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  } else {
    h = ReadAdjustmentHeader(header);
    trailerId = static_cast<BYTE>(h.id);
    if (!h.SignatureMatches() || (h.id & 0xFFFF) != id || h.blockSize == 0) result = kAdjustBadImage;
  }
  // The callback sees the header together with the result so far, also a bad one. A cancel does
  // not replace an earlier error.
  if (Notify(progress, kBackupHeader, user, reinterpret_cast<intptr_t>(header), result) == 1 && result == 0)
    result = kAdjustCancelled;

  std::vector<BYTE> image;
  if (result == 0) {
    // The counts come from the scanner: the image they describe must fit the 32-bit lengths of
    // the transfer before anything is allocated or read.
    const uint64_t n = h.Blocks();
    const uint64_t total = BackupImageBytes(h);
    if (total == 0) result = kAdjustBadImage;
    if (result == 0) {
      try {
        image.assign(static_cast<size_t>(total), 0);
      } catch (const std::bad_alloc&) {
        result = kAdjustNoMemory;
      }
    }
    if (result == 0) std::memcpy(image.data(), header, kHeaderBytes);
    for (uint64_t i = 1; result == 0 && i <= n; ++i) {
      // Whole blocks are read straight into the image, the last one included, so the image must
      // have room for the padding behind h.length.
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
    // The length reported leaves out the padding of the last block. The image is released right
    // after this call, so the callback must copy what it wants to keep.
    Notify(progress, kBackupEnd, user, reinterpret_cast<intptr_t>(image.data()),
           static_cast<int32_t>(h.length + kHeaderBytes));
  } else {
    Notify(progress, kBackupEnd, user, 0, result);
  }
  image.clear();
  image.shrink_to_fit();
  BYTE trailer[kHeaderBytes] = {};
  // Comes before the send, the reverse of the restore: whatever the callback writes into the
  // zeroed trailer goes to the scanner.
  Notify(progress, kBackupTrailer, user, reinterpret_cast<intptr_t>(trailer), kHeaderBytes);
  if (transport_->SetAdjustmentInfo(kPhaseTrailer, trailerId, trailer, kHeaderBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    result = kAdjustFailed;
  }
  return result;
}

}  // namespace nk
