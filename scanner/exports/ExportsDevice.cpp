// The scanning, status, live-setting, device-control, power-saving and diagnostics exports.

#include "scanner/exports/ExportGuard.h"
#include "scanner/include/norvik32.h"
#include "scanner/session/AdjustCodes.h"

using nk::CScanner;

namespace {

using nk::kDiagBadArgument;
using nk::kDiagNotOpen;
using nk::kDiagOutsideSession;

// Live settings act only during a prescan.
template <class F>
int32_t DuringPrescan(F&& body) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    // A running scan with mode 0 is not a prescan, so it is refused just like an idle session.
    if (!session->IsScanning() || session->InDiagnostics() || session->Settings().mode == 0)
      return NK_ERR_NOT_ALLOWED_NOW;
    return body(*session);
  });
}

// Device queries that must not run during a scan or a diagnostics session.
int32_t IdleGuard() {
  CScanner* session = nk::OpenSession();
  if (!session) return NK_ERR_NOT_OPEN;
  // A running scan is answered with the argument error, not with the NK_ERR_SCAN_RUNNING that
  // NKScanStart gives, so callers cannot tell it from a bad parameter by the code alone.
  if (session->IsScanning() || session->InDiagnostics()) return NK_ERR_ARGUMENT;
  return NK_OK;
}

// Power saving: the idle guard, then the model must have it.
int32_t SleepGuard() {
  const int32_t guard = IdleGuard();
  if (guard != NK_OK) return guard;
  // Reached only with an open, idle session, so the pointer is not null. The order also fixes
  // which error wins: not open, then busy, then not supported.
  return nk::OpenSession()->HasSleep() ? NK_OK : NK_ERR_NOT_SUPPORTED;
}

int32_t DiagGuard() {
  CScanner* session = nk::OpenSession();
  // A running scan gets the same answer as no session. kDiagOutsideSession is left for an open,
  // idle scanner on which NKBeginDiagnostics has not been called.
  if (!session || session->IsScanning()) return kDiagNotOpen;
  if (!session->InDiagnostics()) return kDiagOutsideSession;
  return NK_OK;
}

// The shared path of the Diag exports. `state` and `result` default to null for the commands that
// return nothing but a code.
int32_t Diag(nk::DiagOperation which, int32_t argument, int32_t* state = nullptr, uint8_t* result = nullptr) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = DiagGuard();
    if (guard != NK_OK) return guard;
    return nk::OpenSession()->DiagCommand(which, argument, state, result);
  });
}

// The 16-bit values of most callers widen to 32 bits here with their sign kept; range checks are
// left to SetLiveSetting.
int32_t Live(nk::LiveSetting which, int32_t value) {
  return DuringPrescan([&](CScanner& s) { return s.SetLiveSetting(which, value); });
}

}  // namespace

extern "C" {

NK_EXPORT int32_t NKScanStart(const NKScanParams* params, int32_t mode, int32_t bandLines) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    if (session->IsScanning() || session->InDiagnostics()) return NK_ERR_SCAN_RUNNING;
    // The parameters are taken over before the scan starts, so a refused set returns without
    // StartScan having been called.
    if (!session->SetScanParameters(params, mode, bandLines)) return NK_ERR_ARGUMENT;
    return session->StartScan();
  });
}

NK_EXPORT void NKScanStop(void) {
  nk::Guarded<void>([&] {
    CScanner* session = nk::OpenSession();
    // Quiet when there is nothing to stop, which lets NKClose call it every time. A session in
    // diagnostics is left alone.
    if (session && session->IsScanning() && !session->InDiagnostics()) session->StopScan();
  });
}

NK_EXPORT int32_t NKGetImage(uint8_t* buffer, int32_t maxLines, int32_t* linesRead, int32_t* linesPending) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    // Cleared before the checks, so a caller that adds up the counts gets 0 lines from a call that
    // was refused.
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
    // Needs only an open session, so it also answers during a scan and in diagnostics. NKOpen uses
    // it as its last step.
    return session ? session->GetStatus(nullptr) : NK_ERR_NOT_OPEN;
  });
}

