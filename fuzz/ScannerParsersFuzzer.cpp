// The library's readers of outside data: INQUIRY replies, the sharing package's device entries and
// the Still Image device file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/devices/StillImage.h"
#include "scanner/model/DeviceIdentity.h"
#include "scanner/exports/SharedScanners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const BYTE> bytes(data, size);
  nk::DeviceIdentity identity;
  nk::ParseInquiryIdentity(bytes, identity);
  static auto tables = std::make_unique<nk::SharedScannerTables>();
  nk::CollectSharedScanners(bytes, size > 0 ? data[0] * 3u : 0u, *tables);
  plat::ParseStillImageDeviceFile(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
