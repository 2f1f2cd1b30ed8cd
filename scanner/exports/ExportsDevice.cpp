// The scanning, status, live-setting, device-control, power-saving and diagnostics exports.

#include "scanner/exports/ExportGuard.h"
#include "scanner/include/norvik32.h"

using nk::CScanner;

namespace {

constexpr int32_t kDiagNotOpen = 501;
constexpr int32_t kDiagOutsideSession = 503;
constexpr int32_t kDiagBadArgument = 504;

// The command sequences behind these exports come with the scan start, the image read and the
// device-control commands; until then an open scanner answers "not ready".
constexpr int32_t kBodyPending = NK_ERR_NOT_READY;

// Live settings act only during a prescan.
int32_t LiveSettingGuard() {
  CScanner* session = nk::OpenSession();
  if (!session) return NK_ERR_NOT_OPEN;
  if (!session->IsScanning() || session->InDiagnostics()) return NK_ERR_NOT_ALLOWED_NOW;
  return kBodyPending;
}

// Device queries that must not run during a scan or a diagnostics session.
int32_t IdleGuard() {
  CScanner* session = nk::OpenSession();
  if (!session) return NK_ERR_NOT_OPEN;
  if (session->IsScanning() || session->InDiagnostics()) return NK_ERR_ARGUMENT;
  return NK_OK;
}

// Power saving: the idle guard, then the model must have it.
int32_t SleepGuard() {
  const int32_t guard = IdleGuard();
  if (guard != NK_OK) return guard;
  return nk::OpenSession()->HasSleep() ? NK_OK : NK_ERR_NOT_SUPPORTED;
}

int32_t DiagGuard() {
  CScanner* session = nk::OpenSession();
  if (!session || session->IsScanning()) return kDiagNotOpen;
  if (!session->InDiagnostics()) return kDiagOutsideSession;
  return NK_OK;
}

}  // namespace

extern "C" {

NK_EXPORT int32_t NKScanStart(const NKScanParams* params, int32_t mode, int32_t bandLines) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    if (session->IsScanning() || session->InDiagnostics()) return NK_ERR_SCAN_RUNNING;
    if (!session->SetScanParameters(params, mode, bandLines)) return NK_ERR_ARGUMENT;
    return session->StartScan();
  });
}

NK_EXPORT void NKScanStop(void) {
  nk::Guarded<void>([&] {
    CScanner* session = nk::OpenSession();
    if (session && session->IsScanning() && !session->InDiagnostics()) session->StopScan();
  });
}

NK_EXPORT int32_t NKGetImage(uint8_t* buffer, int32_t maxLines, int32_t* linesRead, int32_t* linesPending) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    if (linesRead) *linesRead = 0;
    if (linesPending) *linesPending = 0;
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    if (!session->IsScanning() || session->InDiagnostics()) return NK_ERR_ARGUMENT;
    return session->ReadLines(buffer, maxLines, linesRead, linesPending);
  });
}

NK_EXPORT int32_t NKGetScannerStatus(void) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    return session ? session->GetStatus(nullptr) : NK_ERR_NOT_OPEN;
  });
}

NK_EXPORT int32_t NKGetScannerStatusEx(uint32_t* detail) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    if (detail) *detail = 0;
    CScanner* session = nk::OpenSession();
    return session ? session->GetStatus(detail) : NK_ERR_NOT_OPEN;
  });
}

