#pragma once
// Finding device servers: the discovery datagrams, the list that keeps each server once, and the
// passes that ask the network.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "netclient/NetSettings.h"
#include "netclient/include/movnet.h"

namespace movnet {

inline constexpr size_t kDiscoveryRequestSize = 88;
// Bytes 4 to 69 of an answer are the server's identity; an answer must hold them all.
inline constexpr size_t kDiscoveryIdentityAt = 4;
inline constexpr size_t kDiscoveryAnswerMinimum = 70;
inline constexpr size_t kDiscoveryAnswerRead = 512;

std::array<uint8_t, kDiscoveryRequestSize> DiscoveryRequest();

struct DiscoveryReply {
  std::array<uint8_t, kDiscoveryAnswerMinimum - kDiscoveryIdentityAt> identity{};
  const uint8_t* Name() const { return identity.data() + 36 - kDiscoveryIdentityAt; }     // 16 bytes
  const uint8_t* Mac() const { return identity.data() + 56 - kDiscoveryIdentityAt; }      // 6 bytes
  const uint8_t* Address() const { return identity.data() + 66 - kDiscoveryIdentityAt; }  // 4 bytes
};
// Nothing unless the datagram is a whole answer (marker 2, 0x9506 and all identity bytes).
std::optional<DiscoveryReply> ParseDiscoveryReply(std::span<const uint8_t> datagram);

// The name bytes as signed values plus the hardware address bytes, modulo 65536.
uint16_t ServerKey(const DiscoveryReply& reply);

// The servers found, in the order they first answered, at most `capacity` of them.
class ServerList {
 public:
  explicit ServerList(size_t capacity) : capacity_(capacity) {}
  // True when the answer added a server; an answer already listed, or one that finds the list
  // full, is dropped.
  bool AddUniqueServer(const DiscoveryReply& reply);
  size_t size() const { return entries_.size(); }
  const DiscoveryReply& operator[](size_t i) const { return entries_[i].reply; }

 private:
  struct Entry {
    uint16_t key;
    DiscoveryReply reply;
  };
  size_t capacity_;
  std::vector<Entry> entries_;
};

// The record of one server; the name ends at its first zero byte, at most 16 characters.
TovnetServerInfo ServerRecord(const DiscoveryReply& reply);

// Asks each address of `addresses` (or, without a list, the broadcast address) in passes until a
// pass finds a server or two passes have run.
ServerList DiscoverServers(const uint32_t* addresses, size_t count, size_t capacity, const NetSettings& settings);

}  // namespace movnet
