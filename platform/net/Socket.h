#pragma once
// IPv4 UDP sockets: what the device-server client needs of the system's sockets. Addresses are
// 32-bit values in network order (first octet in the lowest-addressed byte), ports host numbers.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// The Windows Sockets start-up and clean-up of the programs: POSIX sockets need neither.
bool SocketsStartup();
void SocketsCleanup();

struct Endpoint {
  uint32_t address = 0;  // network order
  uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The network-order value of four octets a.b.c.d.
constexpr uint32_t IPv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  if constexpr (std::endian::native == std::endian::little) {
    return uint32_t{a} | uint32_t{b} << 8 | uint32_t{c} << 16 | uint32_t{d} << 24;
  } else {
    return uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | uint32_t{d};
  }
}
inline constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFFu;

// Dotted-quad text to a network-order address; nothing for anything else.
std::optional<uint32_t> ParseIPv4(std::string_view text);
std::string FormatIPv4(uint32_t address);

class UdpSocket {
 public:
  enum class Wait { Datagram, TimedOut, Failed };
  struct Received {
    Wait status = Wait::Failed;
    size_t size = 0;  // bytes placed in the buffer (a longer datagram is cut to the buffer)
    Endpoint from;
  };

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  bool Open();
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // Address 0 and port 0: any local address, a port the system picks.
  bool Bind(const Endpoint& local = {});
  bool SetBroadcast(bool permitted);
  // True when the whole datagram went out.
  bool SendTo(const Endpoint& to, std::span<const uint8_t> data);
  // Waits at most timeoutMs for one datagram.
  Received ReceiveFrom(std::span<uint8_t> buffer, uint64_t timeoutMs);
  // Fixes the peer; for UDP nothing is sent, but the system picks the route and local address.
  bool Connect(const Endpoint& to);
  std::optional<Endpoint> LocalEndpoint() const;

 private:
  int fd_ = -1;
};

}  // namespace plat
