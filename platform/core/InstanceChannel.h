#pragma once
// Short messages from a later start of a program to the instance that runs already: a Unix stream
// socket <name>.sock in the runtime folder, made with mode 0600 by the instance that holds the
// program's InstanceLock. Only peers of the same user are heard (their credentials are checked on
// every connection); each connection carries one message of at most kMaxMessage bytes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class InstanceChannel {
 public:
  static constexpr size_t kMaxMessage = 64;

  // An empty folder means RuntimeFolder().
  explicit InstanceChannel(std::string_view name, std::filesystem::path folder = {});
  ~InstanceChannel();
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // Starts listening. Call it only while holding the program's instance lock: a socket left by an
  // instance that ended is replaced (anything else under the name is left alone and fails).
  bool Listen();
  bool IsListening() const { return fd_ >= 0; }
  // The listening socket (for an event loop's read notifier); -1 when not listening.
  int Fd() const { return fd_; }
  // Takes the connections waiting now, without blocking for new ones: the message of each peer of
  // our own user, in order. Messages of other users, and longer ones, are dropped, as is a
  // message not complete within a second. At most kConnectionsPerCall connections are taken; the
  // others wait for the next call (the socket stays readable).
  static constexpr int kConnectionsPerCall = 8;
  std::vector<std::string> Receive();
  void Close();

  // A later start: sends one message to the listening instance. False when none listens.
  bool Send(std::string_view message) const;

  const std::filesystem::path& Path() const { return path_; }
  int Error() const { return error_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace plat
