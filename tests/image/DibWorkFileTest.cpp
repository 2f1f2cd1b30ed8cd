/*
 * Checks images whose pixels live in work files, by counting the files in a private folder and
 * comparing the pixels read back with the source raster. The fixture opens the folder and sets the
 * options before a test makes its image, because an image copies the options when it is made. The
 * suite runs once with plain and once with compressed files. A separate test covers the size at
 * which an image counts as large.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Raster.h"
#include "TestDib.h"
#include "image/ImageSettings.h"
#include "WorkFiles.h"

using namespace img;

namespace fs = std::filesystem;

namespace {

class WorkFiles : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Open());
    dir_ = folder_.Path();
    CImageSettings::SetOptions(GetParam());
  }
  WorkFileFolder folder_;
  fs::path dir_;
};

}  // namespace

// With work files allowed, an image of more than 16,000,000 bytes of pixels keeps every tile in a
// work file of its own, plain or compressed, and takes them away with it.
TEST_P(WorkFiles, LargeImageLivesInWorkFilesAndCleansUp) {
  const Raster src = Pattern(1000, 6000, 24, 11);
  {
    auto dib = std::make_unique<CTestDib>(24);
    ASSERT_EQ(dib->Create(1000, 6000, 0), 1);
    // 1000 x 3 x 6000 is 18,000,000 bytes, above the limit.
    EXPECT_EQ(dib->IsLargeImage(), 1);
    WriteRaster(*dib, src, 0, 256, 6000);
    dib->EndAccess(1);
    // Tiles are 512 pixels square, so 1000 x 6000 takes 2 columns and 12 rows, one file for each
    // tile.
    EXPECT_EQ(CountFiles(dir_), 2 * 12);
    for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename().string().rfind("TST", 0), 0u);
    EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 24, 0, 0, 100)));
    EXPECT_TRUE(SameRaster(Rotated(src, 90), ReadRaster(*dib, 24, 90, 1, 100)));

    auto copy = dib->Duplicate(nullptr);
    ASSERT_TRUE(copy);
    // The copy has files of its own, which is why it can still be read after the first image and
    // its files are gone.
    EXPECT_EQ(CountFiles(dir_), 2 * 2 * 12);
    dib.reset();
    EXPECT_EQ(CountFiles(dir_), 2 * 12);
    EXPECT_TRUE(SameRaster(src, ReadRaster(*copy, 24, 0, 1, 512)));
  }
  EXPECT_EQ(CountFiles(dir_), 0);
}

TEST_P(WorkFiles, ShortLargeWriteTrimsInWorkFiles) {
  const Raster src = Pattern(1000, 6000, 24, 12);
  CTestDib dib(24);
  // The image is announced with 6000 rows but gets 2000, so EndAccess has to cut it down.
  ASSERT_EQ(dib.Create(1000, 6000, nullptr, 180, 0, 0, 0, 0, 1), 1);
  WriteRaster(dib, src, 1, 500, 2000);
  dib.EndAccess(1);
  EXPECT_EQ(dib.GetHeight(), 2000);
  EXPECT_TRUE(TilesCoverImage(dib));
  // Rows arrive bottom first, so the 2000 written are source rows 4000 to 5999, and the 180 degree
  // turn applies to that part alone.
  EXPECT_TRUE(SameRaster(Rotated(Rows(src, 4000, 2000), 180), ReadRaster(dib, 24, 0, 0, 100)));
  // 2000 rows fill three tile rows and part of a fourth, hence 2 x 4 kept tiles.
  EXPECT_EQ(CountFiles(dir_), 2 * 4 + 2) << "kept tiles only (two partly written tiles are cut in place)";
}

// A work file that has lost its end fails the read that needs it, as a tile that cannot be unpacked.
TEST_P(WorkFiles, ReadOfACutWorkFileFails) {
  const Raster src = Pattern(1000, 6000, 24, 13);
  CTestDib dib(24);
  ASSERT_EQ(dib.Create(1000, 6000, 0), 1);
  WriteRaster(dib, src, 0, 512, 6000);
  dib.EndAccess(1);
  // Halving each file after the write has ended leaves the image itself unaware of the loss until
  // it reads.
  for (const auto& e : fs::directory_iterator(dir_)) fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
  std::vector<BYTE> lines(size_t(dib.GetLineStride()) * 10);
  ASSERT_EQ(dib.BeginAccess(0, 0), 1);
  EXPECT_THROW(dib.ReadLines(lines.data(), 10), std::bad_alloc);
  dib.EndAccess(1);
}

INSTANTIATE_TEST_SUITE_P(Dib, WorkFiles, testing::Values(1, 3), [](const testing::TestParamInfo<int>& i) {
  return i.param == 1 ? std::string("plain") : std::string("compressed");
});

TEST(LargeImage, ThresholdIsComputedIn64Bits) {
  CImageSettings::SetOptions(CImageSettings::kUseWorkFiles);
  struct Case {
    int bits, width, height, large;
  } cases[] = {
      {24, 1000, 5000, 0},    // 15,000,000 bytes
      {24, 1000, 6000, 1},    // 18,000,000 bytes
      {24, 25772, 55552, 1},  // 4,295,058,432 bytes: 91,136 in 32 bits
      {8, 25772, 166655, 1},  // 4,295,032,660 bytes: 65,364 in 32 bits
      {1, 25772, 2000000, 0}, // 1-bit images never use work files
  };
  // The two sizes just over 4,294,967,296 bytes are the telling ones: cut to 32 bits they would
  // fall far below 16,000,000 and pass for small images.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height);
    CTestDib dib(c.bits);
    ASSERT_EQ(dib.Create(c.width, c.height, 0), 1);
    EXPECT_EQ(dib.IsLargeImage(), c.large);
    dib.EndAccess(0);
  }
  // The same 1000 x 6000 size was large in the table above; without the option it is not.
  CImageSettings::SetOptions(0);
  CTestDib dib(24);
  ASSERT_EQ(dib.Create(1000, 6000, 0), 1);
  EXPECT_EQ(dib.IsLargeImage(), 0) << "options are copied when an image is made";
  dib.EndAccess(0);
}
