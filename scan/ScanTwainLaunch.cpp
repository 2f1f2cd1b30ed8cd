/*
 * Forwards a TWAIN acquisition to the one installed function and, when none is installed, shows
 * the device error and returns FALSE.
 */
#include "scan/ScanTwainLaunch.h"

#include <utility>

#include "platform/ui/Prompter.h"
#include "scan/ScanStrings.h"

namespace scan {

namespace {

constexpr uint32_t kIdsTwainDeviceError = 1231;

// A function-local static is built on first use, so installing works even from another file's
// static initialiser.
TwainAcquireFunction& Installed() {
  static TwainAcquireFunction function;
  return function;
}

}  // namespace

BOOL AcquireTwain(TwainAcquisition& acquisition) {
  if (const TwainAcquireFunction& f = Installed()) {
    // The caller's values stay as they were unless the acquisition succeeds.
    TwainAcquisition working = acquisition;
    if (!f(working)) return FALSE;
    acquisition = std::move(working);
    return TRUE;
  }
  ui::MessageBox(ScanStrings().Get(kIdsTwainDeviceError), ui::MB_ICONEXCLAMATION);
  return FALSE;
}

void SetTwainAcquireFunction(TwainAcquireFunction function) { Installed() = std::move(function); }

bool TwainAcquireFunctionInstalled() { return static_cast<bool>(Installed()); }

}  // namespace scan
