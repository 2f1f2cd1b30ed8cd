/*
 * Starts a child with posix_spawn, feeds its standard input through a pipe when asked, and reports
 * how it ended. Everything the child needs is prepared beforehand as file actions and attributes.
 * After the start, Spawn either feeds and waits itself or hands both jobs to a detached thread.
 * The pipe's write end must be closed before waiting, or a child that reads to the end of its
 * input would never finish. Fd and SpawnObject release what they hold on each early return.
 */
#include "platform/core/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace plat {
namespace {

// Owns one descriptor, with -1 for none. Ownership moves by construction only and leaves the
// source at -1, so a descriptor is closed once.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A posix_spawn attribute object, initialised and destroyed with its owner.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)>
class SpawnObject {
 public:
  SpawnObject() { ok_ = Init(&object_) == 0; }
  ~SpawnObject() {
    if (ok_) Destroy(&object_);
  }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
  bool ok() const { return ok_; }
  T* get() { return &object_; }

 private:
  T object_;
  bool ok_ = false;
};

using SpawnActions =
    SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// Writes everything to a child that may close its end early. SIGPIPE is held back meanwhile and a
// SIGPIPE this write raised is taken away again, so a reader that quits cannot kill the program.
void FeedInput(int fd, std::string_view data) {
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  // Pending SIGPIPEs do not queue: one that was there before merges with ours, and taking it away
  // would lose the caller's signal.
  bool wasPending = sigismember(&pendingBefore, SIGPIPE);

  bool brokenPipe = false;
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      brokenPipe = (errno == EPIPE);
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  if (brokenPipe && !wasPending) {
    const struct timespec zero = {0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void WaitForChild(pid_t pid, SpawnResult& result) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // With no status to be had, such as ECHILD, exited stays false and signal stays 0.
  if (r != pid) return;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// Feeds and reaps a child that nobody waits for.
void FinishInBackground(pid_t pid, Fd input, const std::optional<std::string>& data) {
  struct Pending {
    pid_t pid;
    Fd input;
    std::optional<std::string> data;
    void Feed() {
      if (input.Get() >= 0 && data) FeedInput(input.Get(), *data);
      input.Reset();
    }
  };
  // Shared by the thread and the catch block: when the thread cannot start, its lambda is
  // destroyed, but the pipe and data live on here for the fallback.
  auto pending = std::make_shared<Pending>(Pending{pid, std::move(input), data});
  try {
    std::thread([pending] {
      pending->Feed();
      SpawnResult ignored;
      WaitForChild(pending->pid, ignored);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the input still goes out; the child is left for the system to reap.
    pending->Feed();
  }
}

// A descriptor at 0..2 would collide with the child's own standard streams in the dup2 below.
bool MakePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  // O_CLOEXEC keeps the write end out of the started program. A child holding its own copy would
  // never see the end of its input.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  if (readEnd.Get() <= 2) {
    // If our standard input is closed, the read end may come out as 0; the copy gets a number from
    // 3 up, and Reset then closes the low one.
    int moved = ::fcntl(readEnd.Get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    readEnd.Reset(moved);
  }
  return true;
}

}  // namespace

SpawnResult Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  SpawnResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = EINVAL;
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) {
    result.error = ENOMEM;
    return result;
  }
  Fd inRead, inWrite;
  if (options.input) {
    if (!MakePipe(inRead, inWrite)) {
      result.error = errno;
      return result;
    }
    if (int rc = posix_spawn_file_actions_adddup2(actions.get(), inRead.Get(), 0); rc != 0) {
      result.error = rc;
      return result;
    }
  }
  if (!options.workingFolder.empty()) {
    // The change of folder happens before the program is executed, so a relative argv[0] such as
    // ./tool is looked up in workingFolder.
    if (int rc = posix_spawn_file_actions_addchdir_np(actions.get(), options.workingFolder.c_str()); rc != 0) {
      result.error = rc;
      return result;
    }
  }
  // The child starts with no blocked signals and SIGPIPE at its default, whatever we run with.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, pipeOnly;
  sigemptyset(&none);
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  posix_spawnattr_setsigmask(attributes.get(), &none);
  posix_spawnattr_setsigdefault(attributes.get(), &pipeOnly);
  if (options.newProcessGroup) {
    // Group 0 means a new group numbered like the child's pid, which is what lets the kill below
    // address it as -pid.
    posix_spawnattr_setpgroup(attributes.get(), 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(attributes.get(), flags);

  bool searchPath = argv[0].find('/') == std::string::npos;
  pid_t pid = -1;
  // Both calls return the error number and do not report through errno.
  int rc = searchPath ? posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ)
                      : posix_spawn(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.started = true;
  result.pid = pid;
  // With our copy of the read end closed, writing to a child that has quit fails with EPIPE;
  // otherwise the write could block on a full pipe for ever.
  inRead.Reset();

  if (!options.wait) {
    FinishInBackground(pid, std::move(inWrite), options.input);
    return result;
  }
  if (options.input) FeedInput(inWrite.Get(), *options.input);
  inWrite.Reset();
  if (options.keepWaiting) {
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        if (WIFEXITED(status)) {
          result.exited = true;
          result.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
          result.signal = WTERMSIG(status);
        }
        return result;
      }
      if (r < 0 && errno != EINTR) return result;
      // Asked only after a poll found no ended child, so a child that has already finished is
      // reported as such whatever the callback would say.
      if (!options.keepWaiting()) break;
    }
    ::kill(options.newProcessGroup ? -pid : pid, SIGKILL);
    // Until this reaps the child its pid cannot be reused, so the kill hit the right process. A
    // child that ended just before the kill can show exited together with timedOut.
    WaitForChild(pid, result);
    result.timedOut = true;
    return result;
  }
  WaitForChild(pid, result);
  return result;
}

}  // namespace plat
