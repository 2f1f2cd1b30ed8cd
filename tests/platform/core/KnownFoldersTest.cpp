/*
 * Checks how a user's standard folders are derived from environment variables, the user-dirs.dirs
 * file and fallbacks below the home folder. The tests change the variables through ScopedEnv and
 * call the functions again, so they rely on the environment being read afresh and not remembered.
 * The runtime folder has stricter rules than the others: it must be private and not a link, and an
 * empty path reports that none could be had. The remaining tests cover making folders and finding
 * the folder of the program or library that holds an address.
 */
#include "platform/core/KnownFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/platform/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Returns the permission bits together with setuid, setgid and sticky. lstat looks at a link
// itself and not its target, and the zeroed struct makes a missing path give 0.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// One row ties a variable to its fallback relative to the home folder and to the function that
// should honour both.
struct XdgCase {
  const char* variable;
  const char* underHome;
  std::function<fs::path()> folder;
};

}  // namespace

TEST(KnownFolders, XdgVariablesAbsoluteOnlyElseUnderHome) {
  TestFolder home;
  ScopedEnv h("HOME", home.path().c_str());
  const XdgCase cases[] = {
      {"XDG_DATA_HOME", ".local/share", plat::AppDataFolder},
      {"XDG_CONFIG_HOME", ".config", plat::ConfigFolder},
      {"XDG_CACHE_HOME", ".cache", plat::CacheFolder},
  };
  for (const XdgCase& c : cases) {
    SCOPED_TRACE(c.variable);
    {
      // The test does not make this folder first: an absolute value is returned as it stands,
      // space included.
      ScopedEnv v(c.variable, "/srv/xdg place");
      EXPECT_EQ(c.folder(), fs::path("/srv/xdg place"));
    }
    // nullptr leaves the variable unset, while "" sets it to nothing; both must act like a
    // relative path and give the fallback.
    const char* fallbacks[] = {nullptr, "", "relative/dir", "./dot"};
    for (const char* value : fallbacks) {
      ScopedEnv v(c.variable, value);
      EXPECT_EQ(c.folder(), home.path() / c.underHome) << (value ? value : "(unset)");
    }
  }
}

TEST(KnownFolders, RelativeHomeFallsBackToThePasswordDatabase) {
  ScopedEnv h("HOME", "not/absolute");
  ScopedEnv c("XDG_CONFIG_HOME", nullptr);
  fs::path home = plat::HomeFolder();
  ASSERT_FALSE(home.empty());
  // The result is the real home of the account running the test, so only its form can be checked.
  EXPECT_TRUE(home.is_absolute());
  EXPECT_EQ(plat::ConfigFolder(), home / ".config");
}

