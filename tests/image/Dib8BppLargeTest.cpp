// A grey image large enough to live in work files goes through the whole-image operations.

#include <gtest/gtest.h>

#include <filesystem>

#include "image/ImageSettings.h"
#include "tests/image/WorkFiles.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/image/GreyImages.h"

using namespace img;
using namespace flt::test;

namespace fs = std::filesystem;

namespace {

// ---- large images ------------------------------------------------------------------------------

TEST(Dib8BppLarge, WorkFileImageGoesThroughTheOperationsIntact) {
  WorkFileFolder dir;
  ASSERT_NO_FATAL_FAILURE(dir.Open());
  // The option is set before the image is built, so the check for files below sees what creating
  // it left in the folder.
  CImageSettings::SetOptions(CImageSettings::kUseWorkFiles);
  {
    Raster src(5000, 4000, 8);
    for (int y = 0; y < src.h; ++y)
      for (int x = 0; x < src.w; ++x) src.at(x, y) = uint32_t((x / 7 + y / 5) & 0xFF);
    auto dib = Grey(src);
    ASSERT_EQ(dib->IsLargeImage(), 1);
    EXPECT_GT(CountFiles(dir.Path()), 0);
    // The rectangle's right and bottom edges are exclusive: 4990 - 1000 gives 3990 columns, so the
    // last crop pixel, 3989, is source column 4989.
    auto crop = dib->Crop(RECT{1000, 3000, 4990, 3990}, nullptr);
    ASSERT_TRUE(crop);
    // A row of 3990 pixels padded to four bytes takes 3992, which fits in 4000.
    std::vector<BYTE> line(4000);
    ASSERT_EQ(crop->BeginAccess(0, 0), 1);
    ASSERT_EQ(crop->ReadLines(line.data(), 1), 1);
    EXPECT_EQ(line[0], src.at(1000, 3000));
    EXPECT_EQ(line[3989], src.at(4989, 3000));
    crop->EndAccess(1);
    auto clean = dib->Despeckle(3, nullptr, 0);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->GetHeight(), 4000);
    auto half = dib->ResizeBilinear(SIZE{2500, 2000}, 255, 0, nullptr);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->GetWidth(), 2500);
    ASSERT_EQ(dib->Rotate(90, nullptr), 1);
    EXPECT_EQ(dib->GetWidth(), 4000);
    std::vector<BYTE> corner(4);
    ASSERT_EQ(dib->GetRect(RECT{0, 0, 1, 1}, corner.data(), nullptr), 1);
    // Turned counter-clockwise, the top right corner comes to the top left.
    EXPECT_EQ(corner[0], src.at(4999, 0));
    // The turned image is 4000 wide and 5000 high. Its bottom right pixel was the bottom left of
    // the source.
    ASSERT_EQ(dib->GetRect(RECT{3999, 4999, 4000, 5000}, corner.data(), nullptr), 1);
    EXPECT_EQ(corner[0], src.at(0, 3999));
  }
  // The inner block has ended, so every image is destroyed by now and its work files must have
  // gone with it.
  EXPECT_EQ(CountFiles(dir.Path()), 0);
}

}  // namespace
