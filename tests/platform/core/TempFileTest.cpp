#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/TempFile.h"

namespace fs = std::filesystem;

TEST(TempFile, CreatesUniqueFilesAndRemovesThem) {
  fs::path a, b;
  {
    plat::TempFile f1, f2;
    ASSERT_TRUE(f1.Create({}, "kt", ".tmp"));
    ASSERT_TRUE(f2.Create({}, "kt", ".tmp"));
    a = f1.Path();
    b = f2.Path();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.extension(), ".tmp");
    EXPECT_EQ(a.filename().string().rfind("kt", 0), 0u);
    EXPECT_EQ(::write(f1.Fd(), "x", 1), 1);
    EXPECT_TRUE(fs::exists(a));
  }
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
}

TEST(TempFile, KeepLetsTheFileOutliveItsOwner) {
  fs::path kept;
  {
    plat::TempFile f;
    ASSERT_TRUE(f.Create({}, "keep"));
    kept = f.Keep();
  }
  EXPECT_TRUE(fs::exists(kept));
  fs::remove(kept);
}

TEST(TempFile, MoveTransfersOwnership) {
  plat::TempFile outer;
  fs::path p;
  {
    plat::TempFile inner;
    ASSERT_TRUE(inner.Create({}, "mv"));
    p = inner.Path();
    outer = std::move(inner);
  }
  EXPECT_TRUE(fs::exists(p));
  outer.Remove();
  EXPECT_FALSE(fs::exists(p));
}

TEST(TempFile, FailsInAMissingFolder) {
  plat::TempFile f;
  EXPECT_FALSE(f.Create("/nonexistent-folder-for-test", "x"));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.Path().empty());
}

// What killed writers left: only this program's own made names, old enough, and only regular
// files, go.
TEST(TempFile, StaleFilesOfOurOwnPatternGo) {
  namespace fs = std::filesystem;
  char folder[] = "/tmp/kelda-stale-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const fs::path dir = folder;
  auto make = [&](const std::string& name, bool old) {
    { std::ofstream(dir / name) << "x"; }
    if (old) fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(48));
  };
  make("VELa1B2c3.tmp", true);        // a killed save
  make(".kelda.ini.Zz9yX8.tmp", true); // a killed profile writer
  make("VELa1B2c4.tmp", false);       // a save running now
  make("VELa1-2c3.tmp", true);        // not a made name
  make("OTHERa1B2c3.tmp", true);      // not ours
  make("page.tif", true);
  make(".kelda.ini", true);
  fs::create_directory(dir / "VELdirect.tmp");
  fs::create_symlink(dir / "page.tif", dir / "VELlinked.tmp");
  EXPECT_EQ(plat::RemoveStaleTempFiles(dir, "VEL", ".tmp", std::chrono::hours(24)), 1u);
  EXPECT_EQ(plat::RemoveStaleTempFiles(dir, "", ".tmp", std::chrono::hours(24)), 1u);
  for (const char* kept : {"VELa1B2c4.tmp", "VELa1-2c3.tmp", "OTHERa1B2c3.tmp", "page.tif", ".kelda.ini",
                           "VELdirect.tmp", "VELlinked.tmp"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / kept))) << kept;
  EXPECT_FALSE(fs::exists(dir / "VELa1B2c3.tmp"));
  EXPECT_FALSE(fs::exists(dir / ".kelda.ini.Zz9yX8.tmp"));
  fs::remove_all(dir);
}
