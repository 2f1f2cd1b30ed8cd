// Queries and executions against device servers on loopback, with lost, late, repeated, cut,
// garbled and forged datagrams; the local address toward a server against the system's routes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <atomic>
#include <functional>
#include <thread>

#include "netclient/DeviceServerExchange.h"
#include "platform/core/Clock.h"
#include "platform/net/Socket.h"
#include "tests/netclient/PeerServer.h"
#include "tests/netclient/TestSettings.h"

using namespace movnet;
using namespace movnet_test;

namespace {

// Checks the client's two exchanges, queries that fetch a reply in chunks and executions that
// return a verdict, against scripted servers on loopback. A request with op 1 opens an exchange,
// op 2 asks for the next offset and op 3 closes it with the total received. The tables give faults
// for a server's successive answers, and single tests inspect the requests that were sent. The
// last part replaces the server with a peer that never finishes, on a clock moved by hand, to
// prove that the deadlines hold.
const std::string kQuery = "GET MENU_DATA";

Bytes Pattern(size_t size) {
  Bytes data(size);
  // The term i / 256 keeps blocks from repeating: byte 0 is 0 and byte 512 is 2. Without it all
  // chunks of 512 would be equal, and one stored at the wrong offset would go unnoticed.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 256);
  return data;
}

void ExpectOpsAndOffsets(const std::vector<SeenRequest>& requests, const std::vector<uint16_t>& ops,
                         const std::vector<uint16_t>& offsets) {
  // Checked first and fatal, because the loop indexes both expected lists by the number of
  // requests.
  ASSERT_EQ(requests.size(), ops.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].Op(), ops[i]) << i;
    EXPECT_EQ(requests[i].Offset(), offsets[i]) << i;
  }
}

struct QueryCase {
  const char* what;
  size_t size;
  std::vector<Fault> script;
  // -2 is a mark of this table, chosen apart from the client's own failure value -1; it asks for
  // the full length and contents to be compared.
  int32_t result;  // -2: the whole reply
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, AgainstFaultyServer) {
  const QueryCase& c = GetParam();
  PeerNetwork network;
  ServerModel model;
  const Bytes reply = Pattern(c.size);
  model.replies = {{kQuery, reply}};
  model.script.assign(c.script.begin(), c.script.end());
  network.AddServer(2, model);
  network.Start();
  // Large enough for every reply in the table except the one of 5000 bytes, which must fail.
  Bytes buffer(4096, 0);
  const int32_t got =
      QueryDeviceServer(Loopback(2), kQuery, buffer.data(), buffer.size(), network.Port(), TestSettings(network));
  if (c.result == -2) {
    ASSERT_EQ(got, static_cast<int32_t>(c.size));
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), buffer.begin()));
  } else {
    EXPECT_EQ(got, c.result);
  }
}

Fault F(Fault::Kind kind, size_t size = 0) { return Fault{kind, size, {}}; }
// For faults that carry their own datagram, such as Replace, which sends the given bytes in place
// of the server's answer.
Fault With(Fault::Kind kind, Bytes bytes) { return Fault{kind, 0, std::move(bytes)}; }

