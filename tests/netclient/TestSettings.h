#pragma once
// Settings that keep the client on the peer network and its waits short.

#include "netclient/NetSettings.h"
#include "tests/netclient/PeerServer.h"

namespace movnet_test {

inline constexpr uint32_t kTestWaitMs = 80;

inline movnet::NetSettings TestSettings(const PeerNetwork& network) {
  movnet::NetSettings settings;
  settings.broadcastAddress = Loopback(1);
  settings.port = network.Port();
  settings.answerWaitMs = kTestWaitMs;
  settings.discoveryWaitMs = kTestWaitMs;
  settings.discoveryWaitStepMs = kTestWaitMs / 2;
  return settings;
}

}  // namespace movnet_test
