// The records and the pure halves of the exchanges: request layout, chunk checks, verdicts,
// discovery answers, the server list, port names and status answers.

#include <gtest/gtest.h>

#include <cstring>

#include "netclient/DeviceServerProtocol.h"
#include "netclient/Discovery.h"
#include "netclient/ScannerControl.h"
#include "tests/netclient/PeerServer.h"

using namespace movnet;
using movnet_test::Bytes;
using movnet_test::Chunk;
using movnet_test::DiscoveryAnswer;
using movnet_test::Loopback;
using movnet_test::Text;

// Pins a few positions across the table: an entry inserted or removed ahead of one of them would
// shift it.
TEST(DeviceServerRecords, CommandTableSpots) {
  EXPECT_EQ(DeviceServerCommandNames[0], "GET CONTEXT");
  EXPECT_EQ(DeviceServerCommandNames[16], "EXEC SCANNER CONNECT:");
  EXPECT_EQ(DeviceServerCommandNames[17], "EXEC SCANNER DISCONNECT:");
  EXPECT_EQ(DeviceServerCommandNames[18], "GET SCANNER PORT_NAME");
  EXPECT_EQ(DeviceServerCommandNames[19], "GET SCANNER_STATUS:");
  EXPECT_EQ(DeviceServerCommandNames[38], "GET SSL_STATUS:");
  EXPECT_EQ(DeviceServerCommandNames[49], "GET WPA_STATUS");
}

// The 88 bytes are the op and a second field of 1, an 80-byte command field from byte 4, the
// offset at 84 and the chunk size, 0x0200 or 512, at 86.
TEST(DeviceServerRecords, QueryRequestLayout) {
  auto request = MakeQueryRequest("GET SCANNER PORT_NAME");
  ASSERT_TRUE(request);
  // This is a view, not a copy: the Put calls below write through it into the request, which must
  // outlive it.
  const auto bytes = RequestBytes(*request);
  ASSERT_EQ(bytes.size(), 88u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0, 1, 0, 1}));
  EXPECT_EQ(std::string(request->command), "GET SCANNER PORT_NAME");
  EXPECT_EQ(Bytes(bytes.begin() + 84, bytes.end()), (Bytes{0, 0, 0x02, 0x00}));
  PutRequestOp(bytes, kOpNext);
  PutRequestOffset(bytes, 0x1234);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[84], 0x12);
  EXPECT_EQ(bytes[85], 0x34);

  // 79 characters plus the terminating zero fill the command field; 80 would leave no room for the
  // zero.
  EXPECT_TRUE(MakeQueryRequest(std::string(79, 'A')));
  EXPECT_FALSE(MakeQueryRequest(std::string(80, 'A')));
}

// The name has 21 characters, so the payload starts at byte 25 and its 70 bytes reach byte 94,
// across the offset and chunk size at 84 to 87. Byte 84 is therefore payload byte 59, and byte 95
// is the first zero.
TEST(DeviceServerRecords, ExecutePayloadRunsPastTheCommandField) {
  const std::string name = "EXEC SCANNER CONNECT:";
  Bytes payload(70);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(0xA0 + i % 16);
  auto request = MakeExecuteRequest(name, payload);
  ASSERT_TRUE(request);
  EXPECT_EQ(std::string(request->begin() + 4, request->begin() + 4 + name.size()), name);
  // Directly behind the name, over the offset and chunk fields; zero bytes after it.
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), request->begin() + 4 + name.size()));
  EXPECT_EQ((*request)[84], payload[84 - 4 - name.size()]);
  EXPECT_EQ((*request)[4 + name.size() + payload.size()], 0);
  EXPECT_EQ(request->back(), 0);

  // Short payloads leave the fields as set.
  auto shortRequest = MakeExecuteRequest(name, Bytes{1, 6});
  ASSERT_TRUE(shortRequest);
  EXPECT_EQ((*shortRequest)[86], 0x02);
  EXPECT_EQ((*shortRequest)[4 + name.size()], 1);

  // Name and payload may reach up to byte 510, which leaves 510 - 4 - 21 = 485 bytes for the
  // payload; one more is refused.
  EXPECT_TRUE(MakeExecuteRequest(name, Bytes(510 - 4 - name.size())));
  EXPECT_FALSE(MakeExecuteRequest(name, Bytes(510 - 4 - name.size() + 1)));
}

