// The adjustment, calibration and service exports.

#include "scanner/exports/ExportGuard.h"
#include "scanner/session/AdjustCodes.h"
#include "scanner/transport/ToolKit.h"
#include "scanner/include/norvik32.h"

using nk::CScanner;

namespace {

// 201 when nothing is open, 202 during a scan or a diagnostics session; else 0.
int32_t AdjustGuard() {
  // The null check has to come first, as the second test uses the session.
  CScanner* session = nk::OpenSession();
  if (!session) return nk::kAdjustNotOpen;
  if (session->IsScanning() || session->InDiagnostics()) return nk::kAdjustNotNow;
  return 0;
}

// Runs a service command on the idle session.
template <class F>
int32_t OnIdleSession(F&& command) {
  // The guard runs inside Guarded as well, so an exception from it or from the command becomes 10
  // or 9, not one of the adjustment codes. Once the guard answers 0 the session is not null and
  // can be passed by reference.
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = AdjustGuard();
    if (guard != 0) return guard;
    // The command's own result goes to the caller unchanged.
    return command(*nk::OpenSession());
  });
}

// The two overloads let the exports below write the same call for both directions: a get command's
// plain pointer picks this one, a set command's const pointer the other.
BYTE* Bytes(void* p) { return static_cast<BYTE*>(p); }
// The set commands only read the caller's data; the command builders take it unchanged.
BYTE* Bytes(const void* p) { return static_cast<BYTE*>(const_cast<void*>(p)); }

}  // namespace

extern "C" {

// This export and the next share one session method; the last argument, false here and true there,
// selects which information is read.
NK_EXPORT int32_t AdjustGetDetailInfo(char* buffer, int32_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustGetDetailInfo(buffer, bytes, false); });
}
NK_EXPORT int32_t AdjustGetDetailFpgaInfo(char* buffer, int32_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustGetDetailInfo(buffer, bytes, true); });
}
// The pattern of the get and set pairs below: both call the same session method, and the final
// flag gives the direction, false to fill the caller's buffer and true to send the caller's data.
// Swapping the flag would turn a read into a write on the device.
NK_EXPORT int32_t AdjustGetVerticalPrecision(int16_t selector, void* buffer, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustVerticalPrecision(selector, Bytes(buffer), bytes, false); });
}
NK_EXPORT int32_t AdjustSetVerticalPrecision(int16_t selector, const void* data, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustVerticalPrecision(selector, Bytes(data), bytes, true); });
}
NK_EXPORT int32_t AdjustGetSensorControl(void* buffer, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSensorControl(Bytes(buffer), bytes, false); });
}
NK_EXPORT int32_t AdjustSetSensorControl(const void* data, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSensorControl(Bytes(data), bytes, true); });
}
// Has no get counterpart, so the session method takes no direction flag.
NK_EXPORT int32_t AdjustSetGammaTable(const void* data, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSetGammaTable(Bytes(data), bytes); });
}
NK_EXPORT int32_t AdjustGetDensityLevel(void* buffer, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustDensityLevel(Bytes(buffer), bytes, false); });
}
NK_EXPORT int32_t AdjustSetDensityLevel(const void* data, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustDensityLevel(Bytes(data), bytes, true); });
}
NK_EXPORT int32_t AdjustNormalize(int16_t mode) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustNormalize(mode); });
}
// The mask is passed on as a const pointer with its length, so it needs no cast.
NK_EXPORT int32_t AdjustNormalizeEx(int16_t mode, const uint8_t* mask, int16_t maskBytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustNormalizeEx(mode, mask, maskBytes); });
}
// Set and reset differ only in the flag and carry no data from the caller.
NK_EXPORT int32_t AdjustSetChartCheckData(void) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustChartCheckData(true); });
}
NK_EXPORT int32_t AdjustResetChartCheckData(void) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustChartCheckData(false); });
}
NK_EXPORT int32_t AdjustGetSensorData(void* buffer, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSensorData(Bytes(buffer), bytes, false); });
}
NK_EXPORT int32_t AdjustSetSensorData(const void* data, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSensorData(Bytes(data), bytes, true); });
}
// One call sends one block, and the caller numbers the blocks. The guard is applied anew to each,
// so if a scan starts between two blocks the next one answers 202.
NK_EXPORT int32_t AdjustDownloadFirmware(int16_t kind, uint8_t* block, int32_t bytes, int16_t blockNo,
                                         int16_t blockCount) {
  return OnIdleSession(
      [&](CScanner& s) { return s.AdjustDownloadFirmware(kind, block, bytes, blockNo, blockCount); });
}
// The first argument is ignored here and in the write below; it only keeps its place in the
// exported signature. The byte count is 32 bits wide, unlike the 16 bits of most commands above.
NK_EXPORT int32_t AdjustGetShadingData(int16_t, uint8_t* buffer, int32_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustGetShadingData(buffer, bytes); });
}
NK_EXPORT int32_t AdjustWriteShadingData(int16_t, const void* data, int32_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustWriteShadingData(Bytes(data), bytes); });
}
// `page` is handed on unchecked by this layer; the session method decides which pages and sizes it
// takes.
NK_EXPORT int32_t AdjustGetUserMemory(int32_t page, void* buffer, int32_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustUserMemory(page, Bytes(buffer), bytes, false); });
}
NK_EXPORT int32_t AdjustSetUserMemory(int32_t page, const void* data, int32_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustUserMemory(page, Bytes(data), bytes, true); });
}
// `first` and `second` go through in the same order and without a check here.
NK_EXPORT int32_t AdjustGetPixelData(int32_t first, int32_t second, void* buffer, int32_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustGetPixelData(first, second, Bytes(buffer), bytes); });
}
NK_EXPORT int32_t AdjustSetWhiteBlackLevel(int16_t white, int16_t black) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSetWhiteBlackLevel(white, black); });
}
// The argument has no effect: every value starts the same adjustment.
NK_EXPORT int32_t AdjustAutoAdjustment(int16_t) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustAutoAdjustment(); });
}
// As in the setter below, the leading argument is ignored, unlike the selector of
// AdjustGetVerticalPrecision, which reaches the session.
NK_EXPORT int32_t AdjustGetAutoVerticalPrecision(int16_t, void* buffer, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustAutoVerticalPrecision(Bytes(buffer), bytes, false); });
}
NK_EXPORT int32_t AdjustSetAutoVerticalPrecision(int16_t, const void* data, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustAutoVerticalPrecision(Bytes(data), bytes, true); });
}
NK_EXPORT int32_t AdjustFullSystemTest(void) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustFullSystemTest(false); });
}
// Differs from AdjustFullSystemTest only by the flag it passes; its own argument is not used.
NK_EXPORT int32_t AdjustFullSystemTestEx(int16_t) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustFullSystemTest(true); });
}
NK_EXPORT int32_t AdjustCalibration(void) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustCalibration(); });
}
NK_EXPORT int32_t AdjustLeftRightStitch(char* text) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustLeftRightStitch(text); });
}
NK_EXPORT int32_t AdjustLampControl(int16_t on) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustLampControl(on); });
}
// The command goes out as a const text, while the reply has its own buffer and size, so one call
// both sends and receives.
NK_EXPORT int32_t AdjustSendMonitorCommand(const char* command, void* reply, int16_t replyBytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSendMonitorCommand(command, Bytes(reply), replyBytes); });
}
// In this pair the set export comes first, so the flags appear as true, then false. The size is
// unsigned here and can go up to 65535, where the signed 16-bit sizes end at 32767.
NK_EXPORT int32_t AdjustSetScannerUniqueInfo(int16_t kind, const void* data, uint16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustScannerUniqueInfo(kind, Bytes(data), bytes, true); });
}
NK_EXPORT int32_t AdjustGetScannerUniqueInfo(int16_t kind, void* buffer, uint16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustScannerUniqueInfo(kind, Bytes(buffer), bytes, false); });
}
// The callback and `user` are passed through untouched; `user` is an integer wide enough to hold a
// pointer, so a caller can hand its own context to the callback.
NK_EXPORT int32_t AdjustSetScannerAdjustmentInfo(const uint8_t* image, int32_t bytes, NKAdjustProgressProc progress,
                                                 intptr_t user) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustSetScannerAdjustmentInfo(image, bytes, progress, user); });
}
// Takes no buffer: the caller gets the result code and whatever the progress callback is given.
NK_EXPORT int32_t AdjustGetScannerAdjustmentInfo(uint16_t id, NKAdjustProgressProc progress, intptr_t user) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustGetScannerAdjustmentInfo(id, progress, user); });
}
NK_EXPORT int32_t AdjustDiagFirmwareSum(uint8_t* buffer, int16_t bytes) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustDiagFirmwareSum(buffer, bytes); });
}
// The 16-bit results are copied to the caller only on success.
NK_EXPORT int32_t AdjustGetMotorSpeed(int16_t* speed) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustGetMotorSpeed(speed); });
}
NK_EXPORT int32_t AdjustMotorCalibration(int16_t* constant) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustMotorCalibration(constant); });
}
// `mode` goes in by value and the result comes back through `offset`.
NK_EXPORT int32_t AdjustFrontBackStitch(int16_t mode, int16_t* offset) {
  return OnIdleSession([&](CScanner& s) { return s.AdjustFrontBackStitch(mode, offset); });
}

