// The scanner behind a device server: status values, connect and disconnect, port names.

#include <gtest/gtest.h>

#include <cstring>

#include "netclient/DeviceServerExchange.h"
#include "netclient/ScannerControl.h"
#include "tests/netclient/PeerServer.h"
#include "tests/netclient/TestSettings.h"

using namespace movnet;
using namespace movnet_test;

namespace {

// The zero in front is not part of the port name. The name starts at byte 1 and ends at the next
// zero, so this answer reads as USB001, the text that the later commands must carry.
const Bytes kPortReply = {0, 'U', 'S', 'B', '0', '0', '1', 0};

// Byte 1 holds the flags and bytes 2 to 5 the client address, copied just as it lies in memory.
// That is also the form GetLocalAddressToward returns, so neither side of the comparison is
// swapped.
Bytes StatusReply(uint8_t flags, uint32_t client) {
  Bytes reply = {0, flags, 0, 0, 0, 0, 0, 0};
  std::memcpy(reply.data() + 2, &client, 4);
  return reply;
}

// One answer and the status it must give. Flags 0x01 give 0 and 0x80 give 4. With 0x81 the client
// address decides: zero gives 1, this computer's own address 2, and a different one such as
// Loopback(77) 3.
struct StatusCase {
  const char* what;
  // False leaves out the status answer alone. The port name is still answered, so the -1 comes
  // from the second query.
  bool answers;
  uint8_t flags;
  int client;  // -1: this computer's address toward the server
  int32_t status;
};

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, FromTheAnswer) {
  const StatusCase& c = GetParam();
  PeerNetwork network;
  const NetSettings settings = TestSettings(network);
  const uint32_t client =
      c.client < 0 ? GetLocalAddressToward(Loopback(2), settings) : Loopback(static_cast<uint8_t>(c.client));
  ServerModel model;
  model.replies = {{"GET SCANNER PORT_NAME", kPortReply}};
  // Client 0 means that nobody is connected, so a plain zero goes into the answer in place of the
  // value Loopback(0) gave above.
  if (c.answers)
    model.replies.push_back({"GET SCANNER_STATUS:USB001", StatusReply(c.flags, c.client == 0 ? 0 : client)});
  network.AddServer(2, model);
  network.Start();
  EXPECT_EQ(GetScannerStatus(Loopback(2), settings), c.status);
}

const StatusCase kStatusCases[] = {
    {"no answer", false, 0, 0, -1},        {"no scanner", true, 0x01, 0, 0},        {"free", true, 0x81, 0, 1},
    {"connected here", true, 0x81, -1, 2}, {"in use elsewhere", true, 0x81, 77, 3}, {"not a scanner", true, 0x80, 0, 4},
};

// GoogleTest does not take blanks in test names, and the case texts contain them, so they pass
// through TestName first.
INSTANTIATE_TEST_SUITE_P(Values, StatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return TestName(info.param.what); });

TEST(Status, AddressZeroAsksNothing) {
  PeerNetwork network;
  network.Start();
  // Address 0 gives 0, the same value as a server without a scanner, and not the -1 of a server
  // that stays silent.
  EXPECT_EQ(GetScannerStatus(0, TestSettings(network)), 0);
  EXPECT_TRUE(network.Requests().empty());
}

TEST(Status, QueryCarriesThePortName) {
  PeerNetwork network;
  ServerModel model;
  // The second key stops at the colon, so it answers whatever name follows. Status 1 therefore
  // does not prove that the right name was sent, and the request log is searched for it below.
  model.replies = {{"GET SCANNER PORT_NAME", kPortReply}, {"GET SCANNER_STATUS:", StatusReply(0x81, 0)}};
  network.AddServer(2, model);
  network.Start();
  EXPECT_EQ(GetScannerStatus(Loopback(2), TestSettings(network)), 1);
  bool asked = false;
  for (const auto& request : network.Requests(2)) asked |= request.Command() == "GET SCANNER_STATUS:USB001";
  EXPECT_TRUE(asked);
}

TEST(Status, PortNameTooLongForTheFieldIsNotSent) {
  PeerNetwork network;
  ServerModel model;
  Bytes longName(62, 'p');
  longName[0] = 0;  // 61 characters: one more than fits behind the command text
  model.replies = {{"GET SCANNER PORT_NAME", longName}, {"GET SCANNER_STATUS:", StatusReply(0x81, 0)}};
  network.AddServer(2, model);
  network.Start();
  // The server would answer a status query with 1, so -1 shows that the call gave up before
  // sending one. The loop below confirms it from the log.
  EXPECT_EQ(GetScannerStatus(Loopback(2), TestSettings(network)), -1);
  for (const auto& request : network.Requests(2)) EXPECT_EQ(request.Command(), "GET SCANNER PORT_NAME");

  // Sixty characters fit.
  PeerNetwork fits;
  // The leading zero and 60 characters remain. With the 19 characters of "GET SCANNER_STATUS:" the
  // longest command is thus 79 characters.
  longName.resize(61);
  // The replies hold their own copy of longName, so they must be built again after the resize.
  model.replies = {{"GET SCANNER PORT_NAME", longName}, {"GET SCANNER_STATUS:", StatusReply(0x81, 0)}};
  fits.AddServer(2, model);
  fits.Start();
  EXPECT_EQ(GetScannerStatus(Loopback(2), TestSettings(fits)), 1);
}

