#pragma once
// Reaching a scanner that sits behind a network device server: the device servers found on the
// network, the scanner model a server reports, the names the port tool registered for servers,
// and connecting the scanner to this computer and releasing it again. Every call blocks on the
// network client's exchanges and runs on the user-interface thread.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "netclient/include/movnet.h"
#include "platform/core/Types.h"

namespace scan {

// The device servers of the last discovery, in the order they answered (at most 256).
BOOL EnumerateNetworkServers();
std::span<const TovnetServerInfo> NetworkServerTable();
// A record's address as the client returns it (network order) and as "%d.%d.%d.%d".
uint32_t ServerAddress(const TovnetServerInfo& server);
std::string DottedAddress(uint32_t address);

// TRUE when a server with `address` answers a discovery; `model` then becomes its model when
// that one is supported (else it stays).
BOOL FindNetworkScannerModel(int* model, uint32_t address, BOOL factoryMode);
// The name registered for the server, else its dotted address.
void GetRegisteredServerName(uint32_t address, std::string* name);
// The display model name of a server's 16-character product name; empty for an unknown one.
std::string GetModelNameFromProductId(const char* productName);

// The pieces both programs' model lookups share. Whether a server's product text (at most
// `bytes` characters, not always NUL-terminated) begins with `name`, case-blind.
bool ProductNameMatches(const char* product, size_t bytes, std::string_view name);
// The record of the server at `address` in a new discovery; null when none answers.
const TovnetServerInfo* FindNetworkServer(uint32_t address);
// The row 0..4 of a device status in the status texts: free, connected here, in use by another
// user, not a scanner, anything else.
int ServerStatusRow(int status);

// Connects the scanner of the configured device server (nothing to do without one) and waits
// for it to show up as this computer's scanner of the wanted model. FALSE after one message.
BOOL ConnectNetworkScanner(int model, BOOL factoryMode, BOOL keep);
// Releases a connection this program made (a kept one only when forced).
void DisconnectNetworkScanner(BOOL force);

// Tests put another connect in place of the device server's; an empty function restores it.
using ConnectNetworkScannerFunction = std::function<BOOL(int model, BOOL factoryMode, BOOL keep)>;
void SetConnectNetworkScanner(ConnectNetworkScannerFunction connect);

// Where the port tool keeps its registered servers (read only).
inline constexpr const char* kServerRegistryKey = "VELTRENE";
inline constexpr const char* kServerRegistryProgram = "USB_SETUP";
inline constexpr const char* kServerRegistrySection = "SERVERS";

}  // namespace scan
