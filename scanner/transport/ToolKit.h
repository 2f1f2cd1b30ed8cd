/*
 * Declares what callers and concrete transports share: the result codes, the opcodes and the
 * abstract class CToolKit. A command method fills a block and passes it, mostly through In or Out,
 * to the pure virtual ExecuteCommand, whose result it returns. The commands declared virtual can
 * also be answered another way by a derived transport, for example from data it already holds.
 * Selection state lives in the base, so a derived SelectDevice that skipped CommonSelect would
 * leave IsSelected false and identification refused.
 */
#pragma once
// The transport base: every command the library sends to a scanner passes through one object of a
// class derived from this one. It builds the command blocks, identifies the attached scanner and
// owns the trace log; the derived transports carry the blocks to the device.

#include <cstdint>

#include "platform/core/Types.h"
#include "scanner/model/DeviceIdentity.h"
#include "scanner/transport/TraceLog.h"

namespace nk {

// Result codes of the transports; the session maps them to its own.
enum ToolKitResult : int32_t {
  kTkOk = 0,
  kTkOutOfRange = 501,
  kTkNotSelected = 502,
  // CommonSelect answers this while a device is still selected; deselect first.
  kTkBusy = 503,
  kTkNotAvailable = 504,
  // On CHECK CONDITION the reason is read with RequestSense.
  kTkCheckCondition = 505,
  kTkNotSupported = 506,
  kTkNoDevice = 507,
  kTkFailure = 508,
  kTkNotIdentified = 509,
};

// Opcodes of the command set.
enum ScsiOpcode : BYTE {
  kOpTestUnitReady = 0x00,
  kOpRequestSense = 0x03,
  kOpInquiry = 0x12,
  kOpReserveUnit = 0x16,
  kOpReleaseUnit = 0x17,
  kOpScan = 0x1B,
  kOpReceiveDiagnostic = 0x1C,
  kOpSendDiagnostic = 0x1D,
  kOpSetWindow = 0x24,
  kOpRead = 0x28,
  kOpSend = 0x2A,
  kOpObjectPosition = 0x31,
  kOpGetDataBufferStatus = 0x34,
  kOpWriteBuffer = 0x38,
  // The block length does not follow from the opcode's value: 0x40 and 0x41 are built as six
  // bytes, 0x42 to 0x45 as ten.
  kOpSleepSet = 0x40,
  kOpSleepGet = 0x41,
  kOpSetUniqueRecord = 0x42,
  kOpGetUniqueRecord = 0x43,
  kOpSetAdjustmentInfo = 0x44,
  kOpGetAdjustmentInfo = 0x45,
  // The vendor opcodes 0xC2 to 0xD8 go out in six-byte blocks, 0xE0 to 0xED in ten-byte ones.
  kOpReadImageSensor = 0xC2,
  kOpWriteShadingData = 0xC3,
  kOpSetSensorControl = 0xC4,
  kOpGetSensorControl = 0xC5,
  kOpSetVerticalPrecision = 0xC6,
  kOpGetVerticalPrecision = 0xC7,
  kOpLightSource = 0xC8,
  kOpSensorYOffsetSwitch = 0xC9,
  kOpSetAutoRewind = 0xCA,
  kOpSetCisParameter = 0xCB,
  kOpGetCisParameter = 0xCC,
  kOpSetUserMemory = 0xCE,
  kOpGetUserMemory = 0xCF,
  kOpGetPixelLength = 0xD0,
  kOpGetEdgeInfo = 0xD2,
  kOpGetWidthSensorStatus = 0xD3,
  kOpGetPaperType = 0xD6,
  kOpSetAutoVerticalPrecision = 0xD7,
  kOpGetAutoVerticalPrecision = 0xD8,
  kOpLoadFirmware = 0xE0,
  kOpLoadImageControl = 0xE1,
  kOpGetPixelData = 0xE2,
  kOpSendMonitorCommand = 0xED,
};

// The sense of the last command as the driver reported it with the command's own status.
struct DriverSense {
  bool fromDriver = false;  // the driver fills the sense bytes (USB); else only the codes below count
  // The standard SCSI triple of sense key and two additional codes; all 0 means no sense to
  // report.
  BYTE senseKey = 0;
  BYTE asc = 0;
  BYTE ascq = 0;
};

// Highest target CommonSelect accepts: 6 passes, 7 gives kTkOutOfRange.
constexpr int32_t kMaxTarget = 6;
// Must stay at 255 or less, as INQUIRY carries its length in one byte.
constexpr int32_t kIdentifyInquiryBytes = 160;

class CToolKit {
 public:
  CToolKit() = default;
  virtual ~CToolKit() = default;
  // The object owns an open log descriptor and a device selection; a copy would close the
  // descriptor a second time.
  CToolKit(const CToolKit&) = delete;
  CToolKit& operator=(const CToolKit&) = delete;