// A request is tried five times: four lost answers to the second chunk still succeed, five lost
// answers to the first do not. Late, doubled, cut, garbled and foreign datagrams must neither end
// the query nor get into the data. A reply of exactly 512 bytes is one full chunk.
const QueryCase kQueryCases[] = {
    {"empty", 0, {}, -2},
    {"one chunk", 300, {}, -2},
    {"exactly one full chunk", 512, {}, -2},
    {"chunks of 512", 1500, {}, -2},
    {"first answer lost", 1500, {F(Fault::Drop)}, -2},
    {"second chunk lost four times",
     1500,
     {F(Fault::None), F(Fault::Drop), F(Fault::Drop), F(Fault::Drop), F(Fault::Drop)},
     -2},
    {"every answer to a chunk lost",
     100,
     {F(Fault::Drop), F(Fault::Drop), F(Fault::Drop), F(Fault::Drop), F(Fault::Drop)},
     -1},
    {"late answer", 1500, {F(Fault::None), F(Fault::Hold)}, -2},
    {"every datagram twice",
     1500,
     {F(Fault::Duplicate), F(Fault::Duplicate), F(Fault::Duplicate), F(Fault::Duplicate), F(Fault::Duplicate),
      F(Fault::Duplicate)},
     -2},
    {"cut below the header", 700, {F(Fault::Truncate, 7), F(Fault::Truncate, 0)}, -2},
    {"cut inside the data", 700, {F(Fault::None), F(Fault::Truncate, 100)}, -2},
    {"garbled", 700, {F(Fault::Garble), F(Fault::None), F(Fault::Garble)}, -2},
    {"forged by another host", 1500, {F(Fault::Foreign), F(Fault::Foreign), F(Fault::Foreign)}, -2},
    {"repeated offset", 1500, {F(Fault::None), With(Fault::Replace, Chunk(2, 1, 0, Bytes(512, 1)))}, -2},
    {"a chunk announcing more than it holds", 100, {With(Fault::Replace, Chunk(1, 0, 0, Bytes(10, 1), 100))}, -2},
    {"reply past the buffer", 5000, {}, -1},
};

INSTANTIATE_TEST_SUITE_P(Faults, QueryTest, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return TestName(info.param.what); });

TEST(Query, RequestsCarryOpAndOffsetAndEndWithOp3) {
  PeerNetwork network;
  ServerModel model;
  model.replies = {{kQuery, Pattern(1100)}};
  network.AddServer(2, model);
  network.Start();
  Bytes buffer(4096);
  ASSERT_EQ(QueryDeviceServer(Loopback(2), kQuery, buffer.data(), buffer.size(), network.Port(), TestSettings(network)),
            1100);
  const auto requests = network.Requests(2);
  // 1100 bytes arrive as 512, 512 and 76. Each request names the bytes received so far, and the
  // closing one carries the full 1100.
  ExpectOpsAndOffsets(requests, {1, 2, 2, 3}, {0, 512, 1024, 1100});
  for (const SeenRequest& request : requests) {
    EXPECT_EQ(request.bytes.size(), 88u);
    EXPECT_EQ(request.Command(), kQuery);
    EXPECT_EQ(request.bytes[86], 0x02);
  }
}

TEST(Query, RepeatedOffsetIsAskedAgain) {
  PeerNetwork network;
  ServerModel model;
  model.replies = {{kQuery, Pattern(700)}};
  // The second answer offers offset 0 again although 512 was asked for. Its bytes are all 1, so
  // taking them would spoil the reply.
  model.script = {F(Fault::None), With(Fault::Replace, Chunk(2, 1, 0, Bytes(512, 1)))};
  network.AddServer(2, model);
  network.Start();
  Bytes buffer(4096);
  ASSERT_EQ(QueryDeviceServer(Loopback(2), kQuery, buffer.data(), buffer.size(), network.Port(), TestSettings(network)),
            700);
  const auto requests = network.Requests(2);
  // A lower bound, because a retry on a slow machine may add requests; the third one must ask for
  // 512 again.
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[1].Op(), 2);
  EXPECT_EQ(requests[2].Op(), 2);
  EXPECT_EQ(requests[2].Offset(), 512);
}

TEST(Query, BroadcastGoesOnWithTheFirstServerOnly) {
  PeerNetwork network;
  ServerModel first;
  // The two replies have the same length and differ in their letter, so a single chunk from the
  // wrong server shows up in the buffer.
  first.replies = {{kQuery, Bytes(1000, 'a')}};
  ServerModel second = first;
  second.replies = {{kQuery, Bytes(1000, 'b')}};
  // The hub hands the request to the first server first, so its answer arrives first; the other's
  // answers that follow must not disturb the exchange.
  network.AddServer(2, first);
  network.AddServer(3, second);
  network.Start();
  Bytes buffer(4096);
  const NetSettings settings = TestSettings(network);
  ASSERT_EQ(
      QueryDeviceServer(settings.broadcastAddress, kQuery, buffer.data(), buffer.size(), network.Port(), settings),
      1000);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 1000, [](uint8_t b) { return b == 'a'; }));
  // Only the first request went to every server; the rest went to the one that answered, and the
  // other's answer made nothing go out again.
  const auto toSecond = network.Requests(3);
  ASSERT_EQ(toSecond.size(), 1u);
  EXPECT_EQ(toSecond[0].Op(), 1);
  const auto toFirst = network.Requests(2);
  // 1000 bytes take two chunks, so the first server sees the opening, one request for offset 512
  // and the close.
  ASSERT_EQ(toFirst.size(), 3u);
  EXPECT_EQ(toFirst[1].Op(), 2);
  EXPECT_EQ(toFirst[2].Op(), 3);
}

