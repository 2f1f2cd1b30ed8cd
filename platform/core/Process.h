#pragma once
// Starting outside programs from an argument vector: no shell ever sees the arguments, so nothing
// in them is interpreted. Secrets go to the program's standard input, never on its command line.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct SpawnOptions {
  // Empty: the program's current folder.
  std::filesystem::path workingFolder;
  // Written to the child's standard input, which is then closed. Without it the child shares ours.
  std::optional<std::string> input;
  // Wait for the child's end and report its exit code. A child not waited for is reaped in the
  // background, so it leaves no zombie.
  bool wait = true;
  // The child leads a process group of its own.
  bool newProcessGroup = false;
  // With wait: asked between short polls of the child while it runs; false ends the wait, and
  // the child (with its process group when it leads one) is killed and reaped (timedOut).
  std::function<bool()> keepWaiting;
};

struct SpawnResult {
  bool started = false;
  int error = 0;    // errno when the program could not be started
  pid_t pid = -1;
  bool exited = false;  // waited for and ended normally: exitCode holds its status
  int exitCode = -1;
  int signal = 0;   // waited for and ended by this signal
  bool timedOut = false;  // keepWaiting ended the wait
};

// argv[0] is the program: a path, or a name searched for in $PATH when it holds no '/'.
// A program that cannot be started (missing, not executable, bad working folder) gives
// started == false with its errno; it never shows up as a child that exits with 127.
SpawnResult Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

}  // namespace plat