// Calibration progress: the one Adjust export that also answers during a scan.
NK_EXPORT int32_t AdjustGetScannerStatus(int16_t reserved, int32_t* progress) {
  // Uses Guarded directly because OnIdleSession would answer 202 during a scan or in diagnostics.
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return nk::kAdjustNotOpen;
    // A nonzero `reserved` gives 202, the code that elsewhere means a scan or diagnostics is
    // running. `progress` is not written on this path.
    if (reserved != 0) return nk::kAdjustNotNow;
    nk::CToolKit* transport = session->Transport();
    // A ready device means there is nothing left to wait for: the answer is 0 with progress 0, and
    // no sense is read.
    if (transport->TestUnitReady() == nk::kTkOk) {
      if (progress) *progress = 0;
      return 0;
    }
    // Must come before ReadSense, so that sense kept from earlier is not taken for the present
    // state. Models with an index below 18 skip this.
    if (session->ModelIndex() >= 18) transport->ClearCachedSense();
    // Starts at 0, so progress reads 0 if the sense read supplies no value.
    uint32_t information = 0;
    const WORD sense = session->ReadSense(nullptr, &information);
    // For these models the sense is read but not judged: while the device is not ready they answer
    // busy with progress 0.
    if (!session->IsOwnFamily()) {
      if (progress) *progress = 0;
      return nk::kAdjustBusy;
    }
    // Only these three sense values count as still working. Any other ends the wait with a
    // failure, and `progress` keeps its old value, so a caller should look at the result first.
    if (sense != 0x0000 && sense != 0x0400 && sense != 0x0401) return nk::kAdjustFailed;
    // The sense information is passed on as the progress without scaling. A caller polls until the
    // answer is no longer busy.
    if (progress) *progress = static_cast<int32_t>(information);
    return nk::kAdjustBusy;
  });
}

}  // extern "C"