TEST(Query, NoServerAndTextsTooLongForTheField) {
  PeerNetwork network;
  network.Start();
  Bytes buffer(64);
  const NetSettings settings = TestSettings(network);
  EXPECT_EQ(QueryDeviceServer(Loopback(2), kQuery, buffer.data(), buffer.size(), network.Port(), settings), -1);
  EXPECT_EQ(network.Requests().size(), 0u);  // nobody listens on 127.0.0.2
  // The command starts at byte 4 and the offset field at byte 84, so 80 characters would fill all
  // the space between them. The query fails before anything is broadcast, as the empty list below
  // shows.
  EXPECT_EQ(QueryDeviceServer(settings.broadcastAddress, std::string(80, 'G'), buffer.data(), buffer.size(),
                              network.Port(), settings),
            -1);
  EXPECT_TRUE(network.Requests(1).empty());
}

// Starts like a refusal but is 600 bytes long. The execution must fail with -1 and not read the
// first two letters as a verdict.
Bytes LongRefusal() {
  Bytes data = Text("NG");
  data.resize(600, 'x');
  return data;
}

struct ExecuteCase {
  const char* what;
  Bytes reply;
  bool closes;
  std::vector<Fault> script;
  // 0 for an OK, 1 for a refusal, -1 when no complete answer was obtained.
  int32_t result;
};

class ExecuteTest : public ::testing::TestWithParam<ExecuteCase> {};

TEST_P(ExecuteTest, AgainstFaultyServer) {
  const ExecuteCase& c = GetParam();
  PeerNetwork network;
  ServerModel model;
  model.replies = {{"EXEC SCANNER CONNECT:", c.reply}};
  model.closesExchange = c.closes;
  model.script.assign(c.script.begin(), c.script.end());
  network.AddServer(2, model);
  network.Start();
  EXPECT_EQ(ExecuteDeviceServerCommand(Loopback(2), kScannerConnectCommand, nullptr, nullptr, 0, TestSettings(network)),
            c.result);
}

// The first two letters decide, in upper or lower case for refusals. An OK does not count until
// the exchange is closed. A chunk at offset 511 with two bytes ends at 513, past the limit of 512,
// and is ignored: once, and the retry gets the NG; four times, and the tries are used up. The last
// row would give 1 if the chunk with an odd more value were believed.
const ExecuteCase kExecuteCases[] = {
    {"OK", Text("OK"), true, {}, 0},
    {"NG", Text("NG"), true, {}, 1},
    {"ng", Text("ng"), true, {}, 1},
    {"ER", Text("ER"), true, {}, 1},
    {"er", Text("er"), true, {}, 1},
    {"Er", Text("Er"), true, {}, 1},
    {"never closed", Text("OK"), false, {}, -1},
    {"one byte", Text("O"), true, {}, -1},
    {"nothing", {}, true, {}, -1},
    {"answer longer than 512 bytes", LongRefusal(), true, {}, -1},
    {"answer lost", Text("NG"), true, {F(Fault::Drop)}, 1},
    {"answers late", Text("NG"), true, {F(Fault::Hold), F(Fault::Hold)}, 1},
    {"answers twice", Text("NG"), true, {F(Fault::Duplicate), F(Fault::Duplicate)}, 1},
    {"cut below the header", Text("NG"), true, {F(Fault::Truncate, 5)}, 1},
    {"cut inside the data", Text("NG"), true, {F(Fault::Truncate, 9)}, 1},
    {"garbled", Text("OK"), true, {F(Fault::Garble), F(Fault::Garble)}, 0},
    {"forged by another host", Text("OK"), true, {F(Fault::Foreign), F(Fault::Foreign)}, 0},
    {"chunk past 512 bytes", Text("NG"), true, {With(Fault::Replace, Chunk(1, 0, 511, Text("NG")))}, 1},
    {"only chunks past 512 bytes",
     Text("NG"),
     true,
     {With(Fault::Replace, Chunk(1, 0, 511, Text("NG"))), With(Fault::Replace, Chunk(1, 0, 511, Text("NG"))),
      With(Fault::Replace, Chunk(1, 0, 511, Text("NG"))), With(Fault::Replace, Chunk(1, 0, 511, Text("NG")))},
     -1},
    {"more of another value", Text("OK"), true, {With(Fault::Replace, Chunk(1, 7, 0, Text("NG")))}, 0},
};

