#include "platform/core/InstanceChannel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/core/InstanceLock.h"
#include "platform/core/KnownFolders.h"

namespace plat {

namespace {

// How long a connected peer may take to deliver its whole message, and how many connections one
// call takes: the reads run on the UI thread, so a slow or flooding sender must not hold it. The
// connections left wait for the next call.
constexpr int kMessageDeadlineMs = 1000;
constexpr int kConnectionsPerCall = InstanceChannel::kConnectionsPerCall;

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, text.c_str(), text.size());
  return true;
}

struct OwnedFd {
  int fd;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

// One message of the peer: up to its end of stream, at most `limit` bytes; false when the peer is
// slow, sends more or the read fails.
bool ReadMessage(int fd, size_t limit, std::string& message) {
  char buffer[InstanceChannel::kMaxMessage + 1];
  size_t got = 0;
  // poll counts real time, so the deadline is kept on the steady clock that poll itself uses.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMessageDeadlineMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += size_t(n);
    if (got > limit) return false;
  }
  message.assign(buffer, got);
  return true;
}

}  // namespace

InstanceChannel::InstanceChannel(std::string_view name, std::filesystem::path folder) {
  path_ = NamedRuntimeFile(name, std::move(folder), ".sock", error_);
}

InstanceChannel::~InstanceChannel() { Close(); }

bool InstanceChannel::Listen() {
  if (fd_ >= 0) return true;
  sockaddr_un addr;
  if (!MakeAddress(path_, addr)) {
    if (error_ == 0) error_ = ENAMETOOLONG;
    return false;
  }
  struct stat st;
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error_ = EEXIST;
      return false;
    }
    ::unlink(path_.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  // The socket file is made with the umask's mode: nobody else may connect even for a moment.
  mode_t old = ::umask(0177);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int bindError = errno;
  ::umask(old);
  if (rc != 0 || ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    error_ = rc != 0 ? bindError : errno;
    ::close(fd);
    return false;
  }
  error_ = 0;
  fd_ = fd;
  return true;
}

std::vector<std::string> InstanceChannel::Receive() {
  std::vector<std::string> messages;
  if (fd_ < 0) return messages;
  for (int taken = 0; taken < kConnectionsPerCall; ++taken) {
    OwnedFd peer{::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)};
    if (peer.fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(peer.fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
        cred.uid != ::geteuid()) {
      continue;
    }
    std::string message;
    if (ReadMessage(peer.fd, kMaxMessage, message)) messages.push_back(std::move(message));
  }
  return messages;
}

void InstanceChannel::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }
}

bool InstanceChannel::Send(std::string_view message) const {
  sockaddr_un addr;
  if (message.size() > kMaxMessage || !MakeAddress(path_, addr)) return false;
  OwnedFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (fd.fd < 0) return false;
  if (::connect(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  size_t sent = 0;
  while (sent < message.size()) {
    ssize_t n = ::send(fd.fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

}  // namespace plat
