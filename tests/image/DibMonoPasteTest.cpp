// Pastes, turns and cuts of 1-bit images, seen through their negative and mirrored states, and
// against netpbm.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/DibMono.h"
#include "platform/core/Process.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/image/MonoPage.h"

using img::CDib;
using img::CDibMono;
using monotest::kWhiteBlack;
using monotest::Page;

namespace {

// What each raster mode makes of a pixel as shown (d) and a source pixel (s).
bool Expected(int mode, bool d, bool s) {
  // A true value means a set, black pixel. Modes 3 and 6, 4 and 8, and 5 and 7 give equal results;
  // a mode outside 0 to 9 leaves the destination as it was.
  switch (mode) {
    case 0: return s;
    case 1: return d && s;
    case 2: return d || s;
    case 3: case 6: return d != s;
    case 4: case 8: return d || !s;
    case 5: case 7: return d && !s;
    case 9: return d == s;
    default: return d;
  }
}

// The block PutRect takes: rows of the rectangle bottom-up.
std::vector<BYTE> Block(const Page& source) {
  std::vector<BYTE> block(size_t(source.Stride()) * source.Height());
  // Row y goes to Height - 1 - y, so in a block of 9 rows the top row is stored last.
  for (int y = 0; y < source.Height(); ++y)
    std::copy(source.Row(y), source.Row(y) + source.Stride(),
              block.begin() + (source.Height() - 1 - y) * source.Stride());
  return block;
}

// Reports whether the process could be started; the exit status is not looked at, so a tool that
// rejects the option still counts as present.
bool HaveTool(const char* name) {
  return plat::Spawn({name, "-version"}, plat::SpawnOptions{}).started;
}

Page FromPbm(const std::string& data) {
  flt::test::RgbImage rgb;
  // Data that can't be parsed gives a 0 x 0 page in place of an error.
  if (!flt::test::ParsePnm(data, &rgb)) return Page(0, 0);
  Page page(int(rgb.width), int(rgb.height));
  // One channel is enough because a PBM pixel is either black or white; black becomes a set pixel.
  for (uint32_t y = 0; y < rgb.height; ++y)
    for (uint32_t x = 0; x < rgb.width; ++x)
      if (rgb.rgb[(size_t(y) * rgb.width + x) * 3] == 0) page.Set(int(x), int(y));
  return page;
}

}  // namespace

// Runs 2 * 2 * 11 * 2 = 88 combinations. The expected pixels are computed from what the image
// shows, not from what it stores, so the raster modes must look the same in each state.
TEST(DibMonoPaste, EveryModeAsShownThroughNegativeAndMirror) {
  Page destination(70, 40), source(37, 9);
  destination.DrawPattern(1);
  source.DrawPattern(2);
  // The block covers columns 21 to 57 and so starts and ends inside a byte, which forces bit
  // shifts and partial bytes at both edges.
  const POINT at{21, 13};
  for (int negative = 0; negative < 2; ++negative) {
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
      // Mode 10 lies past the last defined one: the call must still return 1 and change nothing.
      for (int mode = 0; mode <= 10; ++mode) {
        for (int viaPutRect = 0; viaPutRect < 2; ++viaPutRect) {
          const std::string what = "negative " + std::to_string(negative) + " mirrored " +
                                   std::to_string(mirrored) + " mode " + std::to_string(mode) +
                                   (viaPutRect ? " PutRect" : " Paste");
          // Built anew for each combination because a paste alters the image.
          auto dib = destination.Image();
          if (negative) dib->ToggleNegative();
          if (mirrored) dib->ToggleMirror();
          // Read after the toggles and before the paste, as this is the state the raster mode has
          // to work on.
          const Page shown = Page::Read(*dib);
          std::vector<BYTE> block = Block(source);
          const std::vector<BYTE> before = block;
          int result;
          if (viaPutRect) {
            result = dib->PutRect(RECT{at.x, at.y, at.x + 37, at.y + 9}, block.data(), nullptr, mode);
          } else {
            auto pasted = source.Image();
            result = dib->Paste(at, *pasted, nullptr, mode);
          }
          ASSERT_EQ(result, 1) << what;
          EXPECT_EQ(block, before) << what << ": the caller's block changed";
          const Page after = Page::Read(*dib);
          int wrong = 0;
          for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 70; ++x) {
              // Pixels outside the rectangle are compared too, so a write that spills over an edge
              // is counted.
              const bool inside = x >= at.x && x < at.x + 37 && y >= at.y && y < at.y + 9;
              const bool want = inside ? Expected(mode, shown.Get(x, y), source.Get(x - at.x, y - at.y))
                                       : shown.Get(x, y);
              // Mismatches are summed, which gives one failure per combination instead of up to
              // 2800.
              wrong += after.Get(x, y) != want;
            }
          EXPECT_EQ(wrong, 0) << what;
        }
      }
    }
  }
}