// The index keeps apart cases whose names differ only in case, such as ER, er and Er.
INSTANTIATE_TEST_SUITE_P(Answers, ExecuteTest, ::testing::ValuesIn(kExecuteCases),
                         [](const auto& info) { return TestName(info.param.what) + "_" + std::to_string(info.index); });

TEST(Execute, FirstRequestIsPaddedThenShortRequests) {
  PeerNetwork network;
  ServerModel model;
  model.replies = {{"EXEC SCANNER DISCONNECT:", Text("OK")}};
  network.AddServer(2, model);
  network.Start();
  // Twelve bytes: two single values, six bytes and an IPv4 address. They follow the command's name
  // directly, and the port text comes after them.
  ScannerConnectBlock block{1, 6, {1, 2, 3, 4, 5, 6}, {127, 0, 0, 1}};
  const std::string port = "USB001";
  // The length counts the ending zero, which is sent along and checked as the last byte of the
  // payload.
  ASSERT_EQ(ExecuteDeviceServerCommand(Loopback(2), kScannerDisconnectCommand, &block, port.c_str(),
                                       static_cast<int64_t>(port.size() + 1), TestSettings(network)),
            0);
  const auto requests = network.Requests(2);
  ASSERT_EQ(requests.size(), 2u);
  // The opening request is always padded to 510 bytes here; the close has the 88 bytes of a
  // query's request and gives offset 2, the length of OK.
  EXPECT_EQ(requests[0].bytes.size(), 510u);
  EXPECT_EQ(requests[1].bytes.size(), 88u);
  EXPECT_EQ(requests[1].Op(), 3);
  EXPECT_EQ(requests[1].Offset(), 2);
  const std::string name = "EXEC SCANNER DISCONNECT:";
  const Bytes& first = requests[0].bytes;
  EXPECT_EQ(std::string(first.begin() + 4, first.begin() + 4 + name.size()), name);
  const Bytes payload(first.begin() + 4 + name.size(), first.begin() + 4 + name.size() + 12 + port.size() + 1);
  EXPECT_EQ(payload, (Bytes{1, 6, 1, 2, 3, 4, 5, 6, 127, 0, 0, 1, 'U', 'S', 'B', '0', '0', '1', 0}));
}

TEST(Execute, AnswerInChunks) {
  PeerNetwork network;
  ServerModel model;
  model.replies = {{"EXEC SCANNER CONNECT:", Text("nG, busy")}};
  model.chunkSize = 3;
  network.AddServer(2, model);
  network.Start();
  ASSERT_EQ(ExecuteDeviceServerCommand(Loopback(2), kScannerConnectCommand, nullptr, nullptr, 0, TestSettings(network)),
            1);
  // Eight bytes in chunks of 3 are asked for at 0, 3 and 6 and closed at 8. The answer's nG also
  // shows that mixed case is a refusal and that the text after it does not matter.
  ExpectOpsAndOffsets(network.Requests(2), {1, 2, 2, 3}, {0, 3, 6, 8});
}

