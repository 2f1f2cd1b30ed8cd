// UDP sockets on loopback: addresses in text, datagrams both ways, waits that end, the local
// address the system picks toward a destination.

#include <gtest/gtest.h>

#include "platform/net/Socket.h"

using namespace plat;

TEST(Addresses, TextBothWays) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t address;
  };
  const Case cases[] = {
      {"127.0.0.1", true, IPv4(127, 0, 0, 1)},
      {"255.255.255.255", true, kLimitedBroadcast},
      {"0.0.0.0", true, 0},
      {"192.0.2.17", true, IPv4(192, 0, 2, 17)},
      {"", false, 0},
      {"256.0.0.1", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4 ", false, 0},
      {"host.example", false, 0},
      {"1.2.3.4.5.6.7.8.9", false, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseIPv4(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(*parsed, c.address) << c.text;
    EXPECT_EQ(FormatIPv4(*parsed), c.text);
  }
  const uint8_t* octets = nullptr;
  const uint32_t address = IPv4(10, 20, 30, 40);
  octets = reinterpret_cast<const uint8_t*>(&address);
  EXPECT_EQ(octets[0], 10);
  EXPECT_EQ(octets[3], 40);
}

TEST(UdpSocket, DatagramsBothWaysAndWaitsThatEnd) {
  EXPECT_TRUE(SocketsStartup());
  UdpSocket server;
  ASSERT_TRUE(server.Open());
  ASSERT_TRUE(server.Bind({IPv4(127, 0, 0, 2), 0}));
  const auto serverEnd = server.LocalEndpoint();
  ASSERT_TRUE(serverEnd);
  EXPECT_EQ(serverEnd->address, IPv4(127, 0, 0, 2));

  UdpSocket client;
  ASSERT_TRUE(client.Open() && client.Bind() && client.SetBroadcast(true));
  const uint8_t hello[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(client.SendTo(*serverEnd, hello));

  uint8_t small[3] = {};
  const auto got = server.ReceiveFrom(small, 1000);
  ASSERT_EQ(got.status, UdpSocket::Wait::Datagram);
  EXPECT_EQ(got.size, 3u);  // cut to the buffer
  EXPECT_EQ(small[2], 3);
  EXPECT_EQ(got.from.address, IPv4(127, 0, 0, 1));

  const uint8_t back[] = {9};
  ASSERT_TRUE(server.SendTo(got.from, back));
  uint8_t buffer[16] = {};
  const auto reply = client.ReceiveFrom(buffer, 1000);
  ASSERT_EQ(reply.status, UdpSocket::Wait::Datagram);
  EXPECT_EQ(reply.size, 1u);
  EXPECT_EQ(reply.from, *serverEnd);

  EXPECT_EQ(client.ReceiveFrom(buffer, 0).status, UdpSocket::Wait::TimedOut);
  EXPECT_EQ(client.ReceiveFrom(buffer, 5).status, UdpSocket::Wait::TimedOut);

  UdpSocket moved = std::move(client);
  EXPECT_FALSE(client.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_EQ(moved.ReceiveFrom(buffer, 0).status, UdpSocket::Wait::Failed);
  EXPECT_FALSE(moved.SendTo(*serverEnd, back));
  SocketsCleanup();
}

TEST(UdpSocket, ConnectPicksTheLocalAddressAndSendsNothing) {
  UdpSocket listener;
  ASSERT_TRUE(listener.Open() && listener.Bind({IPv4(127, 0, 0, 3), 0}));
  UdpSocket probe;
  ASSERT_TRUE(probe.Open());
  ASSERT_TRUE(probe.Connect(*listener.LocalEndpoint()));
  const auto local = probe.LocalEndpoint();
  ASSERT_TRUE(local);
  EXPECT_EQ(local->address, IPv4(127, 0, 0, 1));
  uint8_t buffer[4];
  EXPECT_EQ(listener.ReceiveFrom(buffer, 0).status, UdpSocket::Wait::TimedOut);
}