TEST(DibMonoPaste, RefusesWhatDoesNotFit) {
  Page page(40, 20);
  auto dib = page.Image();
  auto source = Page(10, 10).Image();
  // 31 + 10 = 41 is one column past the width of 40; the next call starts one column too far left.
  EXPECT_EQ(dib->Paste(POINT{31, 0}, *source, nullptr, 0), 0);
  EXPECT_EQ(dib->Paste(POINT{-1, 0}, *source, nullptr, 0), 0);
  // A row of 10 pixels takes 4 bytes, padded to a 32-bit boundary, for 10 rows. The rectangle ends
  // at row 21 of 20.
  std::vector<BYTE> block(4 * 10);
  EXPECT_EQ(dib->PutRect(RECT{0, 11, 10, 21}, block.data(), nullptr, 0), 0);
}

TEST(DibMonoRotate, NegativeTurnsIntoThePixels) {
  Page page(600, 530);  // more than one tile each way
  page.DrawPattern(3);
  for (int angle : {90, 180, 270}) {
    auto dib = page.Image();
    dib->ToggleNegative();
    // Taken after the toggle, so the turn must preserve the value of the negative state.
    const int fore = dib->GetForeValue();
    Page shown = Page::Read(*dib);
    ASSERT_EQ(dib->Rotate(angle, nullptr), 1);
    EXPECT_EQ(dib->IsNegative(), 1);
    EXPECT_EQ(dib->GetForeValue(), fore) << angle;
    // Shown as before, turned; the output invert flag is clear, so the pixels hold the inversion.
    auto turned = Page::Read(*dib);
    ASSERT_EQ(turned.Width(), angle == 180 ? 600 : 530);
    int wrong = 0;
    for (int y = 0; y < turned.Height(); ++y)
      for (int x = 0; x < turned.Width(); ++x) {
        // Maps a turned pixel back to its source. After 90 degrees the top left pixel comes from
        // (599, 0), the former top right corner; after 270 it comes from (0, 529), the former
        // bottom left.
        POINT p{x, y};  // where the pixel was before the counter-clockwise turn
        if (angle == 90) p = POINT{599 - y, x};
        if (angle == 180) p = POINT{599 - x, 529 - y};
        if (angle == 270) p = POINT{y, 529 - x};
        wrong += turned.Get(x, y) != shown.Get(p.x, p.y);
      }
    EXPECT_EQ(wrong, 0) << angle;
    // Switching negative off must still flip the fore value, so the state remains a working toggle
    // after the turn.
    dib->ToggleNegative();
    EXPECT_EQ(dib->GetForeValue(), 1 - fore);
  }
  auto dib = page.Image();
  // Angles other than quarter turns are refused with 0.
  EXPECT_EQ(dib->Rotate(45, nullptr), 0);
}

TEST(DibMonoPeers, TurnsAndCutsEqualNetpbm) {
  if (!HaveTool("pamflip") || !HaveTool("pamcut")) GTEST_SKIP() << "netpbm is not installed";
  flt::test::ScratchDir dir;
  // Neither side is a multiple of 8, so rows end in a partial byte before and after a quarter
  // turn.
  Page page(777, 613);
  page.DrawPattern(4);
  const std::string path = dir.File("page.pbm");
  const std::string pbm = flt::test::MakePbm(777, 613, page.PackedRows());
  flt::test::WriteAll(path, flt::test::Bytes(pbm.begin(), pbm.end()));
  // Rotate counts counter-clockwise, so 270 degrees pairs with the clockwise flag.
  const struct {
    int angle;
    const char* flag;
  } turns[] = {{90, "-ccw"}, {180, "-r180"}, {270, "-cw"}};
  for (const auto& turn : turns) {
    std::string out;
    ASSERT_TRUE(flt::test::RunTool({"pamflip", turn.flag, path}, &out));
    auto dib = page.Image();
    ASSERT_EQ(dib->Rotate(turn.angle, nullptr), 1);
    EXPECT_TRUE(Page::Read(*dib) == FromPbm(out)) << turn.flag;
  }
  std::string out;
  ASSERT_TRUE(flt::test::RunTool({"pamcut", "-left", "13", "-top", "500", "-width", "700", "-height", "100", path}, &out));
  auto dib = page.Image();
  // The same area as edges: 13 + 700 = 713 and 500 + 100 = 600. Its left edge falls inside a byte.
  auto cut = dib->Crop(RECT{13, 500, 713, 600}, nullptr);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(Page::Read(*cut) == FromPbm(out));
}
