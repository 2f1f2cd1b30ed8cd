// The brightness and contrast dialog and the edge sharpening dialog driven headless, their results
// against the engines run directly.
#include "imagecmd/BrightnessContrastDialog.h"
#include "imagecmd/EdgeSharpeningDialog.h"
#include "imageops/ConvertBrightnessContrast.h"
#include "platform/ui/ControlItems.h"
#include "tests/imagecmd/BeforeAfterTestSupport.h"

namespace {

using namespace kelda;
using namespace kelda::brightness;
using ui::test::DialogDriver;

// Unsigned arithmetic wraps, so the pattern is the same on every run and the dialog and the engine
// can be compared pixel for pixel. The y + 3 keeps row 0 from being a plain product of x: at (0,
// 0) v is 3 * 40503 = 121509 = 0x1DAA5, which gives RGB(165, 218, 1).
COLORREF Noise(int x, int y) {
  const unsigned v = unsigned(x) * 2654435761u ^ unsigned(y + 3) * 40503u;
  return RGB(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Entry i is the grey of level i, so a pixel's palette index is also its brightness.
std::vector<COLORREF> GreyLevels() {
  std::vector<COLORREF> g;
  for (int i = 0; i < 256; ++i) g.push_back(RGB(i, i, i));
  return g;
}

// Owns the two 48 x 32 pages that the dialogs borrow by raw pointer. The pages are members and the
// dialogs are locals of a test, so a page outlives the dialog that reads it.
class AdjustDialogTest : public beforeaftertest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    colour_ = imagecmdtest::Full(48, 32, Noise);
    // The sum reaches 47 * 5 + 31 * 3 = 328, past the last palette entry; the remainder brings it
    // back to 72.
    grey_ = imagecmdtest::Indexed(48, 32, GreyLevels(), [](int x, int y) { return (x * 5 + y * 3) % 256; });
  }
  // The dialog does not get the page's kind from the page here: the caller must pass the one that
  // fits. The tests use 1 for the grey page, 2 for a palette page and 4 for the 24-bit page, and
  // hand the same 2 and 4 to the engine as paletteMode.
  std::unique_ptr<CBrightnessContrastDialog> Make(img::CDib* page, int kind) {
    auto dlg = std::make_unique<CBrightnessContrastDialog>();
    dlg->m_pSourceDib = page;
    dlg->m_nImageKind = kind;
    return dlg;
  }
  std::unique_ptr<img::CDib> colour_, grey_;
};

TEST_F(AdjustDialogTest, AGreyPageOpensWithOkDisabled) {
  auto dlg = Make(grey_.get(), 1);
  // The steps are registered first and run while DoModal has the dialog open, so the captured
  // dialog must live until DoModal returns.
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_FALSE(d.Visible(kRgb));
    EXPECT_FALSE(d.Visible(kWhitePoint));
    EXPECT_FALSE(d.Visible(kGammaReadout));
    EXPECT_TRUE(d.Visible(kWhiteLevel));
    d.SetText(kBrightness, "1");
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    EXPECT_EQ(d.Dlg().GetItemPos(kBrightnessSlider), 1);
    // OK follows the current values, not the fact that something was typed: going back to 0
    // disables it again.
    d.SetText(kBrightness, "0");
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    // A lone minus is typed on the way to a negative value: no message.
    d.SetText(kBrightness, "-");
    EXPECT_TRUE(h.Prompts().empty());
    d.SetText(kBrightness, "0");
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(AdjustDialogTest, ChannelsAndTheirReadouts) {
  auto dlg = Make(colour_.get(), 4);
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Visible(kWhiteLevel));
    // Each number is padded to three places, so 0 follows two spaces and 20 follows one.
    EXPECT_EQ(d.Text(kBrightnessReadout), "R:  0 G:  0 B:  0");
    d.Click(kRed);
    d.SetText(kBrightness, "20");
    EXPECT_EQ(dlg->m_nBrightnessRGB, (std::array<int, 3>{20, 0, 0}));
    EXPECT_EQ(d.Text(kBrightnessReadout), "R: 20 G:  0 B:  0");
    // One edit serves all the channels. Switching to green must load green's own 0, not leave
    // red's 20 standing.
    d.Click(kGreen);
    EXPECT_EQ(d.Text(kBrightness), "0");
    // RGB: a slider moved sets all three channels.
    d.Click(kRgb);
    d.SetPos(kBrightnessSlider, 10);
    // The slider's value replaces what the channels held: red goes from 20 to 10, not to 30.
    EXPECT_EQ(dlg->m_nBrightnessRGB, (std::array<int, 3>{10, 10, 10}));
    EXPECT_EQ(d.Text(kBrightnessReadout), "R: 10 G: 10 B: 10");
    EXPECT_EQ(dlg->m_nContrastRGB, (std::array<int, 3>{0, 0, 0}));
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(AdjustDialogTest, LevelsStayApart) {
  auto dlg = Make(grey_.get(), 1);
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    // White is set first so that the limit for black is known: asked for 100, black is held at 99,
    // one below white, and both its slider and its text are brought back to that value.
    d.SetPos(kWhiteLevelSlider, 100);
    d.SetPos(kBlackLevelSlider, 100);
    EXPECT_EQ(dlg->m_nBlackLevel, 99u);
    EXPECT_EQ(d.Dlg().GetItemPos(kBlackLevelSlider), 99);
    EXPECT_EQ(d.Text(kBlackLevel), "99");
    // Typed, black over white reaches OK and is refused there.
    d.SetText(kBlackLevel, "150");
    d.Click(ui::IDOK);
    EXPECT_EQ(LastPrompt(), "黒レベルには白レベルより小さい値を設定してください。");
    EXPECT_EQ(d.Focused(), kBlackLevel);
    EXPECT_TRUE(d.IsOpen());
    // The refusal comes before any conversion, so the count is still 0.
    EXPECT_EQ(dlg->ConversionCount(), 0);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(AdjustDialogTest, TwoPreviewsComputeOnceAndEqualTheEngine) {
  auto dlg = Make(colour_.get(), 4);
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    d.Click(kBlue);
    d.SetText(kGamma, "150");
    d.SetText(kContrast, "-30");
    d.Click(beforeafter::kPreview);
    d.Click(beforeafter::kPreview);
    // The second preview finds the values unchanged and reuses the first result. OK does the same,
    // which is why the count is still 1 after the dialog has closed.
    EXPECT_EQ(dlg->ConversionCount(), 1);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg->DoModal(), ui::IDOK);
  EXPECT_EQ(dlg->ConversionCount(), 1);
  imgops::ConvertDepthInfo info;
  info.height = 32;
  info.width = 48;
  info.bitsPerPixel = 24;
  // Index 2 is blue, in the R, G, B order of the dialog's own arrays, and matches the click on
  // kBlue. Red and green stay at the defaults of the info.
  info.gamma[2] = 150;
  info.contrast[2] = -30;
  info.paletteMode = 4;
  imgops::CConvertBrightnessContrast engine;
  ASSERT_TRUE(engine.Init(&info));
  // Both buffers hold a whole padded line with four bytes to spare, not just the 48 * 3 bytes of
  // pixels.
  std::vector<BYTE> in(size_t(colour_->GetLineStride()) + 4), out(in.size());
  std::vector<COLORREF> expected;
  colour_->BeginAccess(0, 0);
  for (int y = 0; y < 32; ++y) {
    colour_->ReadLines(in.data(), 1);
    engine.ConvertLine(out.data(), in.data());
    // A 24-bit line stores blue, green, red, so red is taken from offset 2. The pixels are
    // collected row by row, the order in which Pixels is compared.
    for (int x = 0; x < 48; ++x) expected.push_back(RGB(out[size_t(x) * 3 + 2], out[size_t(x) * 3 + 1], out[size_t(x) * 3]));
  }
  colour_->EndAccess(0);
  EXPECT_EQ(imagecmdtest::Pixels(*dlg->m_pResultDib), expected);
}

TEST_F(AdjustDialogTest, APalettePageGetsTheAdjustedPalette) {
  std::vector<COLORREF> colours = {RGB(10, 20, 30), RGB(200, 100, 50), RGB(90, 90, 90)};
  auto page = imagecmdtest::Indexed(20, 10, colours, [](int x, int) { return x % 3; });
  auto dlg = Make(page.get(), 2);
  h.OnModal(kTemplate, [&](DialogDriver& d) {
    d.SetText(kBrightness, "40");
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg->DoModal(), ui::IDOK);
  std::vector<RGBQUAD> pal(256);
  page->GetPalette(pal.data());
  imgops::ConvertDepthInfo info;
  info.height = 10;
  info.width = 20;
  info.bitsPerPixel = 8;
  info.paletteEntries = page->GetHeader()->GetColorCount();
  // No channel was clicked before typing, so the 40 is expected in all three channels.
  for (int& b : info.brightness) b = 40;
  info.palette = pal.data();
  info.paletteMode = 2;
  imgops::CConvertBrightnessContrast engine;
  // No line is converted after Init. The test relies on Init adjusting the colours in pal itself,
  // through info.palette, so pal must be filled before this call and stay alive after it.
  ASSERT_TRUE(engine.Init(&info));
  std::vector<RGBQUAD> got(256);
  dlg->m_pResultDib->GetPalette(got.data());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[size_t(i)].rgbRed, pal[size_t(i)].rgbRed) << i;
    EXPECT_EQ(got[size_t(i)].rgbBlue, pal[size_t(i)].rgbBlue) << i;
  }
  // Without this the comparison above would also hold for two palettes that nobody had changed.
  EXPECT_NE(got[0].rgbRed, 10);
}

// Edge sharpening

TEST_F(AdjustDialogTest, SharpeningTheSameThresholdTwiceSharpensOnce) {
  CEdgeSharpeningDialog dlg;
  dlg.m_pSourceDib = colour_.get();
  h.OnModal(sharpening::kTemplate, [&](DialogDriver& d) {
    d.SetText(sharpening::kThreshold, "20");
    EXPECT_EQ(d.Dlg().GetItemPos(sharpening::kSlider), 20);
    d.Click(beforeafter::kPreview);
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(dlg.SharpenCount(), 1);
    d.SetPos(sharpening::kSlider, 30);
    EXPECT_EQ(d.Text(sharpening::kThreshold), "30");
    EXPECT_EQ(ui::GetSliderPageSize(d.Dlg(), sharpening::kSlider), 10);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  // One sharpening at 20, shared by both previews, and one at 30, made by OK because the slider
  // had moved since.
  EXPECT_EQ(dlg.SharpenCount(), 2);
  // The reference is sharpened once, straight from the page. Equality shows that the second run
  // also started from the page and not from the result at 20.
  auto direct = colour_->Sharpen(3, nullptr, 30);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(imagecmdtest::Pixels(*dlg.m_pResultDib), imagecmdtest::Pixels(*direct));
}

TEST_F(AdjustDialogTest, WithAnAreaTheLastThresholdReturnsTheCopy) {
  imagecmdtest::RectArea area(RECT{4, 4, 20, 20});
  CEdgeSharpeningDialog dlg;
  dlg.m_pSourceDib = colour_.get();
  dlg.m_pArea = &area;
  h.OnModal(sharpening::kTemplate, [&](DialogDriver& d) {
    d.SetText(sharpening::kThreshold, "255");
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  // At 255 the engine is not run at all, yet there is a result image, and it equals the page.
  EXPECT_EQ(dlg.SharpenCount(), 0);
  EXPECT_EQ(imagecmdtest::Pixels(*dlg.m_pResultDib), imagecmdtest::Pixels(*colour_));
}

TEST_F(AdjustDialogTest, AThresholdOutOfRangeIsToldAtOnceAndAtThePreview) {
  CEdgeSharpeningDialog dlg;
  dlg.m_pSourceDib = colour_.get();
  h.OnModal(sharpening::kTemplate, [&](DialogDriver& d) {
    d.SetText(sharpening::kThreshold, "300");
    EXPECT_EQ(LastPrompt(), "0 から 255 までの整数を入力してください。");
    // Both messages have the same text, so the number of prompts is what proves that Preview gave
    // its own.
    const size_t told = h.Prompts().size();
    d.Click(beforeafter::kPreview);
    EXPECT_EQ(h.Prompts().size(), told + 1);
    EXPECT_EQ(LastPrompt(), "0 から 255 までの整数を入力してください。");
    EXPECT_EQ(dlg.SharpenCount(), 0);
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

}  // namespace
