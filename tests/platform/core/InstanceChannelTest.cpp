#include "platform/core/InstanceChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <fstream>

#include "tests/platform/TestFolder.h"

namespace {

int SendFromChild(const plat::InstanceChannel& channel, std::string_view message) {
  pid_t pid = ::fork();
  if (pid == 0) _exit(channel.Send(message) ? 0 : 1);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(InstanceChannel, MessagesOfLaterStartsArriveInOrder) {
  TestFolder dir;
  plat::InstanceChannel first("kelda", dir.path());
  plat::InstanceChannel later("kelda", dir.path());
  EXPECT_FALSE(later.Send("raise")) << "nobody listens yet";
  ASSERT_TRUE(first.Listen()) << first.Error();
  struct stat st;
  ASSERT_EQ(::lstat(first.Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_TRUE(first.Receive().empty()) << "nothing waits: no block";
  EXPECT_EQ(SendFromChild(later, "raise"), 0);
  EXPECT_EQ(SendFromChild(later, "scanner button"), 0);
  EXPECT_EQ(first.Receive(), (std::vector<std::string>{"raise", "scanner button"}));
  EXPECT_TRUE(first.Receive().empty());
}

TEST(InstanceChannel, OverlongMessagesAreDropped) {
  TestFolder dir;
  plat::InstanceChannel first("kelda", dir.path());
  ASSERT_TRUE(first.Listen());
  EXPECT_FALSE(first.Send(std::string(plat::InstanceChannel::kMaxMessage + 1, 'x'))) << "refused by the sender";

  // A peer that writes more than a message holds.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, first.Path().c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string big(1000, 'y');
  ASSERT_EQ(::write(fd, big.data(), big.size()), ssize_t(big.size()));
  ::close(fd);
  EXPECT_TRUE(first.Receive().empty());
  // The channel still works afterwards.
  EXPECT_TRUE(first.Send("raise"));
  EXPECT_EQ(first.Receive(), std::vector<std::string>{"raise"});
}

namespace {

int ConnectTo(const plat::InstanceChannel& channel, bool nonBlocking = false) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, channel.Path().c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

// A sender that dribbles its message, or never ends it, holds the instance a second at most; the
// message after it still arrives.
TEST(InstanceChannel, ASlowSenderHoldsTheInstanceASecondAtMost) {
  TestFolder dir;
  plat::InstanceChannel first("kelda", dir.path());
  ASSERT_TRUE(first.Listen());
  const int slow = ConnectTo(first);
  ASSERT_GE(slow, 0);
  std::atomic<bool> stop{false};
  std::thread dribble([&] {
    // One byte in every 100 ms: each read would come in time, the whole message never does.
    for (int i = 0; i < 60 && !stop; ++i) {
      if (::send(slow, "r", 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_EQ(SendFromChild(first, "raise"), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(first.Receive(), std::vector<std::string>{"raise"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(1800));
  stop = true;
  dribble.join();
  ::close(slow);
}

// A flood of connections is taken a few at a time, so that the window's events run between.
TEST(InstanceChannel, EachCallTakesAFewConnections) {
  TestFolder dir;
  plat::InstanceChannel first("kelda", dir.path());
  ASSERT_TRUE(first.Listen());
  std::vector<int> peers;
  for (int i = 0; i < 3 * plat::InstanceChannel::kConnectionsPerCall; ++i) {
    const int fd = ConnectTo(first, true);
    if (fd < 0) break;  // the backlog is full
    EXPECT_EQ(::send(fd, "raise", 5, MSG_NOSIGNAL), 5);
    ::shutdown(fd, SHUT_WR);
    peers.push_back(fd);
  }
  const size_t cap = plat::InstanceChannel::kConnectionsPerCall;
  if (peers.size() <= cap) GTEST_SKIP() << "the backlog took only " << peers.size();
  EXPECT_EQ(first.Receive().size(), cap);
  EXPECT_EQ(first.Receive().size(), std::min(peers.size() - cap, cap));
  for (int fd : peers) ::close(fd);
}

TEST(InstanceChannel, StaleSocketReplacedOtherFilesKept) {
  TestFolder dir;
  {
    plat::InstanceChannel ended("kelda", dir.path());
    ASSERT_TRUE(ended.Listen());
    // A crashed instance leaves its socket: copy the situation by leaving a bound file behind.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (dir.path() / "other.sock").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  plat::InstanceChannel stale("other", dir.path());
  EXPECT_TRUE(stale.Listen()) << "a socket file nobody listens on is replaced";

  std::ofstream(dir.path() / "plain.sock") << "data";
  plat::InstanceChannel plain("plain", dir.path());
  EXPECT_FALSE(plain.Listen());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "plain.sock"));
}

TEST(InstanceChannel, OtherUsersAreNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  TestFolder dir;
  plat::InstanceChannel first("kelda", dir.path());
  ASSERT_TRUE(first.Listen());
  // Let the other user reach the socket so that only the credential check stands in the way.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(first.Path().c_str(), 0666);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setuid(65534) != 0) _exit(2);
    _exit(first.Send("scanner button") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user connected";
  EXPECT_TRUE(first.Receive().empty());
}
