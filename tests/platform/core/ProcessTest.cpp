/*
 * Checks how programs are started through plat::Spawn: the outcome reported, the arguments, the
 * working folder, standard input and signal handling. The children are small commands that leave
 * an exit code or a file as evidence. Spawn waits for the child unless told otherwise, so the
 * tests can read that evidence as soon as it returns; the one that turns waiting off has to poll.
 * A child that never started is told apart by started and error, not by an exit code.
 */
#include "platform/core/Process.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/platform/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, NULs included. A file that cannot be opened gives an
// empty string, just like an empty file.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A child that copies its standard input to the file in $1.
std::vector<std::string> CatInto(const fs::path& file) {
  // The "sh" after the script fills $0, so the file becomes $1. Passing it as an argument spares
  // quoting it inside the script.
  return {"/bin/sh", "-c", "cat > \"$1\"", "sh", file.string()};
}

}  // namespace

TEST(Spawn, ReportsExitCodesAndSignals) {
  // A normal end sets exited and the code with signal 0; a child killed by a signal has exited
  // false, code -1 and the signal's number. The bare "sh" also covers the search through PATH.
  const struct {
    std::vector<std::string> argv;
    bool exited;
    int code;
    int signal;
  } cases[] = {
      {{"/bin/true"}, true, 0, 0},
      {{"/bin/false"}, true, 1, 0},
      {{"sh", "-c", "exit 7"}, true, 7, 0},
      {{"/bin/sh", "-c", "kill -9 $$"}, false, -1, SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    plat::SpawnResult r = plat::Spawn(c.argv);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_GT(r.pid, 0);
    EXPECT_EQ(r.exited, c.exited);
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_EQ(r.signal, c.signal);
  }
}

TEST(Spawn, FailureToStartIsAFailure) {
  TestFolder dir;
  const fs::path plain = dir.path() / "not-executable";
  // ofstream creates files without execute permission, which is what makes the start fail with
  // EACCES.
  std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
  std::ofstream(dir.path() / "file") << "x";
  // A bad working folder fails the start even though /bin/true itself exists, and its errno
  // reaches the caller like that of a failed exec. An empty argument list or program name gives
  // EINVAL.
  const struct {
    std::vector<std::string> argv;
    fs::path workingFolder;
    int error;
  } cases[] = {
      {{"/nonexistent/program"}, {}, ENOENT},
      {{"kelda-no-such-program-anywhere"}, {}, ENOENT},
      {{plain.string()}, {}, EACCES},
      {{"/bin/true"}, dir.path() / "missing", ENOENT},
      {{"/bin/true"}, dir.path() / "file", ENOTDIR},
      {{}, {}, EINVAL},
      {{""}, {}, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv[0] + " in " + c.workingFolder.string());
    plat::SpawnOptions options;
    options.workingFolder = c.workingFolder;
    plat::SpawnResult r = plat::Spawn(c.argv, options);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, c.error);
    EXPECT_FALSE(r.exited);
  }
}

TEST(Spawn, ArgumentsReachTheProgramUninterpreted) {
  TestFolder dir;
  const fs::path out = dir.path() / "out";
  // A shell that evaluated this text would run the touch commands, expand the star and strip the
  // quotes.
  const std::string tricky = "$(touch pwned); `touch pwned2` *; \"quoted\" 'single' \\ 日本語";
  plat::SpawnOptions options;
  // Files made by an unwanted touch would land in this folder, where the checks below look for
  // them.
  options.workingFolder = dir.path();
  plat::SpawnResult r =
      plat::Spawn({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out.string()}, options);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadAll(out), tricky);
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  EXPECT_FALSE(fs::exists(dir.path() / "pwned2"));
}

TEST(Spawn, RunsInTheWorkingFolder) {
  TestFolder dir;
  plat::SpawnOptions options;
  options.workingFolder = dir.path();
  plat::SpawnResult r = plat::Spawn({"/bin/sh", "-c", "pwd -P > here"}, options);
  ASSERT_TRUE(r.started);
  // pwd -P prints the path with links resolved, so the expected path has to be made canonical too.
  EXPECT_EQ(ReadAll(dir.path() / "here"), fs::canonical(dir.path()).string() + "\n");
}

