// libmovnet.so through its four exports, pointed at device servers on loopback through the
// environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "netclient/include/movnet.h"
#include "tests/netclient/PeerServer.h"

using namespace movnet_test;

namespace {

// Each test gets a network of its own, with a port the system picks. A test adds its servers,
// calls Start, and only then calls the exports.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument, 1, overwrites the value a previous test left, which matters most for the
    // port, as each network picks a new one.
    setenv("KELDA_MOVNET_BROADCAST", "127.0.0.1", 1);
    setenv("KELDA_MOVNET_PORT", std::to_string(network_.Port()).c_str(), 1);
    setenv("KELDA_MOVNET_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_WAIT_MS", "80", 1);
    setenv("KELDA_MOVNET_DISCOVERY_STEP_MS", "40", 1);
  }

  // `macLast` tells the records of several servers apart. The port name reply yields "USB1", which
  // completes the command text of the status reply. Connect is answered "OK" and disconnect "NG",
  // so one export shows success and the other a refusal.
  static ServerModel Server(const std::string& name, uint8_t macLast) {
    ServerModel model;
    model.name = name;
    model.mac = {0x00, 0x80, 0x92, 0x10, 0x20, macLast};
    model.replies = {{"GET SCANNER PORT_NAME", {0, 'U', 'S', 'B', '1', 0}},
                     {"GET SCANNER_STATUS:USB1", {0, 0x81, 0, 0, 0, 0}},
                     {"EXEC SCANNER CONNECT:", Text("OK")},
                     {"EXEC SCANNER DISCONNECT:", Text("NG")}};
    return model;
  }

  PeerNetwork network_;
};

// A record takes 26 bytes, so 25 is one short of a single record. 77 and 88 must survive the
// refused calls, and the empty request list shows that the refusal comes before anything is sent.
TEST_F(ExportsTest, BufferTooSmallLeavesOutputsUntouched) {
  network_.AddServer(2, Server("ALPHA", 2));
  network_.Start();
  TovnetServerInfo records[1];
  uint32_t bytes = 77, count = 88;
  EXPECT_EQ(TovnetEnumPrintServers(nullptr, 0, nullptr, 6656, &bytes, &count), 0);
  EXPECT_EQ(TovnetEnumPrintServers(nullptr, 0, records, 25, &bytes, &count), 0);
  EXPECT_EQ(bytes, 77u);
  EXPECT_EQ(count, 88u);
  EXPECT_TRUE(network_.Requests().empty());
}

// Both servers answer, but 26 bytes hold one record. ALPHA comes first because the hub passes a
// request to the servers in the order they were added. The 0x5A fill would show a write into the
// second record.
TEST_F(ExportsTest, BufferOfOneRecordKeepsTheFirstServer) {
  network_.AddServer(2, Server("ALPHA", 2));
  network_.AddServer(3, Server("BRAVO", 3));
  network_.Start();
  TovnetServerInfo records[2];
  std::memset(records, 0x5A, sizeof records);
  uint32_t bytes = 0, count = 0;
  ASSERT_EQ(TovnetEnumPrintServers(nullptr, 0, records, 26, &bytes, &count), 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(bytes, 26u);
  EXPECT_STREQ(records[0].name, "ALPHA");
  EXPECT_EQ(records[1].mac[0], 0x5A);
}

TEST_F(ExportsTest, EnumerateByBroadcastAndByList) {
  network_.AddServer(2, Server("ALPHA", 2));
  network_.AddServer(3, Server("BRAVO", 3));
  network_.Start();
  std::vector<TovnetServerInfo> records(256);
  uint32_t bytes = 0, count = 0;
  ASSERT_EQ(TovnetEnumPrintServers(nullptr, 0, records.data(), 6656, &bytes, &count), 1);
  ASSERT_EQ(count, 2u);
  // Two records of 26 bytes each.
  EXPECT_EQ(bytes, 52u);
  EXPECT_STREQ(records[1].name, "BRAVO");
  EXPECT_EQ(records[1].mac[5], 3);
  EXPECT_EQ(std::memcmp(records[1].ipv4, "\x7f\x00\x00\x03", 4), 0);

  // Only the listed server is asked; the outputs may be left out.
  const uint32_t list[] = {Loopback(3)};
  std::vector<TovnetServerInfo> again(256);
  ASSERT_EQ(TovnetEnumPrintServers(list, 1, again.data(), 6656, nullptr, nullptr), 1);
  EXPECT_STREQ(again[0].name, "BRAVO");
  // The vector starts zeroed, so an empty second name means BRAVO alone was written.
  EXPECT_EQ(again[1].name[0], 0);
}

// An empty network is a success with zero records: the call returns 1 and must replace both 9s
// with 0.
TEST_F(ExportsTest, NothingAnswers) {
  network_.Start();
  TovnetServerInfo records[4];
  uint32_t bytes = 9, count = 9;
  ASSERT_EQ(TovnetEnumPrintServers(nullptr, 0, records, sizeof records, &bytes, &count), 1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bytes, 0u);
}

TEST_F(ExportsTest, StatusConnectDisconnect) {
  network_.AddServer(2, Server("ALPHA", 2));
  network_.Start();
  const uint8_t mac[6] = {0x00, 0x80, 0x92, 0x10, 0x20, 2};
  EXPECT_EQ(TovnetGetDeviceStatus(Loopback(2)), TOVNET_STATUS_FREE);
  EXPECT_EQ(TovnetGetDeviceStatus(0), TOVNET_STATUS_NO_SCANNER);
  EXPECT_EQ(TovnetGetDeviceStatus(Loopback(5)), TOVNET_STATUS_NO_ANSWER);
  EXPECT_EQ(TovnetDeviceConnect(Loopback(2), mac), 1);
  EXPECT_EQ(TovnetDeviceDisconnect(Loopback(2), mac), 0);
  EXPECT_EQ(TovnetDeviceConnect(Loopback(2), nullptr), 0);
  EXPECT_EQ(TovnetDeviceConnect(0, mac), 0);
}

}  // namespace
