// The library's exports. Each runs behind a guard: no exception crosses the C interface.

#include <cstring>
#include <new>

#include "netclient/Discovery.h"
#include "netclient/NetSettings.h"
#include "netclient/ScannerControl.h"
#include "netclient/include/movnet.h"

namespace movnet {
namespace {

// Runs body and turns anything it throws, a failed allocation included, into the failure value.
// The catch-all is what lets this be noexcept: without it an exception would end the process.
template <class F>
int32_t Guarded(int32_t failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace
}  // namespace movnet

extern "C" {

MOVNET_EXPORT int32_t TovnetEnumPrintServers(const uint32_t* addresses, int32_t count, TovnetServerInfo* buffer,
                                             uint32_t size, uint32_t* bytesFilled, uint32_t* records) {
  return movnet::Guarded(0, [&] {
    if (!buffer || size < sizeof(TovnetServerInfo)) return 0;
    // Whole records only: 60 bytes give 60 / 26 = 2, and the last 8 bytes stay unwritten. The copy
    // loop below has no bound of its own and relies on the list holding no more than this.
    const size_t capacity = size / sizeof(TovnetServerInfo);
    // The sign is tested before the cast, because a negative count would become a huge size_t.
    const size_t listed = addresses && count > 0 ? static_cast<size_t>(count) : 0;
    const movnet::ServerList list =
        movnet::DiscoverServers(addresses, listed, capacity, movnet::SettingsFromEnvironment());
    for (size_t i = 0; i < list.size(); ++i) {
      const TovnetServerInfo record = movnet::ServerRecord(list[i]);
      std::memcpy(&buffer[i], &record, sizeof record);
    }
    // The counts are set last, so a call that ends in 0 leaves both untouched.
    if (records) *records = static_cast<uint32_t>(list.size());
    if (bytesFilled) *bytesFilled = static_cast<uint32_t>(list.size() * sizeof(TovnetServerInfo));
    return 1;
  });
}

MOVNET_EXPORT int32_t TovnetDeviceConnect(uint32_t ipv4, const uint8_t* mac) {
  return movnet::Guarded(
      0, [&] { return movnet::ConnectScanner(ipv4, mac, true, movnet::SettingsFromEnvironment()) ? 1 : 0; });
}

MOVNET_EXPORT int32_t TovnetDeviceDisconnect(uint32_t ipv4, const uint8_t* mac) {
  return movnet::Guarded(
      0, [&] { return movnet::ConnectScanner(ipv4, mac, false, movnet::SettingsFromEnvironment()) ? 1 : 0; });
}

MOVNET_EXPORT int32_t TovnetGetDeviceStatus(uint32_t ipv4) {
  // The failure value here is -1, since 0 is itself a scanner state.
  return movnet::Guarded(TOVNET_STATUS_NO_ANSWER,
                         [&] { return movnet::GetScannerStatus(ipv4, movnet::SettingsFromEnvironment()); });
}

}  // extern "C"