NK_EXPORT int32_t NKSetThreshold(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetContrast(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetVariability(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetBrightness(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetWhiteLevel(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetBlackLevel(int16_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetEdgeSharpening(int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetPreScanPosition(int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetRockerModeEnh(int32_t, int32_t, int32_t) { return nk::Guarded<int32_t>([&]() -> int32_t { return LiveSettingGuard(); }); }
NK_EXPORT int32_t NKSetRockerMode(void) { return nk::Guarded<int32_t>([&]() -> int32_t { return NK_ERR_ARGUMENT; }); }

NK_EXPORT int32_t NKSetLoadMedium(int16_t action) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    if (!nk::OpenSession()) return NK_ERR_NOT_OPEN;
    if (action < 0 || action > 4) return NK_ERR_ARGUMENT;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKSetStageMode(int16_t mode) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    if (mode >= 0) {
      if (mode > 30 || !session->HasStageModes()) return NK_ERR_ARGUMENT;
    } else if ((mode != -1 && mode != -2) || !session->HasPaperSlide()) {
      return NK_ERR_ARGUMENT;
    }
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKGetMediumEdgeInfo(void* buffer, int32_t bytes) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = IdleGuard();
    if (guard != NK_OK) return guard;
    if (!buffer || bytes != 20 || !nk::OpenSession()->HasEdgeInfo()) return NK_ERR_ARGUMENT;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKGetPaperType(int32_t* type) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = IdleGuard();
    if (guard != NK_OK) return guard;
    if (!type) return NK_ERR_ARGUMENT;
    *type = 0;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKAutoDetectDocSize(int16_t, int16_t* sizeIndex) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = IdleGuard();
    if (guard != NK_OK) return guard;
    if (!sizeIndex) return NK_ERR_ARGUMENT;
    *sizeIndex = -1;
    if (!nk::OpenSession()->HasDocSizeDetect()) return NK_ERR_NOT_SUPPORTED;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKSetEnableSleepMode(int32_t, int32_t reserved) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    if (reserved != 0) return NK_ERR_ARGUMENT;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKGetEnableSleepMode(int32_t* enabled, int32_t* reserved) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    if (!enabled || !reserved) return NK_ERR_ARGUMENT;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKEnterSleepMode(void) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    return guard != NK_OK ? guard : kBodyPending;
  });
}

NK_EXPORT int32_t NKExitSleepMode(void) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    return guard != NK_OK ? guard : kBodyPending;
  });
}

NK_EXPORT int32_t NKSetSleepTimer(int16_t seconds) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    const int32_t index = nk::OpenSession()->ModelIndex();
    const int16_t longest = (index >= 61 && index <= 63) ? 14400 : 3600;
    if (seconds < 60 || seconds > longest) return NK_ERR_ARGUMENT;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKGetSleepTimer(int16_t* seconds) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    if (!seconds) return NK_ERR_ARGUMENT;
    return kBodyPending;
  });
}

NK_EXPORT int32_t NKBeginDiagnostics(int32_t reserved, int32_t reserved2) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    if (session->IsScanning()) return NK_ERR_ARGUMENT;
    if (reserved != 0 || reserved2 != 0) return NK_ERR_ARGUMENT;
    if (!session->HasDiagnostics()) return NK_ERR_NOT_SUPPORTED;
    return kBodyPending;
  });
}

NK_EXPORT void NKEndDiagnostics(void) {}

NK_EXPORT int32_t DiagTestControlSensor(int32_t, int32_t* state) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = DiagGuard();
    if (guard != NK_OK) return guard;
    return state ? kDiagOutsideSession : kDiagBadArgument;
  });
}

NK_EXPORT int32_t DiagStartMotor(int32_t direction, int32_t) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = DiagGuard();
    if (guard != NK_OK) return guard;
    return (direction == 0 || direction == 1) ? kDiagOutsideSession : kDiagBadArgument;
  });
}

NK_EXPORT int32_t DiagStopMotor(void) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = DiagGuard();
    return guard != NK_OK ? guard : kDiagOutsideSession;
  });
}

NK_EXPORT int32_t DiagSetMotorSpeed(int32_t speed) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = DiagGuard();
    if (guard != NK_OK) return guard;
    return (speed >= 1 && speed <= 8) ? kDiagOutsideSession : kDiagBadArgument;
  });
}

NK_EXPORT int32_t DiagTestImageSensor(int32_t reserved, int32_t reserved2) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = DiagGuard();
    if (guard != NK_OK) return guard;
    return (reserved == 0 && reserved2 == 0) ? kDiagOutsideSession : kDiagBadArgument;
  });
}

NK_EXPORT int32_t DiagTestCisAFE(int32_t reserved, uint8_t* result, int32_t resultBytes) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = DiagGuard();
    if (guard != NK_OK) return guard;
    return (reserved == 0 && result && resultBytes != 0) ? kDiagOutsideSession : kDiagBadArgument;
  });
}

}  // extern "C"
