// The adjustment, calibration and service exports.

#include "scanner/exports/ExportGuard.h"
#include "scanner/transport/ToolKit.h"
#include "scanner/include/norvik32.h"

using nk::CScanner;

namespace {

constexpr int32_t kAdjustNotOpen = 201;
constexpr int32_t kAdjustNotNow = 202;
constexpr int32_t kAdjustBusy = 203;
constexpr int32_t kAdjustFailed = 208;

// 201 when nothing is open, 202 during a scan or a diagnostics session; else 0.
int32_t AdjustGuard() {
  CScanner* session = nk::OpenSession();
  if (!session) return kAdjustNotOpen;
  if (session->IsScanning() || session->InDiagnostics()) return kAdjustNotNow;
  return 0;
}

// The service command sequences come with the adjustment commands; until then an open scanner
// reports the command as failed.
int32_t AdjustPending() {
  const int32_t guard = AdjustGuard();
  return guard != 0 ? guard : kAdjustFailed;
}

}  // namespace

extern "C" {

NK_EXPORT int32_t AdjustGetDetailInfo(char*, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetDetailFpgaInfo(char*, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetVerticalPrecision(int16_t, void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetVerticalPrecision(int16_t, const void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetSensorControl(void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetSensorControl(const void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetGammaTable(const void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetDensityLevel(void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetDensityLevel(const void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustNormalize(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustNormalizeEx(int16_t, const uint8_t*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetChartCheckData(void) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustResetChartCheckData(void) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetSensorData(void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetSensorData(const void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustDownloadFirmware(int16_t, uint8_t*, int32_t, int16_t, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetShadingData(int16_t, uint8_t*, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustWriteShadingData(int16_t, const void*, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetUserMemory(int32_t, void*, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetUserMemory(int32_t, const void*, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetPixelData(int32_t, int32_t, void*, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetWhiteBlackLevel(int16_t, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustAutoAdjustment(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetAutoVerticalPrecision(int16_t, void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetAutoVerticalPrecision(int16_t, const void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustFullSystemTest(void) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustFullSystemTestEx(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustCalibration(void) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustLeftRightStitch(char*) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustLampControl(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSendMonitorCommand(const char*, void*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetScannerUniqueInfo(int16_t, const void*, uint16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustGetScannerUniqueInfo(int16_t, void*, uint16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustSetScannerAdjustmentInfo(const uint8_t*, int32_t, NKAdjustProgressProc, intptr_t) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    return AdjustPending();
  });
}
NK_EXPORT int32_t AdjustGetScannerAdjustmentInfo(uint16_t, NKAdjustProgressProc, intptr_t) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    return AdjustPending();
  });
}
NK_EXPORT int32_t AdjustDiagFirmwareSum(uint8_t*, int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }

// The 16-bit results are copied to the caller only on success.
NK_EXPORT int32_t AdjustGetMotorSpeed(int16_t* speed) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = AdjustGuard();
    if (guard != 0) return guard;
    return speed ? kAdjustFailed : kAdjustNotNow;
  });
}

NK_EXPORT int32_t AdjustMotorCalibration(int16_t*) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }
NK_EXPORT int32_t AdjustFrontBackStitch(int16_t, int16_t*) { return nk::Guarded<int32_t>([&]() -> int32_t { return AdjustPending(); }); }

// Calibration progress: the one Adjust export that also answers during a scan.
NK_EXPORT int32_t AdjustGetScannerStatus(int16_t reserved, int32_t* progress) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return kAdjustNotOpen;
    if (reserved != 0) return kAdjustNotNow;
    nk::CToolKit* transport = session->Transport();
    if (transport->TestUnitReady() == nk::kTkOk) {
      if (progress) *progress = 0;
      return 0;
    }
    if (session->ModelIndex() >= 18) transport->ClearCachedSense();
    uint32_t information = 0;
    const WORD sense = session->ReadSense(nullptr, &information);
    if (!session->IsOwnFamily()) {
      if (progress) *progress = 0;
      return kAdjustBusy;
    }
    if (sense != 0x0000 && sense != 0x0400 && sense != 0x0401) return kAdjustFailed;
    if (progress) *progress = static_cast<int32_t>(information);
    return kAdjustBusy;
  });
}

}  // extern "C"