  virtual int32_t CountDevices() = 0;
  virtual int32_t SelectDevice(int32_t adapter, int32_t target) = 0;
  virtual int32_t OpenDeviceByName(const char* vendor, const char* model);
  virtual void DeselectDevice() = 0;
  virtual BOOL IsTransportReady() = 0;
  virtual void ClearCachedSense() = 0;
  virtual void EnableButtonEvents(BOOL on);
  virtual void EnableParallelRead(BOOL on);
  virtual int32_t RequestSense(BYTE* buf, int32_t len);
  virtual int32_t Scan();
  virtual int32_t Read(int32_t dataType, BYTE* buf, int32_t bufLen, int32_t requestLen);
  // data is not const because readBack fills it instead of sending it.
  virtual int32_t Send(int32_t subCode, BYTE* data, int32_t len, BOOL readBack);
  virtual int32_t ObjectPosition(int32_t type, int32_t count);
  virtual int32_t GetDataBufferStatus(BYTE* buf, int32_t len);
  virtual void SetReaderLineBytes(int32_t bytesPerLine);
  // A transport that does not override this reports fromDriver false and all codes 0.
  virtual DriverSense LastDriverSense() const { return {}; }
  // The one primitive: a CDB of 6 to 16 bytes and at most one data phase; data in wins.
  virtual int32_t ExecuteCommand(int32_t cdbLen, const BYTE* cdb, int32_t inLen, BYTE* inBuf, int32_t outLen,
                                 const BYTE* outBuf) = 0;

  // Command builders.
  int32_t TestUnitReady();
  // Inquiry and the builders below are not virtual, but each reaches the device through
  // ExecuteCommand, so an override that takes a lock there covers them too.
  int32_t Inquiry(BYTE* buf, int32_t len);
  int32_t ReserveUnit();
  int32_t ReleaseUnit();
  int32_t ReceiveDiagnostic(BYTE control, BYTE page, BYTE* buf, int32_t len);
  int32_t SendDiagnostic(BYTE control, const BYTE* data, int32_t len);
  int32_t SetWindow(const BYTE* data, int32_t len);
  int32_t WriteBuffer(BYTE bufferNumber, uint32_t offset, const BYTE* data, int32_t len);
  int32_t ReadImageSensor(BYTE* buf, int32_t len);
  int32_t WriteShadingData(const BYTE* data, int32_t len);
  int32_t SetSensorControl(const BYTE* data, int32_t len);
  int32_t GetSensorControl(BYTE* buf, int32_t len, BOOL flag);
  int32_t SetVerticalPrecision(const BYTE* data, int32_t len);
  int32_t GetVerticalPrecision(BYTE* buf, int32_t len);
  int32_t LightSource(BYTE value);
  int32_t SensorYOffsetSwitch(BYTE value);
  int32_t SetAutoRewind(BYTE value);
  int32_t SetCisParameter(const BYTE* data, int32_t len);
  int32_t GetCisParameter(BYTE* buf, int32_t len);
  int32_t SetUserMemory(BYTE page, const BYTE* data, int32_t len);
  int32_t GetUserMemory(BYTE page, BYTE* buf, int32_t len);
  int32_t GetPixelLength(BYTE* buf, int32_t len);
  int32_t GetEdgeInfo(BYTE* buf, int32_t len);
  int32_t GetWidthSensorStatus(BYTE* buf, int32_t len);
  int32_t GetPaperType(BYTE* buf, int32_t len);
  int32_t SetAutoVerticalPrecision(const BYTE* data, int32_t len);
  int32_t GetAutoVerticalPrecision(BYTE* buf, int32_t len);
  int32_t LoadFirmware(BYTE kind, BYTE blockNumber, BYTE blockCount, const BYTE* data, int32_t len);
  int32_t LoadImageControl(BYTE tableKind, BYTE selector, const BYTE* data, int32_t len);
  int32_t GetPixelData(int32_t first, int32_t second, BYTE* buf, int32_t len);
  int32_t SendMonitorCommand(const BYTE* text, int32_t len);
  int32_t FetchMonitorReply(BYTE* buf, int32_t len);
  int32_t SleepControlSet(BYTE subCode, const BYTE* data, int32_t len);
  int32_t SleepControlGet(BYTE subCode, BYTE* buf, int32_t len);
  int32_t SetUniqueRecord(BYTE kind, const BYTE* data, int32_t len);
  int32_t GetUniqueRecord(BYTE kind, BYTE* buf, int32_t len);
  int32_t SetAdjustmentInfo(BYTE phase, int32_t dataSetId, const BYTE* data, int32_t len);
  int32_t GetAdjustmentInfo(BYTE phase, int32_t dataSetId, BYTE* buf, int32_t len);

