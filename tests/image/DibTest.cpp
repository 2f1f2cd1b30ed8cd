/*
 * Exercises the smaller services of an image: defaults, bicubic weights, colour look-up, toggles,
 * tile arithmetic and the progress a copy reports. Create leaves the image open for writing, so
 * lines go in without a BeginAccess; EndAccess closes that write, and reading back takes
 * BeginAccess, ReadLines and EndAccess. The progress test installs a stub status bar host through
 * a static setter and takes it out again at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Raster.h"
#include "TestDib.h"
#include "platform/core/ProgressBar.h"

TEST(Dib, NewImageIsOneByOneWithoutHeader) {
  CTestDib dib(8);
  EXPECT_EQ(dib.GetWidth(), 1);
  EXPECT_EQ(dib.GetHeight(), 1);
  EXPECT_EQ(dib.GetHeader(), nullptr);
  EXPECT_EQ(dib.GetBitCount(), 0);
  EXPECT_EQ(dib.GetTileColumns(), 1);
  EXPECT_EQ(dib.GetReductionMode(), 2);
}

TEST(Dib, BicubicWeightsAreSharedAndExact) {
  // The table has 513 x 513 entries, indexed row * 513 + column, with distances in steps of 1/256
  // pixel: index 128 is 0.5. An entry is k(row) * k(column) * 256, so row 128, column 0 gives
  // 0.625 x 1 x 256 = 160.
  const int* w = CDib::GetBicubicWeights();
  EXPECT_EQ(w, CDib::GetBicubicWeights());
  EXPECT_EQ(w[0], 256);
  EXPECT_EQ(w[128 * 513], 160);        // k(0.5) = 0.625
  EXPECT_EQ(w[384 * 513], -32);        // k(1.5) = -0.125
  EXPECT_EQ(w[128 * 513 + 384], -20);  // 0.625 x -0.125 x 256, truncated toward zero
  EXPECT_EQ(w[256 * 513 + 3], 0);      // k(1) = 0
  // Index 512 is distance 2, where the kernel ends, so the last row and column hold zeros.
  for (int j = 0; j <= 512; ++j) {
    ASSERT_EQ(w[512 * 513 + j], 0);
    ASSERT_EQ(w[j * 513 + 512], 0);
    ASSERT_EQ(w[j * 513 + 77], w[77 * 513 + j]);
  }
}

TEST(Dib, PaletteColourHelpers) {
  CTestDib dib(8);
  std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
  pal[1] = RGBQUAD{10, 20, 30, 0};
  pal[2] = RGBQUAD{10, 20, 30, 0};  // as close as entry 1
  pal[3] = RGBQUAD{200, 100, 50, 0};
  ASSERT_EQ(dib.Create(4, 4, pal.data(), 0, 0, 0, 0, 0, 0), 1);
  // RGBQUAD lists blue first and RGB() red first, so entry 1 is RGB(30, 20, 10). Entries 1 and 2
  // tie and the lower index wins.
  EXPECT_EQ(dib.ColorToValue(RGB(30, 20, 10)), 1);
  EXPECT_EQ(dib.ColorToValue(RGB(52, 99, 201)), 3);
  EXPECT_EQ(dib.ValueToColor(3), RGB(50, 100, 200));
  EXPECT_EQ(dib.ValueToColor(256), CDib::kNoColor);
  EXPECT_EQ(dib.ValueToColor(-1), CDib::kNoColor);
  // The setters return the value they replace, or -1 when they refuse; a refusal leaves the old
  // value, so 3 survives the next two calls.
  EXPECT_EQ(dib.SetForeValue(3), 0);
  EXPECT_EQ(dib.SetForeValue(-1), -1);
  EXPECT_EQ(dib.SetForeValue(256), -1);
  EXPECT_EQ(dib.GetForeValue(), 3);
  EXPECT_EQ(dib.GetForeColor(), RGB(50, 100, 200));
  EXPECT_EQ(dib.SetForeColor(RGB(30, 20, 10)), 3);
  EXPECT_EQ(dib.GetForeValue(), 1);
  // Unlike ColorToValue, which settles for the nearest entry, SetForeColor refuses a colour that
  // the palette lacks.
  EXPECT_EQ(dib.SetForeColor(RGB(1, 2, 3)), -1);
  std::vector<RGBQUAD> out(256);
  EXPECT_EQ(dib.GetPalette(out.data()), 1);
  EXPECT_EQ(out[3].rgbBlue, 200);
  EXPECT_EQ(dib.GetPalette(nullptr), 0);
  dib.EndAccess(0);

  CTestDib rgb(24);
  ASSERT_EQ(rgb.Create(4, 4, 0), 1);
  // A 24-bit value has red in its high byte, the reverse of the order inside RGB().
  EXPECT_EQ(rgb.ColorToValue(RGB(0x12, 0x34, 0x56)), 0x123456);
  EXPECT_EQ(rgb.GetPalette(out.data()), 0);
  EXPECT_EQ(rgb.SetForeValue(0), -1);
  rgb.EndAccess(0);
}

TEST(Dib, TogglesFlipStateAndPendingFlags) {
  CTestDib dib(1);
  ASSERT_EQ(dib.Create(10, 1, 0), 1);
  BYTE row[4] = {0xA5, 0x80, 0, 0};
  ASSERT_EQ(dib.WriteLines(row, 1), 1);
  dib.EndAccess(1);
  // A toggle returns the state before the flip, so two calls give 0, then 1, and cancel out.
  EXPECT_EQ(dib.ToggleMirror(), 0);
  EXPECT_EQ(dib.ToggleMirror(), 1);
  EXPECT_EQ(dib.IsMirrored(), 0);
  EXPECT_EQ(dib.ToggleNegative(), 0);
  ASSERT_EQ(dib.BeginAccess(0, 0), 1);
  BYTE out[4] = {0, 0, 0xEE, 0xEE};
  ASSERT_EQ(dib.ReadLines(out, 1), 1);
  dib.EndAccess(1);
  // The ten pixels 10100101 10 invert to 01011010 01, which is 0x5A, 0x40.
  EXPECT_EQ(out[0], 0x5A);
  EXPECT_EQ(out[1], 0x40) << "the 6 unused bits stay 0";
}

TEST(Dib, TileIndexAndHelpers) {
  CTestDib dib(8);
  ASSERT_EQ(dib.Create(513, 512, 0), 1);
  EXPECT_EQ(dib.GetTileColumns(), 2);
  EXPECT_EQ(dib.GetTileRows(), 1);
  // Tiles are 512 pixels wide, so column 512 opens the second tile; 514 lies outside the 513-pixel
  // image.
  EXPECT_EQ(dib.GetTileIndexAt(POINT{512, 0}).x, 1);
  EXPECT_EQ(dib.GetTileIndexAt(POINT{511, 0}).x, 0);
  EXPECT_EQ(dib.GetTileIndexAt(POINT{514, 0}).x, -1);
  dib.EndAccess(0);
  // The result is the sum of the channel differences, 2 + 2 + 0 = 4, or -1 once one channel
  // differs by more than the tolerance.
  EXPECT_EQ(CDib::CompareColorTolerance(RGB(10, 20, 30), RGB(12, 18, 30), 2), 4);
  EXPECT_EQ(CDib::CompareColorTolerance(RGB(10, 20, 30), RGB(13, 20, 30), 2), -1);
  // Halves are cut toward zero: -1.5 becomes -1, 2.5 becomes 2 and 3.5 becomes 3.
  const RECT r = CDib::ScaleRect(RECT{-3, 5, 7, 9}, 0.5);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  dib.SetReductionMode(3);
  EXPECT_EQ(dib.GetReductionMode(), 3);
  // Mode 0 brings back 2, the mode of a new image.
  dib.SetReductionMode(0);
  EXPECT_EQ(dib.GetReductionMode(), 2);
}

namespace {
// Adds up the DeltaPos steps and ignores the other ways to move.
struct CountingControl : plat::IProgressControl {
  int pos = 0;
  void SetRange32(int, int) override {}
  int SetStep(int) override { return 0; }
  int DeltaPos(int d) override { return std::exchange(pos, pos + d); }
  int GetPos() const override { return pos; }
  int StepIt() override { return 0; }
  void SetVisible(bool) override {}
  bool IsVisible() const override { return true; }
  void MoveTo(const RECT&) override {}
};
struct Host : plat::IStatusBarHost {
  CountingControl* control = nullptr;
  void SetText(const std::string&) override {}
  void UpdateNow() override {}
  int TextWidth(const std::string&) override { return 0; }
  RECT PaneRect(int) override { return RECT{0, 0, 100, 20}; }
  std::unique_ptr<plat::IProgressControl> CreateProgressControl(int, bool, std::function<void()>) override {
    auto c = std::make_unique<CountingControl>();
    // A borrowed pointer: the caller owns the control, so the test must read it while the bar
    // still exists.
    control = c.get();
    return c;
  }
  std::string LoadString(unsigned) override { return {}; }
};
}  // namespace

TEST(Dib, DuplicateAdvancesProgressByTheImageHeight) {
  Host host;
  plat::CProgressBar::SetStatusBarHost(&host);
  CTestDib dib(8);
  ASSERT_EQ(dib.Create(600, 1300, 0), 1);
  std::vector<BYTE> buf(600 * 1300);
  ASSERT_EQ(dib.WriteLines(buf.data(), 1300), 1300);
  dib.EndAccess(1);
  {
    plat::CProgressBar bar("copy", 100, 1300, false);
    auto copy = dib.Duplicate(&bar);
    ASSERT_TRUE(copy);
    // The 1300 rows span three tile rows of 512, 512 and 276, and the steps must still add up to
    // the height.
    EXPECT_EQ(host.control->pos, 1300);
  }
  // The host is a local variable, so the static pointer must not outlive it.
  plat::CProgressBar::SetStatusBarHost(nullptr);
}