TEST(Execute, NeverClosedTriesFourTimes) {
  PeerNetwork network;
  ServerModel model;
  model.replies = {{"EXEC SCANNER CONNECT:", Text("OK")}};
  model.closesExchange = false;
  network.AddServer(2, model);
  network.Start();
  ASSERT_EQ(ExecuteDeviceServerCommand(Loopback(2), kScannerConnectCommand, nullptr, nullptr, 0, TestSettings(network)),
            -1);
  size_t ends = 0;
  // Adds 1 for each closing request. The answer itself arrives, so the four tries are spent on the
  // close.
  for (const auto& request : network.Requests(2)) ends += request.Op() == 3;
  EXPECT_EQ(ends, 4u);
}

TEST(Execute, BadIndexAndOversizedPayload) {
  PeerNetwork network;
  network.Start();
  const NetSettings settings = TestSettings(network);
  // A command index that does not exist and, below, 600 bytes of payload, more than the 510-byte
  // opening request holds, both fail before a datagram leaves.
  EXPECT_EQ(ExecuteDeviceServerCommand(Loopback(2), 50, nullptr, nullptr, 0, settings), -1);
  const std::string huge(600, 'x');
  EXPECT_EQ(ExecuteDeviceServerCommand(Loopback(2), 16, nullptr, huge.c_str(), 600, settings), -1);
  EXPECT_TRUE(network.Requests().empty());
}

// The text in `output` after `key`, up to one of `stops`; empty when the key is missing.
std::string FieldAfter(const std::string& output, const std::string& key, const char* stops) {
  const size_t at = output.find(key);
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size();
  // When no stop character follows, the length becomes huge and substr cuts it at the end of the
  // text.
  return output.substr(begin, output.find_first_of(stops, begin) - begin);
}

