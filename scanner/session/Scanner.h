#pragma once
// The one scanner session of the library: finds the attached scanner of a model over the selected
// transport, reserves it, answers for its state and turns its sense data into result codes.

#include <cstdint>
#include <memory>

#include "platform/core/Types.h"
#include "scanner/model/ModelCapability.h"
#include "scanner/session/ScanSettings.h"
#include "scanner/transport/ToolKit.h"

namespace nk {

struct ScanRun;

class CScanner {
 public:
  // Creates the transport of an interface number (0 to 6); no transport for any other.
  explicit CScanner(int32_t interfaceNumber);
  // For tests: a session over a transport made elsewhere.
  CScanner(int32_t interfaceNumber, std::unique_ptr<CToolKit> transport);
  virtual ~CScanner();
  CScanner(const CScanner&) = delete;
  CScanner& operator=(const CScanner&) = delete;

  int32_t Open(const char* modelName, int32_t id);
  void Close();
  int32_t GetStatus(uint32_t* detail);

  static int32_t FindModelByName(const char* name);
  static int32_t FindModelByKind(int32_t modelIndex);
  bool IsOlderOemFamily() const;
  bool IsOlderOemGen2() const;
  bool IsOwnFamily() const;
  bool IsColourModel() const;
  // Features of the open model that the exports test before they act.
  bool HasSleep() const;
  bool HasDiagnostics() const;
  bool HasDocSizeDetect() const;
  bool HasEdgeInfo() const;
  bool HasStageModes() const;
  bool HasPaperSlide() const;

  WORD ReadSense(int32_t* senseKey, uint32_t* information);
  int32_t SenseToStatus(WORD sense) const;
  // The rule after a failed device command: the status of a fresh sense.
  int32_t SenseStatus() { return SenseToStatus(ReadSense(nullptr, nullptr)); }

  CToolKit* Transport() { return transport_.get(); }
  void SetLoggingMode(int32_t mode);
  bool IsOpen() const { return modelIndex_ >= 0; }
  int32_t ModelIndex() const { return modelIndex_; }
  int32_t TargetId() const { return targetId_; }
  WORD FirmwareVersion() const { return firmwareVersion_; }
  WORD PartnerByte() const { return partnerByte_; }
  const char* VendorText() const { return vendor_; }
  const char* ModelText() const { return model_; }
  bool IsScanning() const { return scanning_; }
  bool InDiagnostics() const { return diagnostics_; }
  // The capability record of the open model (defaults before the first open).
  const ScannerCapability& Capability() const { return capability_; }

  // Scanning: the block checked and turned into the scan settings (1 accepted, 0 refused).
  int32_t SetScanParameters(const NKScanParams* block, int32_t mode, int32_t bandLines);
  const ScanSettings& Settings() const { return settings_; }
  int32_t StartScan();
  int32_t SetWindow();
  void StopScan();
  int32_t ReadLines(BYTE* buffer, int32_t maxLines, int32_t* linesRead, int32_t* linesPending);
  // User memory through the service path: 0, or 208 after a sense read.
  int32_t GetUserMemory(int32_t page, BYTE* buffer, int32_t bytes);
  const ScanRun* Run() const { return run_.get(); }
  // The motor speed test of the first partner models: 0, or 208.
  int32_t ReadMotorSpeed(int16_t* speed);

 private:
  bool IdentityMatches(int32_t modelIndex);
  int32_t SearchDevice(int32_t modelIndex, int32_t id, int32_t count);
  bool UsesReserve() const;

  int32_t interface_;
  std::unique_ptr<CToolKit> transport_;
  int32_t modelIndex_ = -1;
  int32_t targetId_ = -1;
  WORD firmwareVersion_ = 0;
  WORD partnerByte_ = 0;
  char vendor_[9] = {};
  char model_[17] = {};
  bool firmwareDownloadStarted_ = false;
  bool scanning_ = false;
  bool diagnostics_ = false;
  ScannerCapability capability_;
  ScanSettings settings_;
  std::unique_ptr<ScanRun> run_;

  // The steps of the scan start and the read path.
  int32_t PrepareColour();
  int32_t SendStitch();
  int32_t ReadSensorControl();
  int32_t SetUpDistance();
  int32_t ReadPixelLength();
  int32_t SizeLinesAndBuffers();
  int32_t StartScanObjectsFailed(int32_t result);
  void DropHeldData();
  int32_t WindowSense(bool afterWindow);
  int32_t ReadRawLines(BYTE* out, int64_t lines);
  int32_t FeedRawLines(const BYTE* raw, int32_t lines);
  int64_t ChunkLines(int64_t lines, int64_t rawAvailable) const;
  int32_t FlushPartnerEnd(BYTE* buffer, int32_t maxLines, int32_t* linesRead);
};

}  // namespace nk
