/*
 * Holds one process-wide record of the network target and connection flags; the setters change it
 * in place, and readers get a const reference that shows later changes too.
 */
#include "scan/NetworkTarget.h"

#include <algorithm>

namespace scan {
namespace {
NetworkConnectionState g_state;
}

void SetNetworkTarget(BOOL connect, uint32_t address, const BYTE* nodeAddress) {
  if (g_state.bConnected) return;
  g_state.bNetworkConnect = connect ? TRUE : FALSE;
  // Exactly six bytes are read from nodeAddress. With a zero address or a null pointer the flag
  // above still changes, but the earlier target stays.
  if (connect && address != 0 && nodeAddress) {
    g_state.nAddress = address;
    std::copy(nodeAddress, nodeAddress + 6, g_state.abNodeAddress.begin());
  }
  g_state.bConnectFailed = FALSE;
}

const NetworkConnectionState& GetNetworkConnectionState() { return g_state; }

void SetNetworkConnected(BOOL connected) { g_state.bConnected = connected ? TRUE : FALSE; }

void SetNetworkKept(BOOL keep) { g_state.bKeep = keep ? TRUE : FALSE; }

void SetNetworkConnectFailed(BOOL failed) { g_state.bConnectFailed = failed ? TRUE : FALSE; }

BOOL HasNetworkConnectFailed() { return g_state.bConnectFailed; }

void ResetNetworkConnectionState() { g_state = NetworkConnectionState{}; }

}  // namespace scan
