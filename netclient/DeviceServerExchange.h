#pragma once
// The two forms of an exchange with a device server, each on a socket of its own that is closed
// before it returns, and this computer's address toward a server.
//
// Only the server asked takes part in an exchange: datagrams from any other sender are skipped.
// An exchange sent to the broadcast address goes on with the first server whose answer is
// accepted, and only with it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "netclient/DeviceServerProtocol.h"
#include "netclient/NetSettings.h"

namespace movnet {

// Fetches the reply data of `command` into `buffer`: their length (0 to 65535), or -1 when the
// exchange failed, the text does not fit the command field or the reply would not fit the buffer.
int32_t QueryDeviceServer(uint32_t address, std::string_view command, uint8_t* buffer, size_t capacity, uint16_t port,
                          const NetSettings& settings);

// Sends command `index` of DeviceServerCommandNames with the block (when given) and `length`
// payload bytes behind it to the server's port: 0 accepted, 1 refused, -1 no complete answer.
int32_t ExecuteDeviceServerCommand(uint32_t address, size_t index, const ScannerConnectBlock* block,
                                   const char* payload, int64_t length, const NetSettings& settings);

// The local address of a UDP socket connected toward the server (nothing is sent), which is the
// address the system routes toward it; 0 when there is none.
uint32_t GetLocalAddressToward(uint32_t address, const NetSettings& settings);

}  // namespace movnet
