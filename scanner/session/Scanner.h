#pragma once
// The one scanner session of the library: finds the attached scanner of a model over the selected
// transport, reserves it, answers for its state and turns its sense data into result codes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "scanner/model/ModelCapability.h"
#include "scanner/session/ScanSettings.h"
#include "scanner/transport/ToolKit.h"
#include "scanner/include/norvik32.h"

namespace nk {

struct ScanRun;

// What the live-setting, power-saving and diagnostic operations of the session act on.
enum LiveSetting : int32_t {
  kLiveThreshold, kLiveContrast, kLiveVariability, kLiveBrightness, kLiveWhiteLevel, kLiveBlackLevel,
  kLiveEdgeSharpening
};
enum SleepOperation : int32_t {
  kSleepSetEnable, kSleepGetEnable, kSleepEnter, kSleepExit, kSleepSetTimer, kSleepGetTimer
};
enum DiagOperation : int32_t {
  kDiagControlSensor, kDiagStartMotor, kDiagStopMotor, kDiagMotorSpeed, kDiagImageSensor, kDiagCisFrontEnd
};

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

  // The sense code; kSenseUnreadable when the sense cannot be read at all.
  static constexpr WORD kSenseUnreadable = 0xFFFF;
  WORD ReadSense(int32_t* senseKey, uint32_t* information);
  int32_t SenseToStatus(WORD sense) const;
  WORD ReadSenseOrNone() { return ReadSense(nullptr, nullptr); }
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
  bool MotorRunning() const { return motorRunning_; }
  bool FirmwareReceived() const { return firmwareDownloadStarted_; }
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

  // Adjustment, calibration and service commands (results 0 and 202 to 213).
  int32_t AdjustGetDetailInfo(char* buffer, int32_t bytes, bool fpga);
  int32_t AdjustVerticalPrecision(int16_t selector, BYTE* buffer, int16_t bytes, bool set);
  int32_t AdjustSensorControl(BYTE* buffer, int16_t bytes, bool set);
  int32_t AdjustSetGammaTable(const BYTE* table, int16_t bytes);
  int32_t AdjustDensityLevel(BYTE* buffer, int16_t bytes, bool set);
  int32_t AdjustNormalize(int16_t mode);
  int32_t AdjustNormalizeEx(int16_t mode, const BYTE* mask, int16_t maskBytes);
  int32_t AdjustChartCheckData(bool set);
  int32_t AdjustSensorData(BYTE* buffer, int16_t bytes, bool set);
  int32_t AdjustDownloadFirmware(int16_t kind, const BYTE* block, int32_t bytes, int16_t blockNo, int16_t blockCount);
  int32_t AdjustGetShadingData(BYTE* buffer, int32_t bytes);
  int32_t AdjustWriteShadingData(const BYTE* data, int32_t bytes);
  int32_t AdjustUserMemory(int32_t page, BYTE* buffer, int32_t bytes, bool set);
  int32_t AdjustGetPixelData(int32_t first, int32_t second, BYTE* buffer, int32_t bytes);
  int32_t AdjustSetWhiteBlackLevel(int16_t white, int16_t black);
  int32_t AdjustAutoAdjustment();
  int32_t AdjustAutoVerticalPrecision(BYTE* buffer, int16_t bytes, bool set);
  int32_t AdjustGetMotorSpeed(int16_t* speed);
  int32_t AdjustFullSystemTest(bool oneStep);
  int32_t AdjustCalibration();
  int32_t AdjustMotorCalibration(int16_t* constant);
  int32_t AdjustFrontBackStitch(int16_t mode, int16_t* offset);
  int32_t AdjustLeftRightStitch(char* text);
  int32_t AdjustLampControl(int16_t on);
  int32_t AdjustSendMonitorCommand(const char* text, BYTE* reply, int16_t replyBytes);
  int32_t AdjustScannerUniqueInfo(int16_t kind, BYTE* record, uint16_t bytes, bool set);
  int32_t AdjustSetScannerAdjustmentInfo(const BYTE* image, int32_t size, NKAdjustProgressProc progress,
                                         intptr_t user);
  int32_t AdjustGetScannerAdjustmentInfo(uint16_t id, NKAdjustProgressProc progress, intptr_t user);
  int32_t AdjustDiagFirmwareSum(BYTE* buffer, int16_t bytes);

  // The older partner family's text diagnostics: one exchange of test page and reply (answers 0
  // to 5), and the end of the running test (0, or 207).
  int32_t DiagnosticExchange(const BYTE* page, int32_t pageBytes, BYTE* reply, int32_t replyBytes);
  int32_t EndDiagnosticTest();
  // The sensor byte of indexes 4 and 5; 0 when the scanner does not give it.
  BYTE QuerySensorByte();

  // Status, live settings, bands and device control.
  int32_t SetLiveSetting(int32_t which, int32_t value);
  int32_t SendImageControl();
  int32_t SetPrescanPosition(int32_t position);
  int32_t SetRockerMode(int32_t on, int32_t position, int32_t lines);
  int32_t BandStep(int64_t delivered, int64_t available);
  int32_t SetLoadMedium(int16_t action);
  int32_t SetStageMode(int16_t mode);
  int32_t GetMediumEdgeInfo(BYTE* buffer, int32_t bytes);
  int32_t GetPaperType(int32_t* type);
  int32_t AutoDetectDocSize(int16_t paperSet, int16_t* sizeIndex);
  int32_t SleepCommand(int32_t which, int32_t value, int32_t* out);
  int32_t BeginDiagnostics();
  void EndDiagnostics();
  int32_t DiagCommand(int32_t which, int32_t argument, int32_t* state, BYTE* result);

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
  bool motorRunning_ = false;
  BYTE runningTest_ = 0;  // the text-diagnostics test the scanner is running; 0 none
  int32_t stitchSide_ = -1;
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
  int32_t RunTextTest(const BYTE* page, int32_t pageBytes, std::string* text);
  int32_t PositionDocument(int32_t count);
  int32_t WaitUntilIdle();
  int32_t StopForBand();
  int32_t RestartWindow(bool speedUp, int32_t leastSpeed, bool waitReady, bool reverse);
  int32_t WaitForData();
  int32_t WaitUntilReady();
};

}  // namespace nk
