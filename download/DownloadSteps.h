#pragma once
// The firmware download without its windows: the export's argument checks, the scanner's
// identification with the search for another model, the file's CRC-16 and the block download
// with its status checks, history record and settle time. What needs a window (messages, the
// progress window, waits that keep the windows alive, the buttons) is asked of an
// IDownloadHost, which the download dialog implements. The scanner is reached only through the
// scanner library's exports.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/core/Types.h"

namespace dl {

constexpr int kFirstModel = 18;
constexpr int kLastModel = 64;
constexpr int kModelCodes = 65;
constexpr int64_t kBlockBytes = 65536;
// Block number and count travel in one byte each.
constexpr int64_t kMaxBlocks = 255;
constexpr int kSettleSeconds = 10;
constexpr int16_t kFirmwareKind = 1;

// Message codes of the dialog's ShowMessage.
enum : UINT {
  kMsgSuccess = 0,
  kMsgNoAdapter = 303,
  kMsgInitFailed = 304,
  kMsgNoScanner = 305,
  kMsgNoMemory = 306,
  kMsgStopped = 307,
  kMsgCannotOpen = 308,
  kMsgCannotRead = 309,
  kMsgDocumentSet = 310,
  kMsgCoverOpen = 311,
  kMsgCheckSetting = 312,
  kMsgFailed = 313,
  kMsgOtherScanner = 314,
  kMsgNoNetworkAdapter = 315,
};

// The string of a message code (211 for a code the table lacks) and its text.
UINT MessageStringId(UINT code);
std::string MessageText(UINT code);

bool IsAcceptedModel(int nModel);
bool IsAcceptedScsiId(int nScsiId);

// The string id of the model name of a model code (0..64); 0 for codes without a name.
UINT ModelNameId(int nModel);
std::string ModelName(int nModel);

// What the dialog shows of an identified scanner.
struct ScannerTexts {
  std::string id;
  std::string vendor;
  std::string model;
  std::string version;
  std::string detail;
};

struct OpenOutcome {
  bool opened = false;  // the scanner stays open; the dialog closes it when it ends
  std::optional<UINT> message;  // shown when the open failed
  ScannerTexts texts;
};

// Opens and identifies the scanner of the model code. When it does not answer, the other models
// are tried in turn after it (wrapping from 64 to 0, the configured one last): one that answers
// is closed again and reported as 314; none gives 305.
OpenOutcome OpenScanner(int nModel, int nScsiId);

// CRC-16/MCRF4XX (reflected polynomial 0x8408, initial 0xFFFF, no final XOR), continued from `crc`.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0xFFFF);
// The CRC of a whole file; empty when it cannot be opened or read.
std::optional<uint16_t> FileCrc(const std::filesystem::path& file);

// What the download asks of its windows.
class IDownloadHost {
 public:
  virtual ~IDownloadHost() = default;
  virtual void ShowMessage(UINT nCode) = 0;
  virtual void EnableStart(bool enable) = 0;
  virtual void EnableBrowse(bool enable) = 0;
  // The progress window over the disabled dialog, stepped by one; its range from 0 to `upper`.
  virtual void BeginProgress(int upper) = 0;
  virtual void StepProgress() = 0;
  virtual void EndProgress() = 0;
  // Waits with the windows kept alive.
  virtual void Wait(uint32_t ms) = 0;
};

// Sends the file to the open scanner of model code nModel, in blocks of 64 KiB, and tells the
// host each step. -> whether the scanner took every block.
bool Download(const std::filesystem::path& file, int nModel, IDownloadHost& host);

}  // namespace dl
