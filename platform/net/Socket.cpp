/*
 * Carries IPv4 datagrams over one POSIX socket descriptor that its object alone owns. Addresses
 * pass through in network order and only ports are swapped, on the way into and out of the
 * system's address structure. A socket has to be opened first: until then, and after closing, the
 * calls that use the descriptor fail without reaching the system. Errors come back as false, an
 * empty optional or the Failed status.
 */
#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace plat {

namespace {

// Only the port is converted: on a little-endian machine port 80 (0x0050) is stored as 0x5000.
sockaddr_in ToSockaddr(const Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = endpoint.address;
  address.sin_port = htons(endpoint.port);
  return address;
}

Endpoint FromSockaddr(const sockaddr_in& address) { return Endpoint{address.sin_addr.s_addr, ntohs(address.sin_port)}; }

}  // namespace

bool SocketsStartup() { return true; }
void SocketsCleanup() {}

std::optional<uint32_t> ParseIPv4(std::string_view text) {
  // inet_pton wants a terminated string and takes exactly the dotted quad.
  if (text.empty() || text.size() > 15) return std::nullopt;
  const std::string copy(text);
  in_addr address{};
  if (inet_pton(AF_INET, copy.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

std::string FormatIPv4(uint32_t address) {
  in_addr value{};
  value.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

UdpSocket::~UdpSocket() { Close(); }

// The source is left at -1, so its destructor does not close the descriptor that moved.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool UdpSocket::Open() {
  // Opening again drops the earlier socket along with its binding and options.
  Close();
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  return fd_ >= 0;
}

void UdpSocket::Close() {
  if (fd_ >= 0) close(fd_);
  // The reset makes a second Close do nothing, rather than close a number the system may have
  // reused.
  fd_ = -1;
}

bool UdpSocket::Bind(const Endpoint& local) {
  if (fd_ < 0) return false;
  const sockaddr_in address = ToSockaddr(local);
  return bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool UdpSocket::SetBroadcast(bool permitted) {
  if (fd_ < 0) return false;
  const int value = permitted ? 1 : 0;
  return setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

bool UdpSocket::SendTo(const Endpoint& to, std::span<const uint8_t> data) {
  if (fd_ < 0) return false;
  const sockaddr_in address = ToSockaddr(to);
  ssize_t sent;
  do {
    sent = sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                  sizeof address);
  } while (sent < 0 && errno == EINTR);
  // An empty datagram counts as sent, since 0 equals its size.
  return sent >= 0 && static_cast<size_t>(sent) == data.size();
}

// The status starts as Failed, so the bare early returns report failure.
UdpSocket::Received UdpSocket::ReceiveFrom(std::span<uint8_t> buffer, uint64_t timeoutMs) {
  Received result;
  if (fd_ < 0) return result;
  // poll counts real time, so the wait is measured on the steady clock that poll itself uses.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remaining time is recomputed each round, so interruptions don't extend the wait; the cap
    // keeps it within poll's int.
    const int waitMs = left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
    pollfd entry{fd_, POLLIN, 0};
    const int ready = poll(&entry, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return result;
    if (ready == 0) {
      result.status = Wait::TimedOut;
      return result;
    }
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t got =
        recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
    // A datagram can vanish between poll and the read, so the read never blocks and the loop waits
    // again for what is left.
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) return result;
    // Zero bytes here is a real, empty datagram, not an end of stream.
    result.status = Wait::Datagram;
    result.size = static_cast<size_t>(got);
    result.from = FromSockaddr(from);
    return result;
  }
}

bool UdpSocket::Connect(const Endpoint& to) {
  if (fd_ < 0) return false;
  const sockaddr_in address = ToSockaddr(to);
  return connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// After a bind to port 0 this tells which port the system picked.
std::optional<Endpoint> UdpSocket::LocalEndpoint() const {
  if (fd_ < 0) return std::nullopt;
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET) {
    return std::nullopt;
  }
  return FromSockaddr(address);
}

}  // namespace plat
