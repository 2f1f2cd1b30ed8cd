// The shell's copy, move and delete: the questions and their answers, times kept, a move onto
// another file system, and the desktop trash read back by its own command-line tools when they
// are installed.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/FileOperations.h"
#include "tests/platform/TestFolder.h"

namespace browse {
namespace {

namespace fs = std::filesystem;
using Reply = plat::FileOperationPrompts::Reply;

// Answers the shell's questions from values set beforehand and records what was asked, so a test
// can check both the outcome and the questions. Every field has a default that lets a plain
// operation run through: deletion is confirmed, and a stopBefore of -1 matches no count.
class ScriptedPrompts : public plat::FileOperationPrompts {
 public:
  std::deque<Reply> replace;
  bool confirm = true;
  bool forGood = false;
  int stopBefore = -1;
  std::vector<std::string> asked, forGoodAsked, failed;
  int confirmations = 0;

  Reply AskReplace(const std::string& target) override {
    asked.push_back(target);
    // Each question uses up one reply. With none left the answer is Cancel, so a question the test
    // did not expect stops the operation instead of overwriting something.
    Reply r = replace.empty() ? Reply::Cancel : replace.front();
    if (!replace.empty()) replace.pop_front();
    return r;
  }
  bool ConfirmDelete(size_t) override {
    ++confirmations;
    return confirm;
  }
  bool AskDeleteForGood(const std::string& path) override {
    forGoodAsked.push_back(path);
    return forGood;
  }
  bool Progress(size_t done, size_t, const std::string&) override { return static_cast<int>(done) != stopBefore; }
  void Failed(const std::string& path, const std::string&) override { failed.push_back(path); }
};

// A missing file reads as an empty string, so a comparison with its expected text fails rather
// than throwing.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. An mtime of 0 leaves the current time; any other is set with
// half a second added, so a copy that keeps only whole seconds is noticed. The stream is a
// temporary that closes at the end of its statement, before the time is set, as a later flush
// would change it again.
void Write(const fs::path& p, const std::string& text, time_t mtime = 0) {
  std::ofstream(p) << text;
  if (mtime) {
    const struct timespec times[2] = {{mtime, 0}, {mtime, 500000000}};
    utimensat(AT_FDCWD, p.c_str(), times, 0);
  }
}

// If stat fails the zeroed structure is returned, so a missing file shows the time 0.
struct timespec ModTime(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mtim;
}

// Returns only what the command prints to standard output; its exit status is dropped, and a shell
// that cannot be started gives an empty string. HaveTool builds on this, as "command -v" prints
// nothing for an unknown name.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, f)) out += buffer;
    pclose(f);
  }
  return out;
}

bool HaveTool(const char* name) { return Shell(std::string("command -v ") + name).size() > 0; }

class FileOperationsTest : public ::testing::Test {
 protected:
  // Leaves exactly one name in conflict: b.tif exists on both sides, with "OLD" in the target,
  // while a.tif exists only in the source. Both() lists a.tif first, so it is handled before the
  // question about b.tif comes up.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    fs::create_directory(src);
    fs::create_directory(dst);
    Write(src / "a.tif", "A", 1000000000);
    Write(src / "b.tif", "B", 1000000000);
    Write(dst / "b.tif", "OLD");
  }
  std::vector<std::string> Both() const { return {(src / "a.tif").string(), (src / "b.tif").string()}; }

  // The folder has to be declared before the two paths, whose initial values are taken from it.
  TestFolder dir;
  fs::path src = dir.path() / "from";
  fs::path dst = dir.path() / "to";
};

TEST_F(FileOperationsTest, CopyAnswersToAnExistingName) {
  struct Case {
    Reply reply;
    plat::FileOperationResult result;
    std::string b;
  };
  for (const Case& c : {Case{Reply::No, plat::FileOperationResult::Done, "OLD"},
                        Case{Reply::Yes, plat::FileOperationResult::Done, "B"},
                        Case{Reply::Cancel, plat::FileOperationResult::Stopped, "OLD"}}) {
    // The Yes round overwrites b.tif and each round copies a.tif, so both are put back first. If
    // a.tif stayed, it would raise a second question and use up the reply meant for b.tif.
    Write(dst / "b.tif", "OLD");
    fs::remove(dst / "a.tif");
    ScriptedPrompts p;
    p.replace = {c.reply};
    EXPECT_EQ(plat::CopyFiles(Both(), dst.string(), p), c.result);
    ASSERT_EQ(p.asked, std::vector<std::string>{(dst / "b.tif").string()});
    EXPECT_EQ(Read(dst / "a.tif"), "A");
    EXPECT_EQ(Read(dst / "b.tif"), c.b);
    EXPECT_EQ(Read(src / "b.tif"), "B");
    // The copy keeps the time to the nanosecond; no temporary file stays behind.
    EXPECT_EQ(ModTime(dst / "a.tif").tv_sec, 1000000000);
    EXPECT_EQ(ModTime(dst / "a.tif").tv_nsec, 500000000);
    EXPECT_EQ(std::distance(fs::directory_iterator(dst), fs::directory_iterator()), 2);
  }
  // A file onto itself is skipped without a question.
  ScriptedPrompts p;
  EXPECT_EQ(plat::CopyFiles(Both(), src.string(), p), plat::FileOperationResult::Done);
  EXPECT_TRUE(p.asked.empty());
  EXPECT_EQ(Read(src / "a.tif"), "A");
  // Escape before the second file stops there.
  fs::remove(dst / "a.tif");
  // Progress refuses at the call where the number of files done is 0, so not even a.tif, the first
  // of the two, arrives.
  p.stopBefore = 0;
  EXPECT_EQ(plat::CopyFiles(Both(), dst.string(), p), plat::FileOperationResult::Stopped);
  EXPECT_FALSE(fs::exists(dst / "a.tif"));
  // A missing source is reported by name; the others still go.
  ScriptedPrompts q;
  q.replace = {Reply::No};
  // The result is Failed although the second file was copied: one failure marks the whole
  // operation but does not end it.
  EXPECT_EQ(plat::CopyFiles({(src / "gone.tif").string(), (src / "a.tif").string()}, dst.string(), q),
            plat::FileOperationResult::Failed);
  EXPECT_EQ(q.failed, std::vector<std::string>{(src / "gone.tif").string()});
  EXPECT_TRUE(fs::exists(dst / "a.tif"));
}