NK_EXPORT int32_t NKGetScannerStatusEx(uint32_t* detail) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    // Zeroed first, so the detail reads 0 when no scanner is open.
    if (detail) *detail = 0;
    CScanner* session = nk::OpenSession();
    return session ? session->GetStatus(detail) : NK_ERR_NOT_OPEN;
  });
}

// This and the six exports after it differ only in the setting they name. Each answers
// NK_ERR_NOT_ALLOWED_NOW unless a prescan is running.
NK_EXPORT int32_t NKSetThreshold(int16_t value) { return Live(nk::kLiveThreshold, value); }
NK_EXPORT int32_t NKSetContrast(int16_t value) { return Live(nk::kLiveContrast, value); }
NK_EXPORT int32_t NKSetVariability(int16_t value) { return Live(nk::kLiveVariability, value); }
NK_EXPORT int32_t NKSetBrightness(int16_t value) { return Live(nk::kLiveBrightness, value); }
NK_EXPORT int32_t NKSetWhiteLevel(int16_t value) { return Live(nk::kLiveWhiteLevel, value); }
NK_EXPORT int32_t NKSetBlackLevel(int16_t value) { return Live(nk::kLiveBlackLevel, value); }
NK_EXPORT int32_t NKSetEdgeSharpening(int32_t value) { return Live(nk::kLiveEdgeSharpening, value); }
// Has its own session method, so it goes to DuringPrescan directly and not through Live, under the
// same conditions.
NK_EXPORT int32_t NKSetPreScanPosition(int32_t position) {
  return DuringPrescan([&](CScanner& s) { return s.SetPrescanPosition(position); });
}
NK_EXPORT int32_t NKSetRockerModeEnh(int32_t on, int32_t position, int32_t lines) {
  return DuringPrescan([&](CScanner& s) { return s.SetRockerMode(on, position, lines); });
}
// Answers the argument error in every state, even with no scanner open; NKSetRockerModeEnh is the
// form that acts.
NK_EXPORT int32_t NKSetRockerMode(void) { return nk::Guarded<int32_t>([&]() -> int32_t { return NK_ERR_ARGUMENT; }); }

NK_EXPORT int32_t NKSetLoadMedium(int16_t action) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    // Only an open session is required at this level. Unlike the queries further down there is no
    // idle guard, so a call during a scan also reaches the session. NKSetStageMode works the same
    // way.
    return session->SetLoadMedium(action);
  });
}

NK_EXPORT int32_t NKSetStageMode(int16_t mode) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    return session->SetStageMode(mode);
  });
}

NK_EXPORT int32_t NKGetMediumEdgeInfo(void* buffer, int32_t bytes) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    // The guard comes before the arguments are looked at, so its error wins over one for a bad
    // buffer.
    const int32_t guard = IdleGuard();
    if (guard != NK_OK) return guard;
    return nk::OpenSession()->GetMediumEdgeInfo(static_cast<BYTE*>(buffer), bytes);
  });
}

NK_EXPORT int32_t NKGetPaperType(int32_t* type) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = IdleGuard();
    if (guard != NK_OK) return guard;
    return nk::OpenSession()->GetPaperType(type);
  });
}

NK_EXPORT int32_t NKAutoDetectDocSize(int16_t paperSet, int16_t* sizeIndex) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = IdleGuard();
    if (guard != NK_OK) return guard;
    return nk::OpenSession()->AutoDetectDocSize(paperSet, sizeIndex);
  });
}

NK_EXPORT int32_t NKSetEnableSleepMode(int32_t enable, int32_t reserved) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    // Checked after the guard: a model without power saving answers "not supported" even when
    // `reserved` is wrong.
    if (reserved != 0) return NK_ERR_ARGUMENT;
    return nk::OpenSession()->SleepCommand(nk::kSleepSetEnable, enable, nullptr);
  });
}

NK_EXPORT int32_t NKGetEnableSleepMode(int32_t* enabled, int32_t* reserved) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    // Both pointers must be given, although only `enabled` is passed on to be filled.
    if (!enabled || !reserved) return NK_ERR_ARGUMENT;
    return nk::OpenSession()->SleepCommand(nk::kSleepGetEnable, 0, enabled);
  });
}

NK_EXPORT int32_t NKEnterSleepMode(void) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    return guard != NK_OK ? guard : nk::OpenSession()->SleepCommand(nk::kSleepEnter, 0, nullptr);
  });
}