// Two separate outcomes: fewer than 8 bytes hold no header and do not parse at all, while a header
// announcing more than arrived parses but is not whole and exposes no data.
TEST(ReplyChunks, LengthIsCheckedAgainstTheBytesReceived) {
  struct Case {
    Bytes datagram;
    bool parsed;
    bool whole;
    size_t dataSize;
  };
  const Case cases[] = {
      {Bytes(7, 0), false, false, 0},
      {Chunk(1, 0, 0, {}), true, true, 0},
      {Chunk(1, 0, 0, Text("OK")), true, true, 2},
      {Chunk(1, 0, 0, Text("OK"), 3), true, false, 0},
      {Chunk(1, 0, 0, Text("OK"), 0xFFFF), true, false, 0},
      {Chunk(1, 0, 0, Text("OKAY"), 2), true, true, 2},  // trailing bytes beyond the length are not data
  };
  for (const Case& c : cases) {
    const auto chunk = ParseReplyChunk(c.datagram);
    ASSERT_EQ(chunk.has_value(), c.parsed) << c.datagram.size();
    if (!chunk) continue;
    EXPECT_EQ(chunk->whole, c.whole);
    EXPECT_EQ(chunk->data.size(), c.dataSize);
  }
}

// The second argument of Take is the op expected: 1 for the first chunk, 2 for later ones. The
// offset expected is the total so far. A refused chunk must change nothing, so that the right one
// is still accepted afterwards.
TEST(ReplyChunks, QueryAnswerTakesChunksInOrderAndWithinTheBuffer) {
  Bytes buffer(1000, 0xEE);
  QueryAnswer answer(buffer.data(), buffer.size());
  const Bytes first(512, 'a');
  const Bytes second(400, 'b');
  const Bytes firstChunk = Chunk(1, 1, 0, first);
  EXPECT_EQ(answer.Take(*ParseReplyChunk(firstChunk), 1), QueryAnswer::Step::More);
  // The same chunk again: not the offset asked for now.
  EXPECT_EQ(answer.Take(*ParseReplyChunk(firstChunk), 2), QueryAnswer::Step::Rejected);
  // Wrong op, or announcing more than it carries.
  EXPECT_EQ(answer.Take(*ParseReplyChunk(Chunk(1, 0, 512, second)), 2), QueryAnswer::Step::Rejected);
  EXPECT_EQ(answer.Take(*ParseReplyChunk(Chunk(2, 0, 512, second, 401)), 2), QueryAnswer::Step::Rejected);
  // Past the buffer.
  EXPECT_EQ(answer.Take(*ParseReplyChunk(Chunk(2, 0, 512, Bytes(489, 'c'))), 2), QueryAnswer::Step::Overflow);
  EXPECT_EQ(answer.Total(), 512u);
  EXPECT_EQ(buffer[512], 0xEE);
  EXPECT_EQ(answer.Take(*ParseReplyChunk(Chunk(2, 0, 512, second)), 2), QueryAnswer::Step::Last);
  EXPECT_EQ(answer.Total(), 912u);
  EXPECT_EQ(buffer[511], 'a');
  EXPECT_EQ(buffer[911], 'b');
  EXPECT_EQ(buffer[912], 0xEE);
}