TEST(KnownFolders, DocumentsFromUserDirs) {
  TestFolder home;
  ScopedEnv h("HOME", home.path().c_str());
  ScopedEnv c("XDG_CONFIG_HOME", nullptr);
  const fs::path config = home.path() / ".config";
  // ofstream makes no folders: without this the files below would not be written, and the cases
  // would see only the default.
  ASSERT_TRUE(plat::MakeFolders(config));
  const fs::path dflt = home.path() / "Documents";
  // The value must be quoted and either absolute or begin with $HOME as a whole word, so
  // "$HOMEWORK/x" is not read as the home folder plus "WORK/x". Spaces around the line's parts and
  // a trailing CR are tolerated, backslash escapes are undone, and the last of several entries
  // wins.
  const struct {
    const char* file;  // nullptr: no user-dirs.dirs at all
    fs::path expected;
  } cases[] = {
      {nullptr, dflt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", home.path() / "Docs"},
      {"# comment\n  XDG_DOCUMENTS_DIR = \"$HOME/書類\"  \r\n", home.path() / "書類"},
      {"XDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n", "/srv/shared docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home.path()},
      {"XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\"\"\n", home.path() / "say \"hi\""},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", dflt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", dflt},
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", dflt},
      {"XDG_DOCUMENTS_DIR=\"\n", dflt},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", dflt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n", home.path() / "Second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    fs::remove(config / "user-dirs.dirs");
    if (c.file) std::ofstream(config / "user-dirs.dirs") << c.file;
    EXPECT_EQ(plat::DocumentsFolder(), c.expected);
  }
}

TEST(KnownFolders, DocumentsFileFollowsXdgConfigHome) {
  TestFolder home, config;
  ScopedEnv h("HOME", home.path().c_str());
  ScopedEnv c("XDG_CONFIG_HOME", config.path().c_str());
  // $HOME in the file still means the home folder, even though the file lies in a separate config
  // folder.
  std::ofstream(config.path() / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n";
  EXPECT_EQ(plat::DocumentsFolder(), home.path() / "Elsewhere");
}

TEST(KnownFolders, RuntimeFolderMustBeOursAlone) {
  TestFolder tmp;
  ScopedEnv t("TMPDIR", tmp.path().c_str());
  // The effective user id in the name keeps users who share a temporary folder apart.
  const fs::path fallback = tmp.path() / ("kelda-runtime-" + std::to_string(::geteuid()));

  const fs::path good = tmp.path() / "run-good";
  ASSERT_EQ(::mkdir(good.c_str(), 0700), 0);
  {
    ScopedEnv r("XDG_RUNTIME_DIR", good.c_str());
    EXPECT_EQ(plat::RuntimeFolder(), good);
  }
  // The fallback must not be made when the variable's folder is usable.
  EXPECT_FALSE(fs::exists(fallback));

  const fs::path open = tmp.path() / "run-open";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  // mkdir's mode is reduced by the umask, so chmod sets the exact bits.
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  const fs::path link = tmp.path() / "run-link";
  // The target is the folder accepted above, so the link itself is the only reason to refuse this
  // path.
  fs::create_directory_symlink(good, link);
  const char* rejected[] = {open.c_str(), link.c_str(), "relative/run", "/nonexistent-runtime", nullptr};
  for (const char* value : rejected) {
    SCOPED_TRACE(value ? value : "(unset)");
    ScopedEnv r("XDG_RUNTIME_DIR", value);
    // The first rejected value makes the fallback; the later ones find it there and must accept it
    // again.
    EXPECT_EQ(plat::RuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);
  }
}

TEST(KnownFolders, RuntimeFallbackRefusesAPlantedFolder) {
  TestFolder tmp, target;
  ScopedEnv t("TMPDIR", tmp.path().c_str());
  ScopedEnv r("XDG_RUNTIME_DIR", nullptr);
  const fs::path fallback = tmp.path() / ("kelda-runtime-" + std::to_string(::geteuid()));

  fs::create_directory_symlink(target.path(), fallback);
  // The link is refused although it leads to an existing folder.
  EXPECT_TRUE(plat::RuntimeFolder().empty());
  fs::remove(fallback);

  ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
  // An existing fallback that others can enter is refused as well, even when it has the right
  // name.
  ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
  EXPECT_TRUE(plat::RuntimeFolder().empty());
}

TEST(KnownFolders, MakeFolders) {
  TestFolder tmp;
  const fs::path deep = tmp.path() / "a" / "b" / "c";
  std::error_code ec;
  EXPECT_TRUE(plat::MakeFolders(deep, ec)) << ec.message();
  EXPECT_TRUE(fs::is_directory(deep));
  // Folders made on the way are closed to group and others too, not just the last one.
  EXPECT_EQ(ModeOf(tmp.path() / "a") & 077, 0u);
  EXPECT_TRUE(plat::MakeFolders(deep, ec));

  const fs::path file = tmp.path() / "file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(plat::MakeFolders(file / "sub", ec));
  EXPECT_EQ(ec, std::errc::not_a_directory);
  // An existing path counts as success only when it is a folder.
  EXPECT_FALSE(plat::MakeFolders(file, ec));
  EXPECT_FALSE(plat::MakeFolders(fs::path(), ec));
}

// Supplies an address that surely lies in the test program.
static void FunctionInThisProgram() {}

TEST(KnownFolders, ProgramAndModuleFolders) {
  const fs::path program = plat::ProgramPath();
  // The name is that of the test binary, so renaming the build target needs a change here.
  EXPECT_EQ(program.filename(), "platform_system_test");
  EXPECT_TRUE(program.is_absolute());
  EXPECT_EQ(plat::ProgramFolder(), program.parent_path());
  EXPECT_EQ(plat::ModuleFolder(reinterpret_cast<const void*>(&FunctionInThisProgram)), plat::ProgramFolder());

  const fs::path libc = plat::ModuleFolder(reinterpret_cast<const void*>(&::getpid));
  ASSERT_FALSE(libc.empty());
  EXPECT_NE(libc, plat::ProgramFolder());
  // Needs a dynamically linked glibc, since the folder is found through the address of getpid.
  EXPECT_TRUE(fs::exists(libc / "libc.so.6")) << libc;

  EXPECT_TRUE(plat::ModuleFolder(nullptr).empty());
  // A stack address belongs to no loaded module, so the answer is empty, as it is for null.
  int onTheStack = 0;
  EXPECT_TRUE(plat::ModuleFolder(&onTheStack).empty());
}
