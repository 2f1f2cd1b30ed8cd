#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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
