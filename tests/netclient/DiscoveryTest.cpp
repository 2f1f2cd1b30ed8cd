// Discovery against device servers on loopback: zero, one and several servers, repeated and
// identical answers, an answer only in the second pass, short and garbled answers.

#include <gtest/gtest.h>

#include <cstring>

#include "netclient/Discovery.h"
#include "tests/netclient/PeerServer.h"
#include "tests/netclient/TestSettings.h"

using namespace movnet;
using namespace movnet_test;

namespace {

// Runs server discovery against scripted servers at loopback addresses and checks both the list
// returned and the requests that were sent. Servers are added to a PeerNetwork before Start, and
// DiscoverServers then broadcasts when it gets no addresses or asks the given ones. Requests are
// read back by the last number of the host's address, which shows whether the second pass ran. The
// table at the end gives each server a script of faults for its answers.
ServerModel Named(const std::string& name, uint8_t macLast) {
  ServerModel model;
  model.name = name;
  model.mac = {0x00, 0x80, 0x92, 0x00, 0x00, macLast};
  return model;
}

std::vector<std::string> Names(const ServerList& list) {
  std::vector<std::string> names;
  for (size_t i = 0; i < list.size(); ++i) {
    const TovnetServerInfo record = ServerRecord(list[i]);
    // Bounded by the field's size, because a name that fills the field has no room for an ending
    // zero.
    names.emplace_back(record.name, strnlen(record.name, sizeof record.name));
  }
  return names;
}

TEST(Discovery, NoServerRunsBothPasses) {
  PeerNetwork network;
  network.Start();
  // No address list means broadcast; 256 is the most servers the list may hold.
  const ServerList list = DiscoverServers(nullptr, 0, 256, TestSettings(network));
  EXPECT_EQ(list.size(), 0u);
  // Each pass broadcast once.
  EXPECT_EQ(network.Requests(1).size(), 2u);
}

TEST(Discovery, BroadcastFindsEveryServerInAnswerOrder) {
  PeerNetwork network;
  network.AddServer(2, Named("ALPHA", 2));
  network.AddServer(3, Named("BRAVO", 3));
  network.AddServer(4, Named("CHARLIE", 4));
  network.Start();
  const ServerList list = DiscoverServers(nullptr, 0, 256, TestSettings(network));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));
  const TovnetServerInfo record = ServerRecord(list[1]);
  EXPECT_EQ(record.mac[5], 3);
  EXPECT_EQ(std::memcmp(record.ipv4, "\x7f\x00\x00\x03", 4), 0);
  // One pass was enough.
  EXPECT_EQ(network.Requests(2).size(), 1u);
  const SeenRequest request = network.Requests(2)[0];
  ASSERT_EQ(request.bytes.size(), 88u);
  EXPECT_EQ(request.bytes[1], 4);
  EXPECT_EQ(request.bytes[2], 0x95);
  EXPECT_EQ(request.bytes[3], 0x06);
}

struct DiscoveryCase {
  const char* what;
  std::vector<std::pair<ServerModel, std::vector<Fault>>> servers;
  size_t capacity;
  std::vector<std::string> names;
  size_t requestsToFirst;
};

class DiscoveryCases : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryCases, FromTheList) {
  const DiscoveryCase& c = GetParam();
  PeerNetwork network;
  std::vector<uint32_t> addresses;
  // Hosts are numbered from 2 in list order, so the first server of a case is the one whose
  // requests are counted.
  uint8_t last = 2;
  for (const auto& [model, script] : c.servers) {
    ServerModel scripted = model;
    scripted.script.assign(script.begin(), script.end());
    network.AddServer(last, scripted);
    addresses.push_back(Loopback(last++));
  }
  network.Start();
  const ServerList list = DiscoverServers(addresses.data(), addresses.size(), c.capacity, TestSettings(network));
  EXPECT_EQ(Names(list), c.names);
  EXPECT_EQ(network.Requests(2).size(), c.requestsToFirst);
}

Fault F(Fault::Kind kind, size_t size = 0) { return Fault{kind, size, {}}; }

ServerModel ShortAnswer() {
  ServerModel model = Named("SHORT", 9);
  // One byte less than ExactAnswer sends. The table expects 69 bytes to be ignored and 70 to be
  // listed.
  model.discoveryAnswerSize = 69;
  return model;
}

ServerModel ExactAnswer() {
  ServerModel model = Named("EXACT", 8);
  model.discoveryAnswerSize = 70;
  return model;
}

// Faults apply to a server's answers in order. A single Drop loses the first pass's answer, so
// LATE is found in the second; two Drops leave the list empty. A garbled or cut answer counts as
// none and is made up for in the same way. Servers with equal names stay separate when their
// hardware addresses differ.
const DiscoveryCase kDiscoveryCases[] = {
    {"one", {{Named("ALPHA", 2), {}}}, 256, {"ALPHA"}, 1},
    {"identical answers listed once", {{Named("ALPHA", 2), {F(Fault::Duplicate)}}}, 256, {"ALPHA"}, 1},
    {"same name two hardware addresses", {{Named("TWIN", 2), {}}, {Named("TWIN", 3), {}}}, 256, {"TWIN", "TWIN"}, 1},
    {"answer only in the second pass", {{Named("LATE", 2), {F(Fault::Drop)}}}, 256, {"LATE"}, 2},
    {"room for one", {{Named("ALPHA", 2), {}}, {Named("BRAVO", 3), {}}}, 1, {"ALPHA"}, 1},
    {"sixteen characters", {{Named("ABCDEFGHIJKLMNOP", 2), {}}}, 256, {"ABCDEFGHIJKLMNOP"}, 1},
    {"answer of 69 bytes", {{ShortAnswer(), {}}, {ExactAnswer(), {}}}, 256, {"EXACT"}, 1},
    {"garbled and cut answers",
     {{Named("ALPHA", 2), {F(Fault::Garble)}}, {Named("BRAVO", 3), {F(Fault::Truncate, 40)}}},
     256,
     {"ALPHA", "BRAVO"},
     2},
    {"nothing in either pass", {{Named("GONE", 2), {F(Fault::Drop), F(Fault::Drop)}}}, 256, {}, 2},
};

INSTANTIATE_TEST_SUITE_P(Answers, DiscoveryCases, ::testing::ValuesIn(kDiscoveryCases),
                         [](const auto& info) { return TestName(info.param.what); });

}  // namespace
