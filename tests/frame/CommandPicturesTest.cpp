#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/CommandIds.h"
#include "frame/CommandImages.h"
#include "frame/CommandPictures.h"

namespace kelda {
namespace {

constexpr int kSpare = 86;  // the one number no command row uses

std::vector<uint32_t> Pixels(const plat::CBitmap& b) {
  std::vector<uint32_t> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.GetValue(x, y));
  return v;
}

TEST(CommandPictures, EveryNumberHasAPictureOfItsOwn) {
  std::set<std::vector<uint32_t>> seen;
  for (int n = 0; n < kCommandBitmapCount; ++n) {
    SCOPED_TRACE(n);
    plat::UniqueBitmap b = MakeCommandBitmap(n);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Width(), kCommandImageWidth);
    EXPECT_EQ(b->Height(), kCommandImageHeight);
    EXPECT_EQ(b->BitsPixel(), 32);
    const auto px = Pixels(*b);
    // Something is drawn: a good number of pixels off the background.
    const auto drawn = std::count_if(px.begin(), px.end(), [](uint32_t v) { return v != kPictureTransparent; });
    if (n != kSpare) {
      EXPECT_GE(drawn, 20);
    }
    EXPECT_TRUE(seen.insert(px).second) << "picture " << n << " repeats an earlier one";
  }
  // The same number gives the same picture each time (the bars reload them on a reset).
  EXPECT_EQ(Pixels(*MakeCommandBitmap(24)), Pixels(*MakeCommandBitmap(24)));
}

TEST(CommandPictures, NumbersOutsideTheRangeHaveNone) {
  EXPECT_FALSE(MakeCommandBitmap(-1));
  EXPECT_FALSE(MakeCommandBitmap(kCommandBitmapCount));
  EXPECT_FALSE(LoadBitmapResource(kFirstCommandBitmap + kCommandBitmapCount));
  // The spare number still loads as a resource.
  EXPECT_TRUE(LoadBitmapResource(kFirstCommandBitmap + kSpare));
}

TEST(CommandPictures, DrawingNeedsARoomyColourBitmap) {
  plat::CBitmap small(15, 15, 32), mono(16, 15, 1), fits(20, 20, 32);
  EXPECT_FALSE(DrawCommandPicture(ID_FILE_OPEN, small));
  EXPECT_FALSE(DrawCommandPicture(ID_FILE_OPEN, mono));
  EXPECT_TRUE(DrawCommandPicture(ID_FILE_OPEN, fits));
  // A command without a picture leaves the bitmap alone.
  plat::CBitmap untouched(16, 15, 32);
  EXPECT_FALSE(DrawCommandPicture(ID_APP_EXIT, untouched));
  for (uint32_t v : Pixels(untouched)) EXPECT_EQ(v, 0u);
}

TEST(CommandPictures, PaperCropsShowTheSheetsOrientation) {
  // Landscape sheets are wider than tall, portrait ones taller than wide: measure the drawn box.
  auto extent = [](uint32_t command) {
    plat::CBitmap b(16, 15, 32);
    EXPECT_TRUE(DrawCommandPicture(command, b));
    int x0 = 16, x1 = -1, y0 = 15, y1 = -1;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 16; ++x)
        if (b.GetValue(x, y) != kPictureTransparent) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    return std::pair{x1 - x0, y1 - y0};
  };
  for (uint32_t landscape : {33226u, 33230u, 33235u, 33250u, 33260u, 33261u, 33272u}) {
    const auto [w, h] = extent(landscape);
    EXPECT_GT(w, h) << landscape;
  }
  for (uint32_t portrait : {33227u, 33240u, 33245u, 33255u, 33266u, 33267u, 33277u}) {
    const auto [w, h] = extent(portrait);
    EXPECT_LT(w, h) << portrait;
  }
}

TEST(CommandPictures, ProgramIconIsDrawnOnAnEmptyBackground) {
  plat::UniqueBitmap icon = MakeProgramIcon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_EQ(icon->Height(), 32);
  const auto px = Pixels(*icon);
  const auto empty = std::count(px.begin(), px.end(), kPictureTransparent);
  EXPECT_GT(empty, 0);
  EXPECT_GT(static_cast<long>(px.size()) - empty, 32 * 32 / 2);
}

}  // namespace
}  // namespace kelda