// The verdict rests on the first two bytes: "NG" or "ER" in either case gives 1, any other pair
// here gives 0, and -1 means that at least one of the two never arrived.
TEST(ReplyChunks, ExecuteVerdicts) {
  struct Case {
    std::vector<std::pair<uint16_t, Bytes>> chunks;
    int32_t verdict;
  };
  const Case cases[] = {
      {{{0, Text("OK")}}, 0},
      {{{0, Text("NG")}}, 1},
      {{{0, Text("ng")}}, 1},
      {{{0, Text("ER")}}, 1},
      {{{0, Text("Er")}}, 1},
      {{{0, Text("eR:busy")}}, 1},
      {{{0, Text("NO")}}, 0},
      {{}, -1},
      {{{0, Text("N")}}, -1},
      {{{0, {}}}, -1},
      // Bytes 0 and 1 from two chunks, or never sent although later ones were.
      {{{0, Text("N")}, {1, Text("G")}}, 1},
      {{{2, Text("OK")}}, -1},
  };
  for (const Case& c : cases) {
    ExecuteAnswer answer;
    for (const auto& [offset, data] : c.chunks) ASSERT_TRUE(answer.Place(offset, data));
    EXPECT_EQ(answer.Verdict(), c.verdict) << c.chunks.size();
  }
  // The answer holds 512 bytes: two bytes at 510 just fit, two at 511 would end at 513. Total is
  // the end of the furthest data, not a count of bytes received, as two bytes placed at 510 make
  // it 512.
  ExecuteAnswer answer;
  EXPECT_TRUE(answer.Place(510, Text("ab")));
  EXPECT_FALSE(answer.Place(511, Text("ab")));
  EXPECT_FALSE(answer.Place(0xFFFF, Text("a")));
  EXPECT_EQ(answer.Total(), 512u);
}

TEST(DiscoveryRecords, RequestAndAnswers) {
  const auto request = DiscoveryRequest();
  EXPECT_EQ(Bytes(request.begin(), request.begin() + 4), (Bytes{0, 4, 0x95, 0x06}));
  EXPECT_TRUE(std::all_of(request.begin() + 4, request.end(), [](uint8_t b) { return b == 0; }));

  const std::array<uint8_t, 6> mac = {1, 2, 3, 4, 5, 6};
  // 70 is the smallest answer that parses, as the address takes bytes 66 to 69; the 69-byte copy
  // below loses its last byte.
  const Bytes answer = DiscoveryAnswer("NV-3600", mac, Loopback(7), 70);
  const auto reply = ParseDiscoveryReply(answer);
  ASSERT_TRUE(reply);
  const TovnetServerInfo record = ServerRecord(*reply);
  EXPECT_EQ(std::memcmp(record.mac, mac.data(), 6), 0);
  EXPECT_EQ(record.ipv4[0], 127);
  EXPECT_EQ(record.ipv4[3], 7);
  EXPECT_STREQ(record.name, "NV-3600");

  EXPECT_FALSE(ParseDiscoveryReply(Bytes(answer.begin(), answer.begin() + 69)));
  Bytes wrongMark = answer;
  // Turns op 2, an answer, into op 4, a request, so a client that hears a discovery request does
  // not list it as a server.
  wrongMark[1] = 4;
  EXPECT_FALSE(ParseDiscoveryReply(wrongMark));
  wrongMark = answer;
  wrongMark[3] = 0x07;
  EXPECT_FALSE(ParseDiscoveryReply(wrongMark));
}

