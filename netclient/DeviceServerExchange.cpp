#include "netclient/DeviceServerExchange.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/net/Socket.h"

namespace movnet {

namespace {

// Who may answer: the server asked, or after a broadcast the first server whose answer was
// taken. Requests go to that server.
class ExchangePeer {
 public:
  ExchangePeer(plat::Endpoint server, bool broadcast) : destination_(server), fixed_(!broadcast) {}

  const plat::Endpoint& Destination() const { return destination_; }
  bool MayAnswer(const plat::Endpoint& from) const { return !fixed_ || from == destination_; }
  void Answered(const plat::Endpoint& from) {
    if (fixed_) return;
    destination_ = from;
    fixed_ = true;
  }

 private:
  plat::Endpoint destination_;
  bool fixed_;
};

// The end of a wait that started now, on the system's clock.
class Deadline {
 public:
  explicit Deadline(uint64_t ms) : end_(plat::TickMs() + ms) {}
  uint64_t Left() const {
    const uint64_t now = plat::TickMs();
    return now >= end_ ? 0 : end_ - now;
  }

 private:
  uint64_t end_;
};

// The bounds of one whole exchange, whatever its peer sends: at most its tries' worth of waiting on
// the system's clock, and no more chunks than a reply of its capacity can have (each adds a byte
// at least, and one more ends it).
class ExchangeBound {
 public:
  ExchangeBound(uint32_t waitMs, int tries, size_t capacity)
      : waitMs_(waitMs), overall_(uint64_t{waitMs} * static_cast<uint64_t>(tries)), chunksLeft_(uint64_t{capacity} + 1) {}
  bool Expired() const { return overall_.Left() == 0; }
  // The wait of one try, cut to what is left of the whole.
  uint64_t Wait() const { return std::min<uint64_t>(waitMs_, overall_.Left()); }
  // Counts a chunk taken; false when the reply has had more than it can.
  bool TakeChunk() {
    if (chunksLeft_ == 0) return false;
    --chunksLeft_;
    return true;
  }

