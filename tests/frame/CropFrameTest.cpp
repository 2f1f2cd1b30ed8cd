/*
 * Crops small synthetic images with CCropFrame and compares the result pixel by pixel with the
 * source and the fill value. A frame is set up by Init with a resolution and fill, then by
 * SetFrame or SetPaperSize, and Crop returns a new image or nothing. Init has to come first
 * because it clears the size. A recording status bar, created before each checked crop, shows
 * which path was taken through the progress ranges it collects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame/CropFrame.h"
#include "tests/app/AppTestSupport.h"

using apptest::Grey;
using apptest::Rows;
using kelda::CCropFrame;

namespace {

// Values run from 1 at (0, 0) to 88 at (7, 5) without repeating, so a displaced pixel is noticed
// and neither fill, 0 or 0x77, can pass for a source pixel.
int Source(int x, int y) { return 16 * y + x + 1; }

std::unique_ptr<img::CDib> Pattern() { return Grey(8, 6, Source); }

class CropFrameTest : public apptest::AppTest {};

TEST_F(CropFrameTest, AFrameEqualToTheImageIsAPlainCopy) {
  auto source = Pattern();
  CCropFrame frame;
  frame.Init(300, 0);
  frame.SetFrame(POINT{4, 3}, 8, 6);
  apptest::RecordingStatusBar statusBar;
  auto result = frame.Crop(*source);
  ASSERT_TRUE(result);
  EXPECT_EQ(Rows(*result), Rows(*source));
  ASSERT_EQ(statusBar.ranges.size(), 1u);  // the frame's height, set when the bar is made
  EXPECT_EQ(statusBar.ranges[0].upper, 6);
}

// The frame's left edge is centre minus half the width. For centre 6 and width 8 it is 2, so
// source column 2 lands in column 0 (dx = -2) and the last two columns are fill.
TEST_F(CropFrameTest, PaddedFramesHoldTheSourceWhereItLies) {
  struct Case {
    POINT centre;
    int w, h;
    int dx, dy;  // where the source's pixel (0, 0) lands, source columns and rows cut off before it
  } cases[] = {
      {{0, 0}, 8, 6, 4, 3},     // centred on the corner: the bottom-right quarter
      {{6, 3}, 8, 6, -2, 0},    // beyond the right edge
      {{4, 5}, 4, 6, -2, -2},   // beyond the bottom
      {{4, 3}, 12, 10, 2, 2},   // larger on every side
  };
  for (const Case& c : cases) {
    auto source = Pattern();
    CCropFrame frame;
    frame.Init(300, 0x77);
    frame.SetFrame(c.centre, c.w, c.h);
    apptest::RecordingStatusBar statusBar;
    auto result = frame.Crop(*source);
    ASSERT_TRUE(result) << c.centre.x << "," << c.centre.y;
    // The fill's rows and the copy's rows twice (out of the source, into the frame).
    const int copied = std::min(6, c.centre.y - c.h / 2 + c.h) - std::max(0, c.centre.y - c.h / 2);
    ASSERT_EQ(statusBar.ranges.size(), 2u);
    // For centre (4, 5) and height 6 the frame starts at row 2 and shares rows 2 to 5 with the
    // source: 6 + 2 * 4 = 14 steps.
    EXPECT_EQ(statusBar.ranges[1].upper, c.h + 2 * copied);
    ASSERT_EQ(result->GetWidth(), c.w);
    ASSERT_EQ(result->GetHeight(), c.h);
    const auto rows = Rows(*result);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int sx = x - c.dx, sy = y - c.dy;
        const bool inside = sx >= 0 && sy >= 0 && sx < 8 && sy < 6;
        EXPECT_EQ(rows[y][x], inside ? Source(sx, sy) : 0x77) << c.centre.x << "," << c.centre.y << " " << x << "," << y;
      }
    EXPECT_EQ(apptest::GreyAt(*source, 0, 0), 1);  // the source is unchanged
  }
}

// The frame starts at (-16, -4), so the source lands in bytes 2 and 3 of rows 4 to 7. Only the
// pass with fill 0 can show where it landed, as fill 1 gives the same 0xFF bytes.
TEST_F(CropFrameTest, OneBitFill) {
  for (int fill : {1, 0}) {
    auto source = apptest::Mono(16, 4, 0xFF);
    CCropFrame frame;
    frame.Init(200, fill);
    frame.SetFrame(POINT{0, 0}, 32, 8);
    auto result = frame.Crop(*source);
    ASSERT_TRUE(result);
    const auto rows = Rows(*result);
    const BYTE pad = fill ? 0xFF : 0x00;
    for (int y = 0; y < 8; ++y)
      for (int b = 0; b < 4; ++b) EXPECT_EQ(rows[y][b], (y >= 4 && b >= 2) ? 0xFF : pad) << fill << " " << y << " " << b;
  }
}

TEST_F(CropFrameTest, ColourFillIsTheValuesColour) {
  auto source = std::make_unique<img::CDib24Bpp>();
  ASSERT_EQ(source->Create(2, 2, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(source->GetLineStride()), 0);
  for (int y = 0; y < 2; ++y) source->WriteLines(row.data(), 1);
  source->EndAccess(1);
  CCropFrame frame;
  frame.Init(100, 0x123456);
  frame.SetFrame(POINT{0, 0}, 4, 4);
  auto result = frame.Crop(*source);
  ASSERT_TRUE(result);
  const auto rows = Rows(*result);
  // The value's low byte comes first in the row, so 0x123456 is stored as 0x56, 0x34, 0x12.
  EXPECT_EQ(rows[0][0], 0x56);
  EXPECT_EQ(rows[0][1], 0x34);
  EXPECT_EQ(rows[0][2], 0x12);
  EXPECT_EQ(rows[3][3 * 3], 0x00);  // the source's black
}

TEST_F(CropFrameTest, FramesWhollyOutsideGiveNothing) {
  auto source = Pattern();
  CCropFrame frame;
  frame.Init(300, 0);
  for (POINT centre : {POINT{100, 3}, POINT{4, 100}, POINT{-50, 3}, POINT{4, -50}}) {
    frame.SetFrame(centre, 4, 4);
    apptest::RecordingStatusBar statusBar;
    EXPECT_FALSE(frame.Crop(*source)) << centre.x << "," << centre.y;
    // The bar is made, but no second range is set and no step taken: the crop gives up before
    // filling anything.
    EXPECT_EQ(statusBar.ranges.size(), 1u);
    EXPECT_EQ(statusBar.steps, 0);
  }
}

TEST_F(CropFrameTest, PaperSizes) {
  CCropFrame frame;
  frame.Init(300, 0);
  // 210 * 300 / 25.4 is 2480.3. The 297 mm side gives 3507.9 and is expected as 3507, so fractions
  // are cut off, not rounded.
  EXPECT_EQ(frame.MmToPixels(210), 2480);
  ASSERT_TRUE(frame.SetPaperSize(33234));  // JIS A4 landscape
  EXPECT_EQ(frame.GetSize().cx, 3507);
  EXPECT_EQ(frame.GetSize().cy, 2480);
  EXPECT_EQ(frame.GetCentre().x, 0);
  // These ids lie just outside the outermost rows checked below. A refused id must leave the
  // earlier size in place.
  EXPECT_FALSE(frame.SetPaperSize(33282));
  EXPECT_FALSE(frame.SetPaperSize(33225));
  EXPECT_EQ(frame.GetSize().cx, 3507);
  frame.Init(254, 0);
  EXPECT_EQ(frame.GetSize().cx, 0);
  struct Row {
    int id;
    double w, h;
  } rows[] = {{33226, 1250, 896},    {33229, 596, 860},     {33239, 364, 257},   {33240, 841, 1189},
              {33250, 1117.6, 863.6}, {33259, 215.9, 279.4}, {33260, 1066.8, 762}, {33265, 304.8, 228.6},
              {33266, 762, 1066.8},   {33271, 228.6, 304.8}, {33272, 1230, 880},  {33281, 240, 330}};
  for (const Row& r : rows) {
    const auto& paper = CCropFrame::kPapers[r.id - CCropFrame::kFirstPaperId];
    EXPECT_DOUBLE_EQ(paper.widthMm, r.w) << r.id;
    EXPECT_DOUBLE_EQ(paper.heightMm, r.h) << r.id;
  }
  // Landscape and portrait rows are each other turned.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(CCropFrame::kPapers[4 + i].widthMm, CCropFrame::kPapers[14 + i].heightMm);
    EXPECT_EQ(CCropFrame::kPapers[46 + i].widthMm, CCropFrame::kPapers[51 + i].heightMm);
  }
}

}  // namespace