// The record's name field is 16 bytes with no room for a terminator, so the name must be read with
// its length. The second record's fill shows that nothing is written behind the first.
TEST(DiscoveryRecords, SixteenCharacterNameFillsTheField) {
  const auto reply = ParseDiscoveryReply(DiscoveryAnswer("ABCDEFGHIJKLMNOP", {}, Loopback(2)));
  ASSERT_TRUE(reply);
  TovnetServerInfo records[2];
  std::memset(records, 0x5A, sizeof records);
  records[0] = ServerRecord(*reply);
  EXPECT_EQ(std::string(records[0].name, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(records[1].mac[0], 0x5A);
}

TEST(DiscoveryRecords, KeyAndUniqueList) {
  // Name bytes count as signed values.
  const auto high = ParseDiscoveryReply(DiscoveryAnswer("\xFF", {0xFF, 0, 0, 0, 0, 0}, Loopback(2)));
  ASSERT_TRUE(high);
  // The key adds up name and MAC bytes. Here the name byte 0xFF counts as -1, giving -1 + 255 =
  // 254; unsigned it would give 510.
  EXPECT_EQ(ServerKey(*high), static_cast<uint16_t>(-1 + 0xFF));

  const auto a = ParseDiscoveryReply(DiscoveryAnswer("SAME", {1, 2, 3, 4, 5, 6}, Loopback(2)));
  // One MAC byte goes from 6 to 7 and the key rises by exactly 1, although the address changes
  // too: the address is not part of the key.
  const auto b = ParseDiscoveryReply(DiscoveryAnswer("SAME", {1, 2, 3, 4, 5, 7}, Loopback(3)));
  // The same key, but another identity: both are listed.
  const auto c = ParseDiscoveryReply(DiscoveryAnswer("SAME", {1, 2, 3, 4, 7, 5}, Loopback(4)));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(ServerKey(*a) + 1, ServerKey(*b));
  EXPECT_EQ(ServerKey(*b), ServerKey(*c));
  ServerList list(3);
  EXPECT_TRUE(list.AddUniqueServer(*a));
  EXPECT_FALSE(list.AddUniqueServer(*a));
  EXPECT_TRUE(list.AddUniqueServer(*b));
  EXPECT_TRUE(list.AddUniqueServer(*c));
  EXPECT_EQ(list.size(), 3u);
  const auto d = ParseDiscoveryReply(DiscoveryAnswer("OTHER", {9}, Loopback(5)));
  // A new identity, refused because the list was made for three. The result is false for a
  // duplicate as well, so it does not tell the two apart.
  EXPECT_FALSE(list.AddUniqueServer(*d));
  EXPECT_EQ(list[1].Address()[3], 3);
}

// Byte 0 is skipped whatever it holds, then any zeros, and the name runs to the next zero or the
// end of the data. So 'A', 0, 0, 'B', 'C' gives "BC", and a lone 'X' gives an empty name.
TEST(ScannerAnswers, PortNames) {
  struct Case {
    Bytes data;
    std::string name;
  };
  const Case cases[] = {
      {{}, ""},
      {{'X'}, ""},
      {{0, 'U', 'S', 'B', '0', '0', '1', 0, 'Z'}, "USB001"},
      {{'A', 0, 0, 'B', 'C'}, "BC"},
      {{'A', 'B', 'C'}, "BC"},
      {{0, 0, 0}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PortNameFromReply(c.data), c.name);
  // 399 characters follow the skipped byte, and the name is cut to 255.
  Bytes longName(400, 'p');
  longName[0] = 0;
  EXPECT_EQ(PortNameFromReply(longName), std::string(255, 'p'));
}

// Byte 1 decides first: without bit 0x80 the status is 0, and with 0x80 but not 0x01 it is 4. With
// both set, the client address in bytes 2 to 5 decides: zero gives 1, the local address 2, another
// address 3. The 0xFF case shows that the other bits and trailing bytes do not count.
TEST(ScannerAnswers, StatusValues) {
  const uint32_t local = Loopback(1);
  // The address is already in network order, so its bytes in memory are in the order the reply
  // carries them.
  const auto* l = reinterpret_cast<const uint8_t*>(&local);
  struct Case {
    Bytes data;
    int32_t status;
  };
  const Case cases[] = {
      {{0, 0x81, 0, 0, 0, 0}, 1},
      {{0, 0x81, l[0], l[1], l[2], l[3]}, 2},
      {{0, 0x81, 10, 0, 0, 1}, 3},
      {{0, 0x80, 0, 0, 0, 0}, 4},
      {{0, 0x01, 0, 0, 0, 0}, 0},
      {{0, 0x00}, 0},
      {{0x81}, 0},     // byte 1 missing reads as zero
      {{0, 0x81}, 1},  // the client address missing reads as zero
      {{0, 0xFF, 0, 0, 0, 0, 9, 9}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusFromReply(c.data, local), c.status) << c.data.size();
}
