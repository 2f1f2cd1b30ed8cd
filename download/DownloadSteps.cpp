/*
 * Opens and identifies a scanner, computes a firmware file's CRC and sends the file in numbered
 * blocks. Download works through its checks in a fixed order: file, size, scanner status, memory,
 * reading. Each one that fails shows its message through the host and returns before a block has
 * gone out. The transfer expects the scanner to have been opened by OpenScanner, because the calls
 * that follow carry no handle. Model and message codes become string ids through small mappings,
 * and the same model names that come from the string table are passed to the scanner library's
 * open.
 */
#include "download/DownloadSteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "download/DownloadStrings.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "platform/core/Format.h"
#include "scanner/include/norvik32.h"

namespace dl {
namespace {

constexpr int kDetailBytes = 64;
constexpr int32_t kStatusReady = NK_OK;
constexpr int32_t kStatusWaiting = NK_ERR_NOT_READY;  // not ready: waiting in download mode
constexpr int32_t kStatusCoverOpen = NK_ERR_SECOND_COVER_OPEN;
constexpr size_t kReadChunk = size_t{1} << 20;

// Codes 18..23 are not in the order of their names' entries.
constexpr UINT kFirstNames[] = {305, 308, 306, 309, 307, 310};

// The file's descriptor, closed on every path.
class ReadFile {
 public:
  // O_CLOEXEC keeps the descriptor from leaking into a program the process may start. A failed
  // open leaves -1, which IsOpen reports and the destructor skips.
  explicit ReadFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  // The whole length, 64 bits; empty for what is no regular file.
  std::optional<uint64_t> Length() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
  }
  // Fills the buffer whole; false on an error or an early end.
  bool ReadAll(uint8_t* data, size_t length) {
    // One read may deliver less than was asked for, so the loop goes on from where the last one
    // ended. An end of file before the buffer is full counts as failure, for instance when the
    // file shrank after its length was taken.
    while (length > 0) {
      const ssize_t got = ::read(fd_, data, length);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      data += got;
      length -= static_cast<size_t>(got);
    }
    return true;
  }
  // The next piece; 0 at the end, -1 on an error.
  ssize_t ReadSome(uint8_t* data, size_t length) {
    for (;;) {
      const ssize_t got = ::read(fd_, data, length);
      if (got < 0 && errno == EINTR) continue;
      return got;
    }
  }

 private:
  int fd_;
};

// Eight tables of the reflected polynomial, so that eight bytes go through at a time.
struct CrcTables {
  // t[k][b] is what byte b contributes to the CRC once k further zero bytes have followed it; t[0]
  // is the ordinary table for a byte at a time.
  std::array<std::array<uint16_t, 256>, 8> t{};
  constexpr CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
      t[0][i] = static_cast<uint16_t>(crc);
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t k = 1; k < 8; ++k) t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  }
};
constexpr CrcTables kCrc;

}  // namespace

UINT MessageStringId(UINT code) {
  switch (code) {
    case kMsgSuccess: return 105;
    case kMsgNoAdapter: return 200;
    case kMsgInitFailed: return 201;
    case kMsgNoScanner: return 202;
    case kMsgNoMemory: return 203;
    case kMsgStopped: return 204;
    case kMsgCannotOpen: return 205;
    case kMsgCannotRead: return 206;
    case kMsgDocumentSet: return 207;
    case kMsgCoverOpen: return 208;
    case kMsgCheckSetting: return 209;
    case kMsgFailed: return 210;
    case kMsgOtherScanner: return 213;
    case kMsgNoNetworkAdapter: return 214;
    default: return 211;
  }
}

std::string MessageText(UINT code) { return std::string(DownloadText(MessageStringId(code))); }

bool IsAcceptedModel(int nModel) { return nModel >= kFirstModel && nModel <= kLastModel; }
bool IsAcceptedScsiId(int nScsiId) { return nScsiId >= -1 && nScsiId <= 6; }

UINT ModelNameId(int nModel) {
  if (nModel < kFirstModel || nModel > kLastModel) return 0;
  // Codes from 24 on run in step with their string ids: 24 gives 311 and 64 gives 351.
  if (nModel < 24) return kFirstNames[nModel - kFirstModel];
  return static_cast<UINT>(287 + nModel);
}

std::string ModelName(int nModel) { return std::string(DownloadText(ModelNameId(nModel))); }

OpenOutcome OpenScanner(int nModel, int nScsiId) {
  OpenOutcome out;
  NKScannerInfo info{};
  const int32_t result = NKOpen(ModelName(nModel).c_str(), nScsiId, &info);
  if (result == NK_OK) {
    char detail[kDetailBytes] = {};
    AdjustGetDetailInfo(detail, kDetailBytes);
    // Ends the text inside the buffer even if the call filled all 64 bytes.
    detail[kDetailBytes - 1] = 0;
    out.opened = true;
    out.texts.id = plat::Format("%d", info.id);
    // A std::string must not be built from a null pointer, so a missing name becomes empty text.
    out.texts.vendor = info.vendor ? info.vendor : "";
    out.texts.model = info.model ? info.model : "";
    // The low byte is the major number and the bits above it the minor one: 0x0502 shows as
    // "2.05".
    out.texts.version = plat::Format("%d.%02d", info.firmwareVersion & 0xFF, info.firmwareVersion >> 8);
    out.texts.detail = detail;
    return out;
  }
  // These errors are reported at once, without trying other models; any other failure goes on to
  // the search below.
  switch (result) {
    case NK_ERR_NO_ADAPTER: out.message = kMsgNoAdapter; return out;
    case NK_ERR_TRANSPORT: out.message = kMsgInitFailed; return out;
    case NK_ERR_MEMORY: out.message = kMsgNoMemory; return out;
    case NK_ERR_SHARING_PACKAGE: out.message = kMsgNoNetworkAdapter; return out;
    default: break;
  }
  for (int step = 1; step <= kModelCodes; ++step) {
    // For model 60 the order is 61 to 64, then 0 to 17, which have no name and are skipped, then
    // 18 to 60. Step 65 comes back to the configured model, so a scanner that answers only now is
    // also reported as another one.
    const int code = (nModel + step) % kModelCodes;
    if (ModelNameId(code) == 0) continue;
    NKScannerInfo other{};
    if (NKOpen(ModelName(code).c_str(), nScsiId, &other) == NK_OK) {
      // Only a successful first open leaves the scanner open, so a scanner found by the search is
      // closed before returning.
      NKClose();
      out.message = kMsgOtherScanner;
      return out;
    }
  }
  out.message = kMsgNoScanner;
  return out;
}

uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc) {
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  uint32_t c = crc;
  for (; n >= 8; n -= 8, p += 8) {
    // The running CRC is 16 bits wide and so touches only the first two of the eight bytes. The
    // first byte has seven more behind it and uses table 7, the last has none and uses table 0.
    const uint32_t lo = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8);
    c = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][lo >> 8] ^ kCrc.t[5][p[2]] ^ kCrc.t[4][p[3]] ^ kCrc.t[3][p[4]] ^
        kCrc.t[2][p[5]] ^ kCrc.t[1][p[6]] ^ kCrc.t[0][p[7]];
  }
  // The zero to seven bytes left over go through singly, so the result does not depend on how the
  // data was cut into pieces.
  for (; n > 0; --n, ++p) c = (c >> 8) ^ kCrc.t[0][(c ^ *p) & 0xFF];
  return static_cast<uint16_t>(c);
}

std::optional<uint16_t> FileCrc(const std::filesystem::path& file) {
  ReadFile in(file);
  if (!in.IsOpen() || !in.Length()) return std::nullopt;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(kReadChunk);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  uint16_t crc = 0xFFFF;
  for (;;) {
    const ssize_t got = in.ReadSome(buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    // The end of the file is the only successful way out; an empty file gives the initial 0xFFFF.
    if (got == 0) return crc;
    crc = Crc16(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)), crc);
  }
}

bool Download(const std::filesystem::path& file, int nModel, IDownloadHost& host) {
  ReadFile in(file);
  const std::optional<uint64_t> length = in.IsOpen() ? in.Length() : std::nullopt;
  if (!length) {
    host.ShowMessage(kMsgCannotOpen);
    host.EnableBrowse(true);
    return false;
  }
  // Nothing to send, or more blocks than their one-byte numbers can count: refused before the
  // scanner is asked anything, so another file can be chosen.
  const uint64_t total = *length;
  // Rounds up, so a partial last block counts: 65537 bytes make 2 blocks. The limit of 255 blocks
  // allows 16711680 bytes.
  const int64_t blocks = static_cast<int64_t>((total + kBlockBytes - 1) / kBlockBytes);
  if (total == 0 || blocks > kMaxBlocks) {
    host.ShowMessage(kMsgFailed);
    host.EnableBrowse(true);
    return false;
  }

  const int32_t status = NKGetScannerStatus();
  // A scanner that reports ready is not in download mode, so nothing is sent; Start is enabled
  // again for another try with the same file.
  if (status == kStatusReady) {
    host.ShowMessage(kMsgDocumentSet);
    host.EnableStart(true);
    return false;
  }
  if (status == kStatusCoverOpen) {
    host.ShowMessage(kMsgCoverOpen);
    host.EnableStart(true);
    return false;
  }
  if (status != kStatusWaiting) {
    host.ShowMessage(kMsgCheckSetting);
    return false;
  }

  // The whole file is in memory before the first block goes out, so a read error cannot interrupt
  // a transfer halfway.
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    host.ShowMessage(kMsgNoMemory);
    return false;
  }
  if (!in.ReadAll(data.data(), data.size())) {
    host.ShowMessage(kMsgCannotRead);
    host.EnableBrowse(true);
    return false;
  }

  // For these models the record is written before the first block, and nothing here takes it back
  // if the transfer then fails.
  if (nModel >= 61 && nModel <= 64)
    maint::WriteHistoryRecord(maint::kHistoryFirmwareUpdate, 0, &AdjustSetScannerUniqueInfo);

  // The settle seconds count as steps too: 2 blocks give a range of 12.
  host.BeginProgress(static_cast<int>(blocks) + kSettleSeconds);
  int32_t result = status;
  for (int64_t k = 1; k <= blocks; ++k) {
    const int64_t offset = (k - 1) * kBlockBytes;
    // The last block carries only the rest: with 65537 bytes, block 2 starts at offset 65536 and
    // holds 1 byte.
    const int64_t bytes = std::min<int64_t>(kBlockBytes, static_cast<int64_t>(total) - offset);
    result = AdjustDownloadFirmware(kFirmwareKind, data.data() + offset, static_cast<int32_t>(bytes),
                                    static_cast<int16_t>(k), static_cast<int16_t>(blocks));
    if (result != 0) break;
    host.StepProgress();
  }
  // The settle time runs only after every block was taken; a refused block skips it and goes
  // straight to the failure message.
  if (result == 0) {
    for (int second = 0; second < kSettleSeconds; ++second) {
      host.Wait(1000);
      host.StepProgress();
    }
  }
  // Reached after success and failure alike, so the progress window is ended before either message
  // appears.
  host.EndProgress();

  if (result != 0) {
    host.ShowMessage(kMsgFailed);
    return false;
  }
  host.ShowMessage(kMsgSuccess);
  return true;
}

}  // namespace dl