TEST_F(FileOperationsTest, MoveWithinAndAcrossFileSystems) {
  ScriptedPrompts p;
  p.replace = {Reply::No};
  EXPECT_EQ(plat::MoveFiles(Both(), dst.string(), p), plat::FileOperationResult::Done);
  EXPECT_FALSE(fs::exists(src / "a.tif"));
  EXPECT_TRUE(fs::exists(src / "b.tif"));  // No keeps both
  EXPECT_EQ(Read(dst / "b.tif"), "OLD");
  EXPECT_EQ(ModTime(dst / "a.tif").tv_sec, 1000000000);

  // A folder in memory is another file system: the move copies and deletes.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no tmpfs";
  std::string pattern = "/dev/shm/kelda-move-XXXXXX";
  // mkdtemp writes the name it has chosen over the X characters in place, so the pattern is the
  // folder's path from here on.
  ASSERT_TRUE(mkdtemp(pattern.data()));
  const fs::path shm = pattern;
  Write(shm / "c.tif", "CCC", 1100000000);
  ScriptedPrompts q;
  EXPECT_EQ(plat::MoveFiles({(shm / "c.tif").string()}, dst.string(), q), plat::FileOperationResult::Done);
  EXPECT_FALSE(fs::exists(shm / "c.tif"));
  EXPECT_EQ(Read(dst / "c.tif"), "CCC");
  EXPECT_EQ(ModTime(dst / "c.tif").tv_sec, 1100000000);

  // And the trash of the home file system does not take a file from there.
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").c_str());
  Write(shm / "d.tif", "D");
  ScriptedPrompts r;
  // Refusing to delete for good is not an error: the file is kept and the result is still Done.
  EXPECT_EQ(plat::DeleteToTrash({(shm / "d.tif").string()}, r), plat::FileOperationResult::Done);
  EXPECT_EQ(r.forGoodAsked, std::vector<std::string>{(shm / "d.tif").string()});
  EXPECT_TRUE(fs::exists(shm / "d.tif"));  // No: kept
  r.forGood = true;
  plat::DeleteToTrash({(shm / "d.tif").string()}, r);
  EXPECT_FALSE(fs::exists(shm / "d.tif"));
  fs::remove_all(shm);
}

TEST_F(FileOperationsTest, DeleteGoesToTheTrashWithItsRecord) {
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").c_str());
  // A name with a blank and a percent sign, and one that is already in the trash.
  const fs::path odd = src / "x 100%.tif";
  Write(odd, "X");
  std::vector<std::string> files = Both();
  files.push_back(odd.string());

  ScriptedPrompts no;
  no.confirm = false;
  EXPECT_EQ(plat::DeleteToTrash(files, no), plat::FileOperationResult::Stopped);
  for (const std::string& f : files) EXPECT_TRUE(fs::exists(f));

  ScriptedPrompts yes;
  EXPECT_EQ(plat::DeleteToTrash(files, yes), plat::FileOperationResult::Done);
  // Three files, but a single confirmation for all of them.
  EXPECT_EQ(yes.confirmations, 1);
  for (const std::string& f : files) EXPECT_FALSE(fs::exists(f));
  const fs::path trash = dir.path() / "data" / "Trash";
  EXPECT_EQ(plat::UserTrashFolder(), trash.string());
  EXPECT_EQ(Read(trash / "files" / "a.tif"), "A");
  const std::string record = Read(trash / "info" / "x 100%.tif.trashinfo");
  // The record's Path is percent-encoded, the blank as %20 and the percent sign as %25, whereas
  // the record's own file name keeps the characters as they are.
  EXPECT_NE(record.find("[Trash Info]\nPath=" + src.string() + "/x%20100%25.tif\nDeletionDate="), std::string::npos)
      << record;
  // The same name again gets an entry of its own.
  Write(src / "a.tif", "A2");
  EXPECT_EQ(plat::DeleteToTrash({(src / "a.tif").string()}, yes), plat::FileOperationResult::Done);
  EXPECT_EQ(Read(trash / "files" / "a.tif"), "A");
  EXPECT_EQ(Read(trash / "files" / "a.tif.2"), "A2");

  if (!HaveTool("trash-list") || !HaveTool("trash-restore")) GTEST_SKIP() << "trash-cli is not installed";
  const std::string env = "XDG_DATA_HOME='" + (dir.path() / "data").string() + "' ";
  const std::string listed = Shell(env + "trash-list");
  EXPECT_NE(listed.find(odd.string()), std::string::npos) << listed;
  EXPECT_NE(listed.find((src / "b.tif").string()), std::string::npos) << listed;
  char today[16];
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  strftime(today, sizeof today, "%Y-%m-%d", &local);
  EXPECT_NE(listed.find(today), std::string::npos) << listed;
  // trash-restore lists the matching entries and asks for a number; the 0 piped in picks the
  // first. Getting the file back with its contents shows that another program can read the record.
  Shell("cd '" + src.string() + "' && echo 0 | " + env + "trash-restore '" + odd.string() + "'");
  EXPECT_EQ(Read(odd), "X");
}

}  // namespace
}  // namespace browse
