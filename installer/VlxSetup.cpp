// The three exports of the installer support library, over the Still Image stand-in. Nothing is
// kept between calls: each call makes its own Still Image object and drops it before it returns.

#include "installer/vlxsetup.h"

#include <exception>
#include <memory>
#include <string>

#include "platform/devices/StillImage.h"

namespace {

constexpr DWORD kStillImageVersion = 2;

// No exception leaves an export: a failure of any kind is a 0.
template <typename F>
int Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

template <typename F>
int WithStillImage(F&& call) {
  std::unique_ptr<plat::StillImage> sti;
  if (!plat::StiSucceeded(plat::StillImage::Create(kStillImageVersion, &sti)) || !sti) return 0;
  return call(*sti) == plat::kStiOk ? 1 : 0;
}

}  // namespace

// Our builds are native: a process here is never a 32-bit one on a 64-bit kernel.
VS_EXPORT int VSIsWow64Process(void) { return 0; }

VS_EXPORT int VSRegScanBtnApp(const char* appName, const char* commandLine) {
  return Guarded([&] {
    if (!appName || !commandLine) return 0;
    return WithStillImage([&](plat::StillImage& sti) { return sti.RegisterLaunchApplication(appName, commandLine); });
  });
}

VS_EXPORT int VSUnRegScanBtnApp(const char* appName) {
  return Guarded([&] {
    if (!appName) return 0;
    return WithStillImage([&](plat::StillImage& sti) { return sti.UnregisterLaunchApplication(appName); });
  });
}