TEST(Status, ForgedAnswersAreIgnored) {
  PeerNetwork network;
  ServerModel model;
  model.replies = {{"GET SCANNER PORT_NAME", kPortReply}, {"GET SCANNER_STATUS:USB001", StatusReply(0x81, 0)}};
  // A status call makes two queries, port name and then status. The script pairs a foreign answer
  // with a plain one twice, and status 1 is reached only if both queries get past the foreign one.
  model.script = {Fault{Fault::Foreign, 0, {}}, Fault{}, Fault{Fault::Foreign, 0, {}}, Fault{}};
  network.AddServer(2, model);
  network.Start();
  EXPECT_EQ(GetScannerStatus(Loopback(2), TestSettings(network)), 1);
}

// One answer to a connect or disconnect command and the verdict on it. Acceptance needs both the
// text OK and a server that closes the exchange: OK without the close is refused, and so are NG
// and er.
struct ConnectCase {
  const char* what;
  bool connect;
  Bytes reply;
  bool closes;
  // Without a port name the command still goes out, with an empty name, and can still be accepted.
  bool portName;
  bool accepted;
};

class ConnectTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectTest, Verdict) {
  const ConnectCase& c = GetParam();
  PeerNetwork network;
  ServerModel model;
  const std::string command = c.connect ? "EXEC SCANNER CONNECT:" : "EXEC SCANNER DISCONNECT:";
  model.replies = {{command, c.reply}};
  if (c.portName) model.replies.push_back({"GET SCANNER PORT_NAME", kPortReply});
  model.closesExchange = c.closes;
  network.AddServer(2, model);
  network.Start();
  const NetSettings settings = TestSettings(network);
  const uint8_t mac[6] = {0x00, 0x80, 0x92, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(ConnectScanner(Loopback(2), mac, c.connect, settings), c.accepted);

  // The command went out whatever the port-name query gave, with the block and the name.
  const SeenRequest* sent = nullptr;
  // The pointer sent refers to an element of this list, so the list has to live as long as the
  // checks below.
  std::vector<SeenRequest> requests = network.Requests(2);
  for (const auto& request : requests) {
    // The size picks the connect or disconnect command out of the log, where the port-name query
    // is listed too.
    if (request.bytes.size() == 510) sent = &request;
  }
  ASSERT_NE(sent, nullptr);
  // The command text starts at byte 4 and the block follows it directly. "EXEC SCANNER CONNECT:"
  // has 21 characters, which puts the block at byte 25; the disconnect text has 24, which puts it
  // at byte 28.
  const size_t at = 4 + command.size();
  const uint32_t local = GetLocalAddressToward(Loopback(2), settings);
  Bytes block = {1, 6, 0x00, 0x80, 0x92, 0xAA, 0xBB, 0xCC};
  const auto* l = reinterpret_cast<const uint8_t*>(&local);
  block.insert(block.end(), l, l + 4);
  EXPECT_EQ(Bytes(sent->bytes.begin() + at, sent->bytes.begin() + at + 12), block);
  const std::string name = c.portName ? "USB001" : "";
  // The name follows the 12 bytes of the block and is read up to its closing zero. Without a port
  // name that zero must come at once.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent->bytes.data() + at + 12)), name);
}

const ConnectCase kConnectCases[] = {
    {"connect OK", true, Text("OK"), true, true, true},
    {"connect NG", true, Text("NG"), true, true, false},
    {"connect er", true, Text("er"), true, true, false},
    {"connect never closed", true, Text("OK"), false, true, false},
    {"connect without port name", true, Text("OK"), true, false, true},
    {"disconnect OK", false, Text("OK"), true, true, true},
    {"disconnect NG", false, Text("NG"), true, true, false},
    {"disconnect never closed", false, Text("OK"), false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, ConnectTest, ::testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return TestName(info.param.what); });

TEST(Connect, NothingSentWithoutAddressOrHardwareAddress) {
  PeerNetwork network;
  network.Start();
  const uint8_t mac[6] = {};
  // Each call lacks one of the two addresses, so each has to be refused for its own reason. An
  // all-zero hardware address is not what is tested here.
  EXPECT_FALSE(ConnectScanner(0, mac, true, TestSettings(network)));
  EXPECT_FALSE(ConnectScanner(Loopback(2), nullptr, true, TestSettings(network)));
  EXPECT_TRUE(network.Requests().empty());
}

}  // namespace
