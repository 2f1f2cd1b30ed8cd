/*
 * Checks that a named lock keeps out other processes as well as other objects in the same process,
 * and that it ends with Release, destruction or the end of the holding process. Conflicts between
 * processes are made with fork, and the child answers through its exit code or a pipe while the
 * parent does the asserting. Contention is kept apart from failure: a lock held elsewhere leaves
 * Error() at 0, while a bad name or unusable path gives an errno value.
 */
#include "platform/core/InstanceLock.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/platform/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs the check in a child process and returns its exit code (0 when the check held).
int InChild(const std::function<bool()>& check) {
  pid_t pid = ::fork();
  // _exit skips static destructors and the flushing of stdio buffers copied from the parent. A
  // gtest failure recorded in the child would be lost with it, so the check returns a bool.
  if (pid == 0) _exit(check() ? 0 : 1);
  int status = 0;
  // -1 differs from both answers of the child, so a failed fork or a child killed by a signal
  // cannot pass for a result.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(InstanceLock, AnotherProcessSeesItHeldThenFree) {
  TestFolder dir;
  plat::InstanceLock lock("kelda", dir.path());
  ASSERT_TRUE(lock.TryAcquire());
  EXPECT_TRUE(lock.IsHeld());
  EXPECT_TRUE(lock.TryAcquire()) << "taking it again in the same object";
  EXPECT_FALSE(lock.HeldByOther());

  // The child makes its own object, because the copy inherited through fork still carries the
  // parent's held state.
  EXPECT_EQ(InChild([&] {
              plat::InstanceLock other("kelda", dir.path());
              // Error() == 0 shows that TryAcquire failed through contention and not through a
              // system error.
              return other.HeldByOther() && !other.TryAcquire() && other.Error() == 0 && !other.IsHeld();
            }),
            0);
  lock.Release();
  EXPECT_EQ(InChild([&] {
              plat::InstanceLock other("kelda", dir.path());
              return !other.HeldByOther() && other.TryAcquire();
            }),
            0);
  // Releasing leaves the file in place, so the file's existence says nothing about whether the
  // lock is held.
  EXPECT_TRUE(fs::exists(dir.path() / "kelda.lock"));
}

TEST(InstanceLock, HeldByAnotherProcessUntilItEnds) {
  TestFolder dir;
  // ready carries the child's answer to the parent; quit tells the child when to end.
  int ready[2], quit[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(quit), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    plat::InstanceLock lock("adjust", dir.path());
    char c = lock.TryAcquire() ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) _exit(2);
    // Blocks so that the lock stays held while the parent probes it. The _exit below runs no
    // destructor, so the end of the process itself has to free the lock.
    ssize_t got = ::read(quit[0], &c, 1);
    _exit(got == 1 ? 0 : 3);
  }
  ASSERT_GT(pid, 0);
  char c = 0;
  // Waits until the child has tried the lock; probing earlier would race with it.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');

  plat::InstanceLock mine("adjust", dir.path());
  EXPECT_TRUE(mine.HeldByOther());
  EXPECT_FALSE(mine.TryAcquire());
  EXPECT_EQ(mine.Error(), 0);

  ASSERT_EQ(::write(quit[1], "q", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(mine.HeldByOther());
  EXPECT_TRUE(mine.TryAcquire());
  for (int fd : {ready[0], ready[1], quit[0], quit[1]}) ::close(fd);
}

TEST(InstanceLock, TwoObjectsInOneProcessConflict) {
  TestFolder dir;
  plat::InstanceLock other("scanner in use", dir.path());
  {
    plat::InstanceLock first("scanner in use", dir.path());
    ASSERT_TRUE(first.TryAcquire());
    // A classic fcntl record lock belongs to the whole process and would show no conflict here.
    EXPECT_TRUE(other.HeldByOther());
    EXPECT_FALSE(other.TryAcquire());
  }
  EXPECT_FALSE(other.HeldByOther()) << "destruction releases";
  EXPECT_TRUE(other.TryAcquire());
  plat::InstanceLock differentName("kelda", dir.path());
  EXPECT_TRUE(differentName.TryAcquire());
}

TEST(InstanceLock, RefusesNamesThatLeaveTheFolder) {
  TestFolder dir;
  // "a..b" is refused as well, although it is a single path component.
  for (const char* name : {"", ".", "..", "a/b", "/abs", "a..b", "../kelda"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(plat::InstanceLock::IsValidName(name));
    plat::InstanceLock lock(name, dir.path());
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_EQ(lock.Error(), EINVAL);
    EXPECT_FALSE(lock.HeldByOther());
  }
  // The explicit length keeps the NUL inside the view; without it the name tested would be just
  // "a".
  EXPECT_FALSE(plat::InstanceLock::IsValidName(std::string_view("a\0b", 3)));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(plat::InstanceLock::IsValidName("NORVIK32 使用中"));
}

TEST(InstanceLock, FailsClearlyWhereNoLockFileCanBe) {
  TestFolder dir;
  {
    plat::InstanceLock lock("kelda", dir.path() / "missing");
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_EQ(lock.Error(), ENOENT);
    EXPECT_FALSE(lock.HeldByOther());
  }
  std::ofstream(dir.path() / "file") << "x";
  {
    plat::InstanceLock lock("kelda", dir.path() / "file");
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_EQ(lock.Error(), ENOTDIR);
  }
  // A link planted under the lock's name is not followed.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "planted.lock");
  plat::InstanceLock planted("planted", dir.path());
  EXPECT_FALSE(planted.TryAcquire());
  // ELOOP is what open reports for a link when told not to follow it. Following this dangling link
  // while creating would have made "elsewhere".
  EXPECT_EQ(planted.Error(), ELOOP);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

TEST(InstanceLock, TestingLeavesNoTrace) {
  TestFolder dir;
  plat::InstanceLock probe("kelda", dir.path());
  EXPECT_FALSE(probe.HeldByOther());
  EXPECT_EQ(probe.Error(), 0);
  EXPECT_FALSE(fs::exists(probe.Path())) << "a test makes no lock file";
  plat::InstanceLock holder("kelda", dir.path());
  ASSERT_TRUE(holder.TryAcquire());
  EXPECT_TRUE(probe.HeldByOther());
  // Asked twice to show that a probe does not disturb the holder's lock.
  EXPECT_TRUE(probe.HeldByOther());
  EXPECT_FALSE(probe.IsHeld());
  holder.Release();
  // The lock file exists by now but is unlocked, a different free state from the missing file at
  // the start.
  EXPECT_FALSE(probe.HeldByOther());
}

TEST(InstanceLock, DefaultsToTheRuntimeFolder) {
  TestFolder runtime;
  ScopedEnv r("XDG_RUNTIME_DIR", runtime.path().c_str());
  plat::InstanceLock lock("kelda");
  EXPECT_EQ(lock.Path(), runtime.path() / "kelda.lock");
  EXPECT_TRUE(lock.TryAcquire());
}
