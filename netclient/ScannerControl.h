#pragma once
// The scanner behind a device server: its port name, its state, and connecting it to this
// computer or releasing it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "netclient/NetSettings.h"

namespace movnet {

inline constexpr size_t kQueryBufferSize = 4096;
inline constexpr size_t kPortNameLimit = 255;

// The port name in a reply: from the first non-zero byte after byte 0 to the next zero byte or
// the end, at most kPortNameLimit characters; empty when there is no such byte.
std::string PortNameFromReply(std::span<const uint8_t> data);
// Nothing when the server gave no data.
std::optional<std::string> GetScannerPortName(uint32_t server, const NetSettings& settings);

// The state (-1 to 4) that a status answer says: flags in byte 1, the client's address in bytes
// 2 to 5; bytes past the data read as zero.
int32_t StatusFromReply(std::span<const uint8_t> data, uint32_t localAddress);
int32_t GetScannerStatus(uint32_t server, const NetSettings& settings);

// True when the server accepted the connect (or disconnect) command.
bool ConnectScanner(uint32_t server, const uint8_t* mac, bool connect, const NetSettings& settings);

}  // namespace movnet
