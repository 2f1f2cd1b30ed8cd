/*
 * Turns calls into six-byte or ten-byte SCSI command blocks and sends them through the derived
 * transport's ExecuteCommand. A builder starts from a zeroed block, writes its arguments and
 * big-endian lengths into fixed bytes and returns the transport's result unchanged. Identification
 * needs a selection first: CommonSelect stores adapter and target and clears the identity,
 * IdentifyDevice fills it from an INQUIRY, and GetIdentity copies it out. The trace log is opened
 * at selection and stays open after a deselect.
 */
#include "scanner/transport/ToolKit.h"

#include <cstring>

#include "platform/core/ByteOrder.h"

namespace nk {
namespace {

// A negative length becomes 0 in the CDB; cast directly, -1 would become 0xFFFFFFFF.
uint32_t Length(int32_t len) { return len > 0 ? static_cast<uint32_t>(len) : 0; }

// The block starts zeroed, so a builder sets just the bytes its command uses and the rest go out
// as 0.
struct Cdb6 {
  BYTE b[6] = {};
  explicit Cdb6(BYTE opcode) { b[0] = opcode; }
};
struct Cdb10 {
  BYTE b[10] = {};
  explicit Cdb10(BYTE opcode) { b[0] = opcode; }
};

}  // namespace

// Defaults for transports without these features: opening by name reports kTkNotSupported, while
// the three switches below do nothing, so a caller may set them on any transport.
int32_t CToolKit::OpenDeviceByName(const char*, const char*) { return kTkNotSupported; }
void CToolKit::EnableButtonEvents(BOOL) {}
void CToolKit::EnableParallelRead(BOOL) {}
void CToolKit::SetReaderLineBytes(int32_t) {}

// A second selection needs a deselect first, or it gets kTkBusy. Targets above kMaxTarget are
// refused before anything is stored, so after either error the old state stands.
int32_t CToolKit::CommonSelect(int32_t adapter, int32_t target) {
  if (IsSelected()) return kTkBusy;
  if (target > kMaxTarget) return kTkOutOfRange;
  adapter_ = adapter;
  target_ = target;
  ResetIdentity();
  // SetLoggingMode only stores the mode, so a mode set while a device is selected opens the log at
  // the next selection. The result of Open is not checked: selection succeeds without a log.
  if (loggingMode_ != 0 && !log_.IsOpen()) log_.Open();
  return kTkOk;
}

// The identity stays stored, but GetIdentity tests the selection first and answers kTkNotSelected.
void CToolKit::CommonDeselect() {
  adapter_ = -1;
  target_ = -1;
}

void CToolKit::ResetIdentity() { identity_ = DeviceIdentity{}; }

// The 0x18 in the CDB is 24, the most sense bytes the DI record shows; with 18 bytes held, the log
// shows 18. The closing ST record has status 0, which prints as GOOD.
void CToolKit::TraceMadeUpRequestSense(const BYTE* sense, int32_t len) {
  static constexpr BYTE kCdb[6] = {kOpRequestSense, 0, 0, 0, 0x18, 0};
  WriteRecord("SE: ", nullptr, target_);
  WriteRecord("CM: ", kCdb, 6);
  WriteRecord("DI: ", sense, len < 24 ? len : 24);
  WriteRecord("ST: ", nullptr, 0);
}

int32_t CToolKit::RequestSense(BYTE* buf, int32_t len) {
  Cdb6 c(kOpRequestSense);
  c.b[4] = static_cast<BYTE>(Length(len));
  return In(c.b, 6, buf, len);
}

int32_t CToolKit::Scan() {
  Cdb6 c(kOpScan);
  c.b[4] = 1;
  static constexpr BYTE kWindowZero[1] = {0};
  return Out(c.b, 6, kWindowZero, 1);
}

int32_t CToolKit::Read(int32_t dataType, BYTE* buf, int32_t bufLen, int32_t requestLen) {
  Cdb10 c(kOpRead);
  c.b[2] = static_cast<BYTE>(dataType);
  // The CDB asks for requestLen, or for bufLen when that is 0, while the data phase takes bufLen
  // either way. A request of 65536 goes out as 01 00 00 in bytes 6 to 8.
  plat::WriteBE(c.b + 6, 3, Length(requestLen != 0 ? requestLen : bufLen));
  return In(c.b, 10, buf, bufLen);
}

int32_t CToolKit::Send(int32_t subCode, BYTE* data, int32_t len, BOOL readBack) {
  Cdb10 c(kOpSend);
  c.b[2] = 1;
  c.b[5] = static_cast<BYTE>(subCode);
  plat::WriteBE(c.b + 7, 2, Length(len));
  return readBack ? In(c.b, 10, data, len) : Out(c.b, 10, data, len);
}

int32_t CToolKit::ObjectPosition(int32_t type, int32_t count) {
  Cdb10 c(kOpObjectPosition);
  c.b[1] = static_cast<BYTE>(type & 0x03);
  // count may be negative: masked to 24 bits, -1 becomes FF FF FF, its two's complement form in
  // three bytes.
  plat::WriteBE(c.b + 2, 3, static_cast<uint32_t>(count) & 0xFFFFFF);
  return ExecuteCommand(10, c.b, 0, nullptr, 0, nullptr);
}

int32_t CToolKit::GetDataBufferStatus(BYTE* buf, int32_t len) {
  Cdb10 c(kOpGetDataBufferStatus);
  c.b[8] = static_cast<BYTE>(Length(len));
  return In(c.b, 10, buf, len);
}

int32_t CToolKit::TestUnitReady() {
  Cdb6 c(kOpTestUnitReady);
  return ExecuteCommand(6, c.b, 0, nullptr, 0, nullptr);
}

int32_t CToolKit::Inquiry(BYTE* buf, int32_t len) {
  Cdb6 c(kOpInquiry);
  // One byte holds the length, so len must not exceed 255; IdentifyDevice's 160 goes out as A0.
  c.b[4] = static_cast<BYTE>(Length(len));
  return In(c.b, 6, buf, len);
}

int32_t CToolKit::ReserveUnit() {
  Cdb6 c(kOpReserveUnit);
  return ExecuteCommand(6, c.b, 0, nullptr, 0, nullptr);
}

int32_t CToolKit::ReleaseUnit() {
  Cdb6 c(kOpReleaseUnit);
  return ExecuteCommand(6, c.b, 0, nullptr, 0, nullptr);
}

int32_t CToolKit::ReceiveDiagnostic(BYTE control, BYTE page, BYTE* buf, int32_t len) {
  Cdb6 c(kOpReceiveDiagnostic);
  c.b[1] = control;
  c.b[2] = page;
  plat::WriteBE(c.b + 3, 2, Length(len));
  return In(c.b, 6, buf, len);
}

int32_t CToolKit::SendDiagnostic(BYTE control, const BYTE* data, int32_t len) {
  Cdb6 c(kOpSendDiagnostic);
  c.b[1] = control;
  c.b[4] = static_cast<BYTE>(Length(len));
  return Out(c.b, 6, data, len);
}

int32_t CToolKit::SetWindow(const BYTE* data, int32_t len) {
  Cdb10 c(kOpSetWindow);
  c.b[1] = 0x04;
  c.b[8] = static_cast<BYTE>(Length(len));
  return Out(c.b, 10, data, len);
}

int32_t CToolKit::WriteBuffer(BYTE bufferNumber, uint32_t offset, const BYTE* data, int32_t len) {
  Cdb10 c(kOpWriteBuffer);
  c.b[2] = bufferNumber;
  plat::WriteBE(c.b + 3, 3, offset & 0xFFFFFF);
  plat::WriteBE(c.b + 6, 3, Length(len));
  return Out(c.b, 10, data, len);
}

// Vendor commands of six bytes: a 16-bit length at bytes 3 and 4, an 8-bit length at byte 4, or no
// data and a value at byte 2.
int32_t CToolKit::Length16In(BYTE opcode, BYTE* buf, int32_t len) {
  Cdb6 c(opcode);
  // A length of 600 is 0x0258 and goes out as 02 58; the two bytes reach 65535.
  plat::WriteBE(c.b + 3, 2, Length(len));
  return In(c.b, 6, buf, len);
}

int32_t CToolKit::Length16Out(BYTE opcode, const BYTE* data, int32_t len) {
  Cdb6 c(opcode);
  plat::WriteBE(c.b + 3, 2, Length(len));
  return Out(c.b, 6, data, len);
}

int32_t CToolKit::Length8In(BYTE opcode, BYTE* buf, int32_t len) {
  Cdb6 c(opcode);
  c.b[4] = static_cast<BYTE>(Length(len));
  return In(c.b, 6, buf, len);
}

int32_t CToolKit::Length8Out(BYTE opcode, const BYTE* data, int32_t len) {
  Cdb6 c(opcode);
  c.b[4] = static_cast<BYTE>(Length(len));
  return Out(c.b, 6, data, len);
}

int32_t CToolKit::ValueOnly(BYTE opcode, BYTE value) {
  Cdb6 c(opcode);
  c.b[2] = value;
  return ExecuteCommand(6, c.b, 0, nullptr, 0, nullptr);
}

int32_t CToolKit::ReadImageSensor(BYTE* buf, int32_t len) { return Length16In(kOpReadImageSensor, buf, len); }
int32_t CToolKit::WriteShadingData(const BYTE* data, int32_t len) { return Length16Out(kOpWriteShadingData, data, len); }
int32_t CToolKit::SetSensorControl(const BYTE* data, int32_t len) { return Length16Out(kOpSetSensorControl, data, len); }
int32_t CToolKit::SetVerticalPrecision(const BYTE* data, int32_t len) { return Length8Out(kOpSetVerticalPrecision, data, len); }
int32_t CToolKit::GetVerticalPrecision(BYTE* buf, int32_t len) { return Length8In(kOpGetVerticalPrecision, buf, len); }
int32_t CToolKit::LightSource(BYTE value) { return ValueOnly(kOpLightSource, value); }
int32_t CToolKit::SensorYOffsetSwitch(BYTE value) { return ValueOnly(kOpSensorYOffsetSwitch, value); }
int32_t CToolKit::SetAutoRewind(BYTE value) { return ValueOnly(kOpSetAutoRewind, value); }
int32_t CToolKit::SetCisParameter(const BYTE* data, int32_t len) { return Length8Out(kOpSetCisParameter, data, len); }
int32_t CToolKit::GetCisParameter(BYTE* buf, int32_t len) { return Length8In(kOpGetCisParameter, buf, len); }
int32_t CToolKit::GetPixelLength(BYTE* buf, int32_t len) { return Length16In(kOpGetPixelLength, buf, len); }
int32_t CToolKit::GetEdgeInfo(BYTE* buf, int32_t len) { return Length16In(kOpGetEdgeInfo, buf, len); }
int32_t CToolKit::GetWidthSensorStatus(BYTE* buf, int32_t len) { return Length16In(kOpGetWidthSensorStatus, buf, len); }
int32_t CToolKit::GetPaperType(BYTE* buf, int32_t len) { return Length16In(kOpGetPaperType, buf, len); }
int32_t CToolKit::SetAutoVerticalPrecision(const BYTE* data, int32_t len) { return Length8Out(kOpSetAutoVerticalPrecision, data, len); }
int32_t CToolKit::GetAutoVerticalPrecision(BYTE* buf, int32_t len) { return Length8In(kOpGetAutoVerticalPrecision, buf, len); }

// Built by hand rather than through Length16In, which has no way to set the flag in byte 5.
int32_t CToolKit::GetSensorControl(BYTE* buf, int32_t len, BOOL flag) {
  Cdb6 c(kOpGetSensorControl);
  plat::WriteBE(c.b + 3, 2, Length(len));
  c.b[5] = flag ? 1 : 0;
  return In(c.b, 6, buf, len);
}

int32_t CToolKit::SetUserMemory(BYTE page, const BYTE* data, int32_t len) {
  Cdb6 c(kOpSetUserMemory);
  c.b[2] = page;
  plat::WriteBE(c.b + 3, 2, Length(len));
  return Out(c.b, 6, data, len);
}

int32_t CToolKit::GetUserMemory(BYTE page, BYTE* buf, int32_t len) {
  Cdb6 c(kOpGetUserMemory);
  c.b[2] = page;
  plat::WriteBE(c.b + 3, 2, Length(len));
  return In(c.b, 6, buf, len);
}

// Each call sends one block with its number and the block count; nothing is remembered between
// calls, so the caller keeps the sequence.
int32_t CToolKit::LoadFirmware(BYTE kind, BYTE blockNumber, BYTE blockCount, const BYTE* data, int32_t len) {
  Cdb10 c(kOpLoadFirmware);
  c.b[2] = kind;
  c.b[3] = blockNumber;
  c.b[4] = blockCount;
  plat::WriteBE(c.b + 6, 3, Length(len));
  return Out(c.b, 10, data, len);
}

int32_t CToolKit::LoadImageControl(BYTE tableKind, BYTE selector, const BYTE* data, int32_t len) {
  Cdb10 c(kOpLoadImageControl);
  c.b[2] = tableKind;
  c.b[3] = selector;
  plat::WriteBE(c.b + 6, 3, Length(len));
  return Out(c.b, 10, data, len);
}

int32_t CToolKit::GetPixelData(int32_t first, int32_t second, BYTE* buf, int32_t len) {
  Cdb10 c(kOpGetPixelData);
  // Both values share one byte, first in the high four bits: first 2 and second 3 give 0x23. Only
  // the low four bits of each survive.
  c.b[5] = static_cast<BYTE>((first << 4) | (second & 0x0F));
  plat::WriteBE(c.b + 6, 3, Length(len));
  return In(c.b, 10, buf, len);
}

int32_t CToolKit::SendMonitorCommand(const BYTE* text, int32_t len) {
  Cdb10 c(kOpSendMonitorCommand);
  c.b[2] = 1;
  plat::WriteBE(c.b + 6, 3, Length(len));
  return Out(c.b, 10, text, len);
}

// Shares its opcode with SendMonitorCommand; byte 2 left at 0 and the inward data phase make it
// the fetch.
int32_t CToolKit::FetchMonitorReply(BYTE* buf, int32_t len) {
  Cdb10 c(kOpSendMonitorCommand);
  plat::WriteBE(c.b + 6, 3, Length(len));
  return In(c.b, 10, buf, len);
}

int32_t CToolKit::SleepControlSet(BYTE subCode, const BYTE* data, int32_t len) {
  Cdb6 c(kOpSleepSet);
  c.b[1] = subCode;
  // The three length bytes run to byte 5, the last of the six-byte block.
  plat::WriteBE(c.b + 3, 3, Length(len));
  return Out(c.b, 6, data, len);
}

int32_t CToolKit::SleepControlGet(BYTE subCode, BYTE* buf, int32_t len) {
  Cdb6 c(kOpSleepGet);
  c.b[1] = subCode;
  plat::WriteBE(c.b + 3, 3, Length(len));
  return In(c.b, 6, buf, len);
}

// The twins differ: the set command carries the record kind in byte 1, the get command in byte 2.
int32_t CToolKit::SetUniqueRecord(BYTE kind, const BYTE* data, int32_t len) {
  Cdb10 c(kOpSetUniqueRecord);
  c.b[1] = kind;
  plat::WriteBE(c.b + 4, 2, Length(len));
  return Out(c.b, 10, data, len);
}

int32_t CToolKit::GetUniqueRecord(BYTE kind, BYTE* buf, int32_t len) {
  Cdb10 c(kOpGetUniqueRecord);
  c.b[2] = kind;
  plat::WriteBE(c.b + 4, 2, Length(len));
  return In(c.b, 10, buf, len);
}

int32_t CToolKit::SetAdjustmentInfo(BYTE phase, int32_t dataSetId, const BYTE* data, int32_t len) {
  Cdb10 c(kOpSetAdjustmentInfo);
  c.b[1] = phase;
  c.b[2] = static_cast<BYTE>(dataSetId & 0xFF);
  // Four length bytes here: 70000 goes out as 00 01 11 70. Of dataSetId only the low byte is sent.
  plat::WriteBE(c.b + 4, 4, Length(len));
  return Out(c.b, 10, data, len);
}

int32_t CToolKit::GetAdjustmentInfo(BYTE phase, int32_t dataSetId, BYTE* buf, int32_t len) {
  Cdb10 c(kOpGetAdjustmentInfo);
  c.b[1] = phase;
  c.b[2] = static_cast<BYTE>(dataSetId & 0xFF);
  plat::WriteBE(c.b + 4, 4, Length(len));
  return In(c.b, 10, buf, len);
}

int32_t CToolKit::IdentifyDevice(int32_t* kind) {
  if (!IsSelected()) return kTkNotSelected;
  // Cleared before the INQUIRY so that a failed command does not leave the previous result for
  // GetIdentity.
  ResetIdentity();
  BYTE inquiry[kIdentifyInquiryBytes] = {};
  const int32_t result = Inquiry(inquiry, kIdentifyInquiryBytes);
  if (result != kTkOk) return result;
  if (!ParseInquiryIdentity(inquiry, identity_)) return kTkNotIdentified;
  if (kind) *kind = identity_.kind;
  return kTkOk;
}

int32_t CToolKit::GetIdentity(char* vendorOut, char* productOut, WORD* versionOut, WORD* oemOut) const {
  if (!IsSelected()) return kTkNotSelected;
  if (identity_.kind < 0) return kTkNotIdentified;
  // The whole arrays are copied and no terminator is added, so each output buffer must be at least
  // as large as its field. A null output is skipped.
  if (vendorOut) std::memcpy(vendorOut, identity_.vendor, sizeof identity_.vendor);
  if (productOut) std::memcpy(productOut, identity_.product, sizeof identity_.product);
  if (versionOut) *versionOut = identity_.firmwareVersion;
  if (oemOut) *oemOut = identity_.oemByte;
  return kTkOk;
}

}  // namespace nk
