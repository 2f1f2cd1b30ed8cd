/*
 * Checks that replacing a file either puts the new contents in place as a whole or leaves the old
 * file as it was. The tests work in a scratch folder, read the target back with Slurp and count
 * the folder's entries, since a forgotten temporary file would show up as one entry too many.
 * ReplaceFileContents does the work in one call, while AtomicFile is also driven step by step
 * through Open, Write and then Commit or Abandon. ReadFileContents is checked for telling a
 * missing file from an unreadable one.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/core/AtomicFile.h"
#include "tests/platform/ProfileTestSupport.h"

namespace fs = std::filesystem;

using profiletest::Folder;
using profiletest::Slurp;

TEST(AtomicFile, ReplacesWholeAndKeepsTheOldMode) {
  Folder dir;
  fs::path target = dir / "a.ini";
  ASSERT_TRUE(plat::ReplaceFileContents(target, "first\n"));
  EXPECT_EQ(Slurp(target), "first\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(plat::ReplaceFileContents(target, "second"));
  EXPECT_EQ(Slurp(target), "second");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Entries(), 1u);

  std::string contents;
  EXPECT_EQ(plat::ReadFileContents(target, contents), plat::ReadStatus::kOk);
  EXPECT_EQ(contents, "second");
  EXPECT_EQ(plat::ReadFileContents(dir / "none", contents), plat::ReadStatus::kMissing);
  // The target is a plain file, so nothing can exist below it, and that counts as missing too. The
  // folder in the next check does exist but cannot be read as a file, so it gives kFailed.
  EXPECT_EQ(plat::ReadFileContents(target / "below", contents), plat::ReadStatus::kMissing);
  EXPECT_EQ(plat::ReadFileContents(dir.path(), contents), plat::ReadStatus::kFailed);
}

TEST(AtomicFile, TakesTheLongestNamesAndRefusesAFifo) {
  Folder dir;
  // The character takes 3 bytes in UTF-8, so the loop stops at 82 characters or 246 bytes. Linux
  // file systems commonly allow 255 bytes, which leaves 5 to spare: a temporary name made by
  // adding more than that to the target's name would fail.
  std::string longName;
  while (longName.size() + 3 <= 246) longName += "設";  // 250 bytes with the extension
  longName += ".CFG";
  fs::path target = dir.path() / longName;
  ASSERT_TRUE(plat::ReplaceFileContents(target, "x"));
  EXPECT_EQ(Slurp(target), "x");
  EXPECT_EQ(dir.Entries(), 1u);

  fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string contents;
  // A plain blocking open of a FIFO waits for a writer, and none comes here, so the read has to
  // give up without waiting.
  EXPECT_EQ(plat::ReadFileContents(fifo, contents), plat::ReadStatus::kFailed);
}

TEST(AtomicFile, ReplacesTheFileALinkNames) {
  Folder dir;
  fs::path real = dir / "real.ini";
  fs::path link = dir / "link.ini";
  ASSERT_TRUE(plat::ReplaceFileContents(real, "old"));
  fs::create_symlink(real, link);
  ASSERT_TRUE(plat::ReplaceFileContents(link, "new"));
  // Renaming the temporary file onto the link itself would turn the link into a regular file and
  // leave real.ini with the old text.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(real), "new");
}

TEST(AtomicFile, FailureLeavesTheTargetAndNoTemporaryFile) {
  Folder dir;
  fs::path blocker = dir / "file";
  ASSERT_TRUE(plat::ReplaceFileContents(blocker, "blocker"));
  fs::path folderTarget = dir / "folder";
  fs::create_directory(folderTarget);
  fs::create_directory(folderTarget / "child");

  EXPECT_FALSE(plat::ReplaceFileContents(blocker / "below.ini", "x"));  // ENOTDIR
  EXPECT_FALSE(plat::ReplaceFileContents(dir / "missing" / "a.ini", "x"));
  EXPECT_FALSE(plat::ReplaceFileContents(folderTarget, "x"));  // the rename fails
  EXPECT_EQ(Slurp(blocker), "blocker");
  EXPECT_TRUE(fs::is_directory(folderTarget / "child"));
  EXPECT_EQ(dir.Entries(), 2u);
}

TEST(AtomicFile, WriteErrorKeepsTheOldContents) {
  Folder dir;
  fs::path target = dir / "a.ini";
  ASSERT_TRUE(plat::ReplaceFileContents(target, "old contents"));
  // A file size limit makes the write itself fail, which even root cannot get around.
  signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ would end the process by default. With the signal ignored, a write past the limit
  // returns an error that the code can handle.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // The 12 bytes of old contents fit under the limit, the 1000 new ones do not.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = plat::ReplaceFileContents(target, std::string(1000, 'n'));
  // The limit holds for the whole process, so it is lifted before the checks, which may themselves
  // write output to a file.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(Slurp(target), "old contents");
  EXPECT_EQ(dir.Entries(), 1u);
}

TEST(AtomicFile, AbandonedOrUncommittedWritesChangeNothing) {
  Folder dir;
  fs::path target = dir / "image.tif";
  ASSERT_TRUE(plat::ReplaceFileContents(target, "old"));
  {
    plat::AtomicFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Write("partial"));
    // The target and the temporary file, which lies in the same folder until the commit. Leaving
    // the block without a commit must remove it.
    EXPECT_EQ(dir.Entries(), 2u);
  }
  plat::AtomicFile file;
  ASSERT_TRUE(file.Open(target));
  ASSERT_TRUE(file.Write("new"));
  file.Abandon();
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(Slurp(target), "old");
  EXPECT_EQ(dir.Entries(), 1u);
}
