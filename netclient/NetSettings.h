#pragma once
// Where the client's traffic goes and how long it waits. The defaults are those of the device
// servers in the field; tests point every address at loopback and shorten every wait.

#include <cstdint>

#include "platform/net/Socket.h"

namespace movnet {

struct NetSettings {
  uint32_t broadcastAddress = plat::kLimitedBroadcast;  // network order
  uint16_t port = 19540;
  uint32_t answerWaitMs = 1000;          // each try of a query or execution
  uint32_t discoveryWaitMs = 1000;       // the first discovery pass
  uint32_t discoveryWaitStepMs = 500;    // added after each empty pass ...
  uint32_t discoveryWaitLimitMs = 5000;  // ... while the wait is below this
  // Connecting a UDP socket sends nothing; the port only completes the address the route is
  // asked for.
  uint16_t routeProbePort = 7;
};

// The defaults, with what the environment sets (see include/movnet.h); a value that does not
// parse keeps its default.
NetSettings SettingsFromEnvironment();

}  // namespace movnet