  // Needs a selected device and sends an INQUIRY; a null kind is accepted. GetIdentity answers
  // from the result stored here, without a new command.
  int32_t IdentifyDevice(int32_t* kind);
  int32_t GetIdentity(char* vendorOut, char* productOut, WORD* versionOut, WORD* oemOut) const;

  void SetLoggingMode(int32_t mode) { loggingMode_ = mode; }
  int32_t LoggingMode() const { return loggingMode_; }
  int32_t AdapterCount() const { return adapterCount_; }
  int32_t Adapter() const { return adapter_; }
  int32_t Target() const { return target_; }
  // Both start at -1 and return to it on deselect, and target 0 is valid, so the test is for
  // non-negative values.
  bool IsSelected() const { return adapter_ >= 0 && target_ >= 0; }

 protected:
  // Run first by every SelectDevice and DeselectDevice.
  int32_t CommonSelect(int32_t adapter, int32_t target);
  void CommonDeselect();
  void ResetIdentity();

  // The meaning of value depends on tag: the target for SE, the number of bytes in data for CM, DI
  // and DO, the status for ST.
  void WriteRecord(const char* tag, const BYTE* data, int32_t value) { log_.WriteRecord(tag, data, value); }
  CTraceLog& Log() { return log_; }
  // The records of a REQUEST SENSE that was answered from sense data already held.
  void TraceMadeUpRequestSense(const BYTE* sense, int32_t len);

  int32_t adapterCount_ = 0;

 private:
  // The zero out length and null pointer keep the command to a single data phase; Out mirrors
  // this.
  int32_t In(const BYTE* cdb, int32_t cdbLen, BYTE* buf, int32_t len) {
    return ExecuteCommand(cdbLen, cdb, len, buf, 0, nullptr);
  }
  int32_t Out(const BYTE* cdb, int32_t cdbLen, const BYTE* data, int32_t len) {
    return ExecuteCommand(cdbLen, cdb, 0, nullptr, len, data);
  }
  int32_t Length16In(BYTE opcode, BYTE* buf, int32_t len);
  int32_t Length16Out(BYTE opcode, const BYTE* data, int32_t len);
  int32_t Length8In(BYTE opcode, BYTE* buf, int32_t len);
  int32_t Length8Out(BYTE opcode, const BYTE* data, int32_t len);
  int32_t ValueOnly(BYTE opcode, BYTE value);

  int32_t adapter_ = -1;
  int32_t target_ = -1;
  int32_t loggingMode_ = 0;
  CTraceLog log_;
  // A negative kind marks it as not identified.
  DeviceIdentity identity_;
};

}  // namespace nk