NK_EXPORT int32_t NKExitSleepMode(void) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    // Waking the scanner needs the same conditions as putting it to sleep: open, idle and with
    // power saving.
    return guard != NK_OK ? guard : nk::OpenSession()->SleepCommand(nk::kSleepExit, 0, nullptr);
  });
}

NK_EXPORT int32_t NKSetSleepTimer(int16_t seconds) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    const int32_t index = nk::OpenSession()->ModelIndex();
    // Models 61 to 63 take up to 14400 seconds (4 hours), the others up to 3600 (1 hour). So 7200
    // is accepted for index 62 and refused for index 60, and both limits fit in 16 bits.
    const int16_t longest = (index >= 61 && index <= 63) ? 14400 : 3600;
    // Both ends are allowed: 60 passes and 59 does not. Zero and negative values are refused as
    // well.
    if (seconds < 60 || seconds > longest) return NK_ERR_ARGUMENT;
    return nk::OpenSession()->SleepCommand(nk::kSleepSetTimer, seconds, nullptr);
  });
}

NK_EXPORT int32_t NKGetSleepTimer(int16_t* seconds) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    const int32_t guard = SleepGuard();
    if (guard != NK_OK) return guard;
    if (!seconds) return NK_ERR_ARGUMENT;
    // SleepCommand writes 32 bits, so the value goes through a local and is narrowed afterwards;
    // the caller's variable is only 16 bits wide and stays unchanged on failure.
    int32_t value = 0;
    const int32_t result = nk::OpenSession()->SleepCommand(nk::kSleepGetTimer, 0, &value);
    if (result == NK_OK) *seconds = static_cast<int16_t>(value);
    return result;
  });
}

NK_EXPORT int32_t NKBeginDiagnostics(int32_t reserved, int32_t reserved2) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    CScanner* session = nk::OpenSession();
    if (!session) return NK_ERR_NOT_OPEN;
    if (session->IsScanning()) return NK_ERR_ARGUMENT;
    // A second begin starts afresh by ending the earlier session. This happens before the reserved
    // arguments are checked, so a call refused for those has still ended the earlier diagnostics.
    if (session->InDiagnostics()) session->EndDiagnostics();
    if (reserved != 0 || reserved2 != 0) return NK_ERR_ARGUMENT;
    return session->BeginDiagnostics();
  });
}

NK_EXPORT void NKEndDiagnostics(void) {
  nk::Guarded<void>([&] {
    CScanner* session = nk::OpenSession();
    // Called for any open session, with no test here whether diagnostics was begun.
    if (session) session->EndDiagnostics();
  });
}

NK_EXPORT int32_t DiagTestControlSensor(int32_t sensor, int32_t* state) {
  return Diag(nk::kDiagControlSensor, sensor, state);
}

// The second argument is ignored; only the direction reaches the command.
NK_EXPORT int32_t DiagStartMotor(int32_t direction, int32_t) { return Diag(nk::kDiagStartMotor, direction); }

NK_EXPORT int32_t DiagStopMotor(void) { return Diag(nk::kDiagStopMotor, 0); }

NK_EXPORT int32_t DiagSetMotorSpeed(int32_t speed) { return Diag(nk::kDiagMotorSpeed, speed); }

NK_EXPORT int32_t DiagTestImageSensor(int32_t reserved, int32_t reserved2) {
  // Runs the guard first, so a closed scanner or a missing diagnostics session is reported ahead
  // of the bad argument. No command is sent on this path.
  if (reserved != 0 || reserved2 != 0) {
    return nk::Guarded<int32_t>([&]() -> int32_t {
      const int32_t guard = DiagGuard();
      return guard != NK_OK ? guard : kDiagBadArgument;
    });
  }
  return Diag(nk::kDiagImageSensor, 0);
}

NK_EXPORT int32_t DiagTestCisAFE(int32_t reserved, uint8_t* result, int32_t resultBytes) {
  // A `resultBytes` of 0 sends -1 as the argument in place of `reserved`; with any other size
  // `reserved` itself is sent. The null fills the unused `state` place.
  return Diag(nk::kDiagCisFrontEnd, resultBytes == 0 ? -1 : reserved, nullptr, result);
}

}  // extern "C"