 private:
  uint32_t waitMs_;
  Deadline overall_;
  uint64_t chunksLeft_;
};

bool OpenExchangeSocket(plat::UdpSocket& socket, bool broadcast) {
  return socket.Open() && socket.Bind() && (!broadcast || socket.SetBroadcast(true));
}

// One try of the query form: the first datagram of the peer decides it. Datagrams of others are
// no part of the exchange and leave the try running. Nothing when the try ran out.
std::optional<QueryAnswer::Step> AwaitQueryChunk(plat::UdpSocket& socket, ExchangePeer& peer, QueryAnswer& answer,
                                                 uint16_t op, std::span<uint8_t> datagram, uint64_t waitMs) {
  const Deadline deadline(waitMs);
  for (;;) {
    const auto received = socket.ReceiveFrom(datagram, deadline.Left());
    if (received.status != plat::UdpSocket::Wait::Datagram) return std::nullopt;
    if (!peer.MayAnswer(received.from)) continue;
    const auto chunk = ParseReplyChunk(datagram.first(received.size));
    if (!chunk) return QueryAnswer::Step::Rejected;
    const QueryAnswer::Step step = answer.Take(*chunk, op);
    if (step != QueryAnswer::Step::Rejected) peer.Answered(received.from);
    return step;
  }
}

}  // namespace

int32_t QueryDeviceServer(uint32_t address, std::string_view command, uint8_t* buffer, size_t capacity, uint16_t port,
                          const NetSettings& settings) {
  constexpr int kTries = 5;
  if (!buffer && capacity > 0) return -1;
  auto request = MakeQueryRequest(command);
  if (!request) return -1;
  plat::UdpSocket socket;
  if (!OpenExchangeSocket(socket, true)) return -1;
  ExchangePeer peer({address, port}, address == settings.broadcastAddress);
  std::array<uint8_t, 576> datagram{};
  QueryAnswer answer(buffer, capacity);
  ExchangeBound bound(settings.answerWaitMs, kTries, capacity);
  uint16_t op = kOpFirst;
  // Failed tries of the chunk in work. A chunk that announces more but adds no data is one of
  // them, so that a peer answering "more" for ever runs out of tries.
  int tries = 0;
  while (op != kOpEnd) {
    const size_t before = answer.Total();
    std::optional<QueryAnswer::Step> step;
    for (; tries < kTries && (!step || *step == QueryAnswer::Step::Rejected); ++tries) {
      if (bound.Expired()) return -1;
      socket.SendTo(peer.Destination(), RequestBytes(*request));
      step = AwaitQueryChunk(socket, peer, answer, op, datagram, bound.Wait());
    }
    if (!step || *step == QueryAnswer::Step::Rejected || *step == QueryAnswer::Step::Overflow) return -1;
    if (!bound.TakeChunk()) return -1;
    if (*step != QueryAnswer::Step::More || answer.Total() > before) tries = 0;
    op = *step == QueryAnswer::Step::More ? kOpNext : kOpEnd;
    PutRequestOp(RequestBytes(*request), op);
    PutRequestOffset(RequestBytes(*request), answer.WireOffset());
  }
  // The end is announced once; whatever the server makes of it, the data are complete.
  socket.SendTo(peer.Destination(), RequestBytes(*request));
  socket.ReceiveFrom(datagram, bound.Wait());
  return static_cast<int32_t>(answer.Total() % 65536);
}

int32_t ExecuteDeviceServerCommand(uint32_t address, size_t index, const ScannerConnectBlock* block,
                                   const char* payload, int64_t length, const NetSettings& settings) {
  constexpr int kTries = 4;
  if (index >= DeviceServerCommandNames.size()) return -1;
  std::vector<uint8_t> tail;
  if (block) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    tail.assign(bytes, bytes + sizeof *block);
  }
  if (payload && length > 0) {
    if (static_cast<uint64_t>(length) > kFirstExecuteRequestSize) return -1;
    tail.insert(tail.end(), payload, payload + length);
  }
  auto request = MakeExecuteRequest(DeviceServerCommandNames[index], tail);
  if (!request) return -1;
  const bool broadcast = address == settings.broadcastAddress;
  plat::UdpSocket socket;
  if (!OpenExchangeSocket(socket, broadcast)) return -1;
  ExchangePeer peer({address, settings.port}, broadcast);
  ExecuteAnswer answer;
  ExchangeBound bound(settings.answerWaitMs, kTries, ExecuteAnswer::kCapacity);
  std::vector<uint8_t> datagram(1536);
  size_t sendSize = kFirstExecuteRequestSize;
  uint16_t op = kOpFirst;
  // Progress is a total beyond every total before: a peer that moves it back and forth would
  // otherwise renew the tries for ever.
  uint32_t highest = 0;
  for (int tries = 0; tries < kTries; ++tries) {
    if (bound.Expired()) return -1;
    socket.SendTo(peer.Destination(), std::span(request->data(), sendSize));
    Deadline deadline(bound.Wait());
    for (;;) {
      if (bound.Expired()) return -1;
      const auto received = socket.ReceiveFrom(datagram, deadline.Left());
      if (received.status != plat::UdpSocket::Wait::Datagram) break;
      if (!peer.MayAnswer(received.from)) continue;
      const auto chunk = ParseReplyChunk(std::span(datagram).first(received.size));
      if (!chunk) continue;
      sendSize = kRequestSize;
      if (chunk->op != op) continue;
      if (op == kOpEnd) return answer.Verdict();
      if (!chunk->whole || !answer.Place(chunk->offset, chunk->data)) continue;
      peer.Answered(received.from);
      if (!bound.TakeChunk()) return -1;
      if (chunk->more > 1) continue;
      op = chunk->more == 1 ? kOpNext : kOpEnd;
      PutRequestOp(*request, op);
      PutRequestOffset(*request, static_cast<uint16_t>(answer.Total()));
      if (answer.Total() <= highest) {
        // A chunk that adds no data: a repeated one sends nothing, and it uses up a try.
        if (++tries >= kTries) return -1;
        continue;
      }
      // Progress: the next request goes out at once and the tries count afresh.
      socket.SendTo(peer.Destination(), std::span(request->data(), sendSize));
      highest = answer.Total();
      deadline = Deadline(bound.Wait());
      tries = 0;
    }
  }
  return -1;
}

uint32_t GetLocalAddressToward(uint32_t address, const NetSettings& settings) {
  plat::UdpSocket socket;
  if (!socket.Open() || !socket.Connect({address, settings.routeProbePort})) return 0;
  const auto local = socket.LocalEndpoint();
  return local ? local->address : 0;
}

}  // namespace movnet
