#pragma once
// The scan engine's network connection state, one per process: whether scans go through the
// network device server, its IPv4 address and the scanner's node address. The main frame and the
// set-up dialogs set the target; a connected scanner keeps its target until it is disconnected.

#include <array>
#include <cstdint>

#include "platform/core/Types.h"

namespace scan {

struct NetworkConnectionState {
  BOOL bNetworkConnect = 0;
  uint32_t nAddress = 0;  // network order
  std::array<BYTE, 6> abNodeAddress{};
  BOOL bConnected = 0;
  BOOL bKeep = 0;  // the connection stays until a forced disconnect
  BOOL bConnectFailed = 0;
};

// Ignored while connected. Otherwise stores the flag and, with the flag set and both given (a
// non-zero address and a node address), the target; always clears a failed attempt.
void SetNetworkTarget(BOOL connect, uint32_t address, const BYTE* nodeAddress);
const NetworkConnectionState& GetNetworkConnectionState();
// The connection itself sets these.
void SetNetworkConnected(BOOL connected);
void SetNetworkKept(BOOL keep);
void SetNetworkConnectFailed(BOOL failed);
// The failed flag of the last connect attempt.
BOOL HasNetworkConnectFailed();
// The state of a fresh process (tests).
void ResetNetworkConnectionState();

}  // namespace scan