TEST(Spawn, FeedsStandardInput) {
  TestFolder dir;
  // 1 MiB is more than a pipe holds by default on Linux, so writing must go on while the child
  // reads.
  std::string big(1 << 20, '\0');
  // i * 7 alone repeats every 256 bytes; i / 4096 shifts the pattern from block to block. Byte 0
  // is 0 while byte 4096 is 1, so a lost or swapped block shows.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  // The explicit length of 10 keeps the NUL and what follows it; the empty input must give the
  // child an immediate end of file.
  const std::string inputs[] = {std::string("pass\0word\n", 10), "", big};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    const fs::path out = dir.path() / "stdin";
    plat::SpawnOptions options;
    options.input = input;
    plat::SpawnResult r = plat::Spawn(CatInto(out), options);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadAll(out), input);
  }
}

TEST(Spawn, AChildThatIgnoresItsInputCannotKillUs) {
  plat::SpawnOptions options;
  // 4 MiB cannot fit in the pipe, so the writer meets a closed reading end once the child exits.
  // By default the resulting SIGPIPE would end the test process.
  options.input = std::string(4 << 20, 'x');
  plat::SpawnResult r = plat::Spawn({"/bin/true"}, options);
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0);
  // A SIGPIPE that was merely blocked during the write would still be pending here and strike once
  // unblocked.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(Spawn, WithoutWaitingTheChildIsFedAndReaped) {
  TestFolder dir;
  const fs::path done = dir.path() / "done";
  plat::SpawnOptions options;
  options.wait = false;
  options.input = std::string(256 * 1024, 's');
  // The child writes to a .part file and renames it, so the final name appears only when all input
  // has been copied.
  plat::SpawnResult r =
      plat::Spawn({"/bin/sh", "-c", "cat > \"$1.part\" && mv \"$1.part\" \"$1\"", "sh", done.string()}, options);
  ASSERT_TRUE(r.started);
  // Without waiting, false means that no end has been recorded, not that the child failed.
  EXPECT_FALSE(r.exited);
  // The child runs on its own: give it up to ten seconds of real time.
  bool reaped = false;
  for (int i = 0; i < 1000 && !reaped; ++i) {
    // A zombie keeps its /proc entry until its parent reaps it.
    reaped = fs::exists(done) && !fs::exists("/proc/" + std::to_string(r.pid));
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(reaped);
  EXPECT_EQ(ReadAll(done), *options.input);
}

TEST(Spawn, TheChildGetsDefaultSignalHandling) {
  // A shell cannot take back a signal that was ignored when it started; ours must not pass that on.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old), 0);
  // If the ignored SIGPIPE were inherited, the shell would survive its own kill and exit with 3,
  // leaving signal at 0.
  plat::SpawnResult r = plat::Spawn({"/bin/sh", "-c", "kill -PIPE $$; exit 3"});
  // Restored before the assertions, so that a failed one cannot leave SIGPIPE ignored for later
  // tests.
  sigaction(SIGPIPE, &old, nullptr);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.signal, SIGPIPE);
}

TEST(Spawn, NewProcessGroup) {
  // Exits 0 when the shell leads its own process group (field 5 of /proc/<pid>/stat).
  const std::vector<std::string> ownGroup = {"/bin/sh", "-c",
                                             "read -r pid comm state ppid pgrp rest < /proc/$$/stat; "
                                             "[ \"$pgrp\" = \"$$\" ]"};
  plat::SpawnOptions options;
  options.newProcessGroup = true;
  EXPECT_EQ(plat::Spawn(ownGroup, options).exitCode, 0);
  options.newProcessGroup = false;
  // The counterpart shows that the script can tell the difference: without the option the shell
  // stays in its parent's group, and the comparison fails with 1.
  EXPECT_EQ(plat::Spawn(ownGroup, options).exitCode, 1);
}
