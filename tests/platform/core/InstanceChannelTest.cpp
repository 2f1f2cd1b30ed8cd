#include "platform/core/InstanceChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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
