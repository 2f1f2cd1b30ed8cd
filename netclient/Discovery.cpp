/*
 * Finds device servers by sending a small UDP request, to given addresses or as a broadcast, and
 * collecting the answers. DiscoverServers runs up to two passes into one ServerList; each pass
 * uses its own socket, filters datagrams through ParseDiscoveryReply and lets the list drop
 * duplicates. ServerRecord separately turns a reply into the plain record form.
 */
#include "netclient/Discovery.h"

#include <cstring>

#include "platform/core/ByteOrder.h"
#include "platform/net/Socket.h"

namespace movnet {

namespace {

constexpr uint16_t kDiscoveryMarker = 0x9506;
constexpr uint16_t kDiscoveryAsk = 4;
constexpr uint16_t kDiscoveryAnswer = 2;
constexpr int kPasses = 2;

// One pass: sends the request, then takes answers until none comes within the wait, which starts
// again after every datagram. Returns the number of servers added.
size_t RunPass(const uint32_t* addresses, size_t count, uint32_t waitMs, const NetSettings& settings,
               ServerList& list) {
  plat::UdpSocket socket;
  // A socket failure looks like a pass without answers, so DiscoverServers still goes on to its
  // next pass.
  if (!socket.Open() || !socket.Bind() || !socket.SetBroadcast(true)) return 0;
  const auto request = DiscoveryRequest();
  // Null addresses select the broadcast. A given array with count 0 sends nothing, yet the pass
  // still waits.
  if (addresses) {
    for (size_t i = 0; i < count; ++i) socket.SendTo({addresses[i], settings.port}, request);
  } else {
    socket.SendTo({settings.broadcastAddress, settings.port}, request);
  }
  size_t added = 0;
  std::array<uint8_t, kDiscoveryAnswerRead> datagram{};
  for (;;) {
    const auto received = socket.ReceiveFrom(datagram, waitMs);
    if (received.status != plat::UdpSocket::Wait::Datagram) break;
    const auto reply = ParseDiscoveryReply(std::span(datagram).first(received.size));
    if (reply && list.AddUniqueServer(*reply)) ++added;
  }
  return added;
}

}  // namespace

std::array<uint8_t, kDiscoveryRequestSize> DiscoveryRequest() {
  std::array<uint8_t, kDiscoveryRequestSize> request{};
  plat::WriteBE16(request.data(), kDiscoveryAsk);
  plat::WriteBE16(request.data() + 2, kDiscoveryMarker);
  return request;
}

std::optional<DiscoveryReply> ParseDiscoveryReply(std::span<const uint8_t> datagram) {
  // The minimum must cover the identity's offset and size, because the copy below makes no check
  // of its own.
  if (datagram.size() < kDiscoveryAnswerMinimum) return std::nullopt;
  if (plat::ReadBE16(datagram.data()) != kDiscoveryAnswer || plat::ReadBE16(datagram.data() + 2) != kDiscoveryMarker) {
    return std::nullopt;
  }
  DiscoveryReply reply;
  std::memcpy(reply.identity.data(), datagram.data() + kDiscoveryIdentityAt, reply.identity.size());
  return reply;
}

uint16_t ServerKey(const DiscoveryReply& reply) {
  uint32_t sum = 0;
  // Name bytes are added as signed values: 0xE9 counts as -23. The unsigned sum wraps, and the key
  // keeps its low 16 bits.
  for (int i = 0; i < 16; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(reply.Name()[i])));
  for (int i = 0; i < 6; ++i) sum += reply.Mac()[i];
  return static_cast<uint16_t>(sum);
}

bool ServerList::AddUniqueServer(const DiscoveryReply& reply) {
  // A full list gives the same false as a duplicate, so RunPass does not count the server as
  // added.
  if (entries_.size() >= capacity_) return false;
  const uint16_t key = ServerKey(reply);
  for (const Entry& entry : entries_) {
    // The key is only a quick filter. Names with the same bytes in another order share a key, so
    // the whole identity decides.
    if (entry.key == key && entry.reply.identity == reply.identity) return false;
  }
  entries_.push_back({key, reply});
  return true;
}

TovnetServerInfo ServerRecord(const DiscoveryReply& reply) {
  TovnetServerInfo record{};
  std::memcpy(record.mac, reply.Mac(), sizeof record.mac);
  std::memcpy(record.ipv4, reply.Address(), sizeof record.ipv4);
  // Copying stops at the first zero or at the field's end; a name that fills the field gets no
  // terminator.
  for (size_t i = 0; i < sizeof record.name && reply.Name()[i] != 0; ++i)
    record.name[i] = static_cast<char>(reply.Name()[i]);
  return record;
}

ServerList DiscoverServers(const uint32_t* addresses, size_t count, size_t capacity, const NetSettings& settings) {
  ServerList list(capacity);
  uint32_t waitMs = settings.discoveryWaitMs;
  for (int pass = 0; pass < kPasses; ++pass) {
    // One new server is enough to skip the second pass, which otherwise repeats the request with a
    // longer wait if the limit allows.
    if (RunPass(addresses, count, waitMs, settings, list) > 0) break;
    if (waitMs < settings.discoveryWaitLimitMs) waitMs += settings.discoveryWaitStepMs;
  }
  return list;
}

}  // namespace movnet