// What an `ip -4` command prints; its arguments are fixed texts and formatted addresses only.
std::string IpOutput(const std::string& arguments) {
  // Error output is dropped, so a missing ip command gives an empty text, which the test takes as
  // its reason to skip.
  FILE* pipe = popen(("ip -4 " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string output;
  char chunk[512];
  while (fgets(chunk, sizeof chunk, pipe)) output += chunk;
  pclose(pipe);
  return output;
}

// The source address that `ip -4 route get` gives for a destination; empty when ip is missing.
std::string RouteSource(const std::string& destination) {
  return FieldAfter(IpOutput("route get " + destination), " src ", " \n");
}

// The machine's first global IPv4 address, if it has one.
std::string OwnAddress() { return FieldAfter(IpOutput("-o addr show scope global"), " inet ", "/"); }

TEST(LocalAddress, MatchesTheSystemRoute) {
  if (RouteSource("127.0.0.1").empty()) GTEST_SKIP() << "ip (iproute2) is not installed";
  std::vector<std::string> destinations = {"127.0.0.1", "127.0.0.2"};
  if (const std::string own = OwnAddress(); !own.empty()) destinations.push_back(own);
  const NetSettings settings;
  for (const std::string& destination : destinations) {
    const auto address = plat::ParseIPv4(destination);
    ASSERT_TRUE(address) << destination;
    EXPECT_EQ(plat::FormatIPv4(GetLocalAddressToward(*address, settings)), RouteSource(destination)) << destination;
  }
}


// A hostile peer on 127.0.0.1: it answers every request at once with what `answer` makes of it
// (op and offset of the request, how many it has answered), and each answer moves the test clock
// on by kStepMs, so that the client's deadline comes however fast the peer is. A request the
// client sent just before it gave up may still move the clock once after it returned.
class HostilePeer {
 public:
  static constexpr uint64_t kStepMs = 7;
  using Answer = std::function<Bytes(uint16_t op, uint16_t offset, int count)>;

  HostilePeer(plat::ManualClock& clock, Answer answer) : clock_(clock), answer_(std::move(answer)) {
    // Port 0 lets the system choose a free port, which is read back for the client's settings. The
    // thread starts last, since Run uses the socket and the answer function.
    EXPECT_TRUE(socket_.Open() && socket_.Bind({Loopback(1), 0}));
    port_ = socket_.LocalEndpoint().value_or(plat::Endpoint{}).port;
    thread_ = std::thread([this] { Run(); });
  }
  ~HostilePeer() {
    // Run looks at the flag at least every 5 ms of waiting, so the join ends soon. Destroying a
    // thread that was not joined would end the program.
    stop_ = true;
    thread_.join();
  }
  uint16_t Port() const { return port_; }
  int Answered() const { return count_; }

 private:
  void Run() {
    std::vector<uint8_t> request(1536);
    while (!stop_) {
      const auto got = socket_.ReceiveFrom(request, 5);
      // Shorter datagrams are skipped because the offset is read from bytes 84 and 85.
      if (got.status != plat::UdpSocket::Wait::Datagram || got.size < 88) continue;
      const auto op = static_cast<uint16_t>(request[0] << 8 | request[1]);
      const auto offset = static_cast<uint16_t>(request[84] << 8 | request[85]);
      // Moves the clock before answering, so the client already sees the later time when the
      // answer arrives.
      clock_.Advance(kStepMs);
      // The answer function gets the count from before this answer, starting at 0.
      socket_.SendTo(got.from, answer_(op, offset, count_++));
    }
  }

  plat::ManualClock& clock_;
  Answer answer_;
  plat::UdpSocket socket_;
  uint16_t port_ = 0;
  // Written by the peer's thread and read by the test's, hence atomic, like the stop flag.
  std::atomic<int> count_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct HostileCase {
  const char* what;
  HostilePeer::Answer answer;
};

// Every answer says that more follows, so no exchange can finish. The variants send nothing,
// restart at offset 0 with 2 and 1 bytes in turn, creep on by one byte, or step back on every
// second answer. A client that waits anew after each answer would go on far too long.
const HostileCase kHostileCases[] = {
    {"more with empty chunks", [](uint16_t op, uint16_t offset, int) { return Chunk(op, 1, offset, {}); }},
    {"totals back and forth",
     [](uint16_t op, uint16_t, int count) { return Chunk(op, 1, 0, Bytes(count % 2 ? 1 : 2, 'x')); }},
    {"one byte at a time", [](uint16_t op, uint16_t offset, int) { return Chunk(op, 1, offset, Bytes(1, 'x')); }},
    {"a byte back and forth",
     [](uint16_t op, uint16_t offset, int count) { return Chunk(op, 1, count % 2 ? offset - 1 : offset, Bytes(1, 'x')); }},
};

class HostilePeerTest : public ::testing::TestWithParam<HostileCase> {};

// Every exchange ends with its failure within its tries' worth of waiting on the test clock,
// however its peer answers.
TEST_P(HostilePeerTest, EachExchangeEndsWithinItsDeadline) {
  // Declared before the peer and so destroyed after it: the peer's thread, which moves this clock,
  // is joined first.
  plat::ManualClock clock;
  plat::ScopedClock useClock(clock);
  HostilePeer peer(clock, GetParam().answer);
  NetSettings settings;
  settings.port = peer.Port();
  settings.broadcastAddress = Loopback(255);
  // Sets the wait for one try, from which both limits below are worked out.
  settings.answerWaitMs = kTestWaitMs;

  // The clock moves by whole steps, so the deadline is seen up to a step after it passed, and
  // requests the client sent again while the peer's thread was slow to answer (a loaded machine)
  // move it on too. An exchange without its deadline would run for thousands of steps.
  constexpr uint64_t kSlack = 10 * HostilePeer::kStepMs;
  Bytes buffer(4096);
  uint64_t start = clock.TickMs();
  EXPECT_EQ(QueryDeviceServer(Loopback(1), kQuery, buffer.data(), buffer.size(), peer.Port(), settings), -1);
  // Five tries for a query, each worth one wait, plus ten steps of 7 ms as slack.
  EXPECT_LE(clock.TickMs() - start, 5 * kTestWaitMs + kSlack);

  // Read again, because the query has already moved the shared clock.
  start = clock.TickMs();
  EXPECT_EQ(ExecuteDeviceServerCommand(Loopback(1), kScannerConnectCommand, nullptr, nullptr, 0, settings), -1);
  // An execution has four tries, so its limit is one wait shorter.
  EXPECT_LE(clock.TickMs() - start, 4 * kTestWaitMs + kSlack);
}

INSTANTIATE_TEST_SUITE_P(Peers, HostilePeerTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return TestName(info.param.what); });

}  // namespace
