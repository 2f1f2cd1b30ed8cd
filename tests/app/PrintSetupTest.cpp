// The page setup: the options' controls as they follow one another, the percentage check at OK,
// what Cancel and the print button keep, and the preview's pixels.

#include <gtest/gtest.h>

#include "app/KeldaStrings.h"
#include "app/PrintLayout.h"
#include "app/PrintSetupDialog.h"
#include "platform/print/test/FakePrintSystem.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrintTestSupport.h"

namespace {

using kelda::CPrintSetupDialog;
using D = CPrintSetupDialog;
using apptest::ScopedPrintOptions;
using plat::test::FakePrintSystem;

// Runs the modal page setup and checks what it leaves in the shared print options. OnModal has to
// come before RunPageSetup, because that call opens the dialog, lets the registered handler work
// its controls and returns once the handler has closed it. ScopedPrintOptions gives each test its
// starting values and forgets the printer, so a dialog starts from the fake system's default,
// "office", unless the test stores another. The last test compares the drawn preview with the
// place the layout code computes.
struct Fixture : apptest::PrintFixture {
  Fixture() : PrintFixture({FakePrintSystem::Make("office", true, 600), FakePrintSystem::Make("other", false, 300)}) {}
};

TEST(PrintSetup, TheDirectBoxSwitchesTheOtherOptions) {
  Fixture f;
  ScopedPrintOptions options(2, 250, FALSE, TRUE, 1);
  auto image = apptest::Mono(800, 400, 0xFF);
  f.h.OnModal(D::IDD, [](ui::test::DialogDriver& d) {
    auto& dlg = static_cast<D&>(d.Dlg());
    EXPECT_EQ(d.Dlg().GetItemCount(D::kScale), 3);
    EXPECT_EQ(d.Text(D::kPercent), "250");
    EXPECT_TRUE(d.Enabled(D::kPercentSpin));
    EXPECT_FALSE(d.Enabled(D::kCommand));
    EXPECT_EQ(d.Checked(D::kCentre), 1);
    // The papers and sources of the kept printer's destination.
    EXPECT_EQ(d.Dlg().GetItemCount(D::kPaperSize), 2);
    EXPECT_EQ(d.Dlg().GetItemCount(D::kPaperSource), 2);

    ASSERT_TRUE(d.Click(D::kDirect));
    // The scale list is emptied, not just disabled, and the members fall back from 2 and 250 to 0
    // and 100 at once, without waiting for OK.
    EXPECT_EQ(d.Dlg().GetItemCount(D::kScale), 0);
    EXPECT_FALSE(d.Enabled(D::kScale));
    EXPECT_EQ(dlg.m_nScaleMode, 0);
    EXPECT_EQ(dlg.m_nPercent, 100);
    EXPECT_TRUE(d.Enabled(D::kCommand));
    EXPECT_EQ(d.Dlg().GetItemText(D::kCommand), "VX-RL");
    EXPECT_FALSE(d.Enabled(D::kCentre));
    EXPECT_EQ(d.Checked(D::kCentre), 0);
    EXPECT_TRUE(d.Select(D::kCommand, 2));
    EXPECT_EQ(dlg.m_nCommand, 2);

    // Switching off again enables the controls but does not bring back the starting mode 2 and 250
    // percent: the scale stays at fit to paper.
    ASSERT_TRUE(d.Click(D::kDirect));
    EXPECT_TRUE(d.Enabled(D::kScale));
    EXPECT_EQ(d.Dlg().GetItemText(D::kScale), "用紙にあわせる");
    EXPECT_FALSE(d.Enabled(D::kCommand));
    EXPECT_TRUE(d.Enabled(D::kCentre));
    EXPECT_TRUE(d.Click(ui::IDOK));
  });
  auto dlg = std::make_unique<CPrintSetupDialog>(image.get(), nullptr, 400, 0, nullptr);
  EXPECT_EQ(kelda::RunPageSetup(*dlg), ui::IDOK);
  const kelda::PrintOptions& o = kelda::ThePrintOptions();
  EXPECT_EQ(o.m_nPrintScale, 0);
  EXPECT_EQ(o.m_nPrintScaleSize, 100);
  EXPECT_FALSE(o.m_bPrintDirect);
  // Command 2 is kept although direct printing was off again at OK.
  EXPECT_EQ(o.m_nPrintCommand, 2);
  ASSERT_TRUE(o.m_hDevNames);
  // The test chose no printer; this is the default the dialog took by itself.
  EXPECT_EQ(o.m_hDevNames->device, "office");
}

TEST(PrintSetup, PercentOutsideItsRangeChangesNothingAndOkRefuses) {
  Fixture f;
  ScopedPrintOptions options(2, 250, FALSE, FALSE, 0);
  auto image = apptest::Mono(800, 400, 0xFF);
  f.h.OnModal(D::IDD, [](ui::test::DialogDriver& d) {
    auto& dlg = static_cast<D&>(d.Dlg());
    // Real size after the given magnification puts the percentage back to 100.
    ASSERT_TRUE(d.Select(D::kScale, 1));
    EXPECT_EQ(dlg.m_nPercent, 100);
    EXPECT_FALSE(d.Enabled(D::kPercent));
    ASSERT_TRUE(d.Select(D::kScale, 2));
    EXPECT_EQ(d.Text(D::kPercent), "100");
    // 24 and 401 lie one outside the allowed 25 to 400; each leaves the last valid value, 100, in
    // place.
    for (const char* text : {"24", "401"}) {
      d.SetText(D::kPercent, text);
      EXPECT_EQ(dlg.m_nPercent, 100) << text;
    }
    d.SetText(D::kPercent, "400");
    EXPECT_EQ(dlg.m_nPercent, 400);
    d.SetText(D::kPercent, "24");
    // The click itself succeeds, but the check of the text "24" keeps the dialog open and selects
    // the text for retyping.
    EXPECT_TRUE(d.Click(ui::IDOK));
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.Focused(), D::kPercent);
    EXPECT_EQ(d.Selected(D::kPercent), "24");
    EXPECT_TRUE(d.Click(ui::IDCANCEL));
  });
  auto dlg = std::make_unique<CPrintSetupDialog>(image.get(), nullptr, 400, 0, nullptr);
  // Cancel keeps the options but the printer the dialog leaves.
  EXPECT_EQ(kelda::RunPageSetup(*dlg), ui::IDCANCEL);
  // One prompt in all: a value out of range is reported at OK, not while it is typed.
  ASSERT_EQ(f.h.Prompts().size(), 1u);
  EXPECT_EQ(f.h.Prompts().Last().text, "25 から 400 までの整数を入力してください。");
  // The dialog went through mode 1 with 100 and mode 2 with 400, yet the starting 2 and 250 stand.
  EXPECT_EQ(kelda::ThePrintOptions().m_nPrintScale, 2);
  EXPECT_EQ(kelda::ThePrintOptions().m_nPrintScaleSize, 250);
  // ScopedPrintOptions had freed the names, so these come from the cancelled dialog.
  EXPECT_TRUE(kelda::ThePrintOptions().m_hDevNames);
}

TEST(PrintSetup, ThePrintButtonClosesAsOkAndCancelKeepsTheChosenPrinter) {
  Fixture f;
  ScopedPrintOptions options(0, 100, FALSE, FALSE, 0);
  auto image = apptest::Mono(800, 400, 0xFF);
  // Stands in for the printer's own properties dialog; the 3 copies it sets must arrive in the
  // kept mode.
  f.h.printerProperties = [](const plat::PrintNames& names, plat::PrintMode& mode) {
    EXPECT_EQ(names.device, "office");
    mode.copies = 3;
    return ui::IDOK;
  };
  f.h.OnModal(D::IDD, [](ui::test::DialogDriver& d) {
    // Landscape is chosen before the properties are opened, so the later check also shows that
    // they do not lose it.
    EXPECT_TRUE(d.Click(D::kLandscape));
    EXPECT_TRUE(d.Click(D::kPrinterButton));
    EXPECT_TRUE(d.Click(D::kCentre));
    EXPECT_TRUE(d.Click(D::kPrintNow));
  });
  auto dlg = std::make_unique<CPrintSetupDialog>(image.get(), nullptr, 400, 0, nullptr);
  EXPECT_EQ(kelda::RunPageSetup(*dlg), ui::IDOK);
  EXPECT_TRUE(dlg->m_bPrintNow);
  // A reference to the shared options, so the checks after the second dialog see what that one
  // left.
  const kelda::PrintOptions& o = kelda::ThePrintOptions();
  EXPECT_TRUE(o.m_bPrintCenter);
  ASSERT_TRUE(o.m_hDevMode);
  EXPECT_TRUE(o.m_hDevMode->Landscape());
  EXPECT_EQ(o.m_hDevMode->copies, 3);

  f.h.OnModal(D::IDD, [](ui::test::DialogDriver& d) {
    EXPECT_TRUE(d.Click(D::kPortrait));
    EXPECT_TRUE(d.Click(D::kCentre));
    EXPECT_TRUE(d.Click(ui::IDCANCEL));
  });
  dlg = std::make_unique<CPrintSetupDialog>(image.get(), nullptr, 400, 0, nullptr);
  EXPECT_EQ(kelda::RunPageSetup(*dlg), ui::IDCANCEL);
  // Cancel drops the centring click but keeps the portrait orientation, which is part of the
  // printer's mode.
  EXPECT_TRUE(o.m_bPrintCenter);
  EXPECT_FALSE(o.m_hDevMode->Landscape());
}

TEST(PrintSetup, APrinterGoneSinceIsForgottenForTheDefault) {
  Fixture f;
  ScopedPrintOptions options(0, 100, FALSE, FALSE, 0);
  // Stored after ScopedPrintOptions is built, as its constructor frees the printer.
  kelda::ThePrintOptions().m_hDevNames = std::make_unique<plat::PrintNames>(plat::PrintNames{"x", "gone", "x", false});
  kelda::ThePrintOptions().m_hDevMode = std::make_unique<plat::PrintMode>();
  f.h.OnModal(D::IDD, [](ui::test::DialogDriver& d) {
    EXPECT_EQ(static_cast<D&>(d.Dlg()).m_hDevNames->device, "office");
    EXPECT_TRUE(d.Click(ui::IDCANCEL));
  });
  CPrintSetupDialog dlg(nullptr, nullptr, 0, 0, nullptr);
  EXPECT_EQ(kelda::RunPageSetup(dlg), ui::IDCANCEL);
}

// The preview's pixels: black where the image lands on the sample page, white around it.
TEST(PrintSetup, ThePreviewPlacesTheImageByTheOptions) {
  Fixture f;
  auto image = apptest::Mono(2000, 1000, 0xFF);
  struct Case {
    int scale;
    BOOL centre;
  };
  for (Case c : {Case{0, TRUE}, Case{0, FALSE}, Case{1, TRUE}}) {
    ScopedPrintOptions options(c.scale, 100, FALSE, c.centre, 0);
    f.h.OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      auto& dlg = static_cast<D&>(d.Dlg());
      const RECT page = dlg.SampleRect();
      ASSERT_GT(page.right - page.left, 50);
      kelda::PreviewLayoutInput in;
      in.page = page;
      // A4 with 5 mm edges at 600 dpi.
      in.printableWidth = 4724;
      // The sheet less its edges is 200 by 287 mm: 200 / 25.4 * 600 gives 4724 dots across, 287 /
      // 25.4 * 600 gives 6780 down.
      in.printableHeight = 6780;
      in.dpiX = in.dpiY = 600;
      in.imageWidth = 2000;
      in.imageHeight = 1000;
      in.resolution = 200;
      in.scaleMode = c.scale;
      in.centre = c.centre;
      const RECT dest = kelda::PlaceOnPreview(in).dest;
      plat::CBitmap& px = d.Dlg().ItemDC(D::kSample)->Surface();
      // The mask drops the top byte so that only the colour is compared.
      auto black = [&](int x, int y) { return (px.GetPixel(x, y) & 0xFFFFFF) == 0; };
      EXPECT_TRUE(black((dest.left + dest.right) / 2, (dest.top + dest.bottom) / 2)) << c.scale;
      EXPECT_TRUE(black(dest.left + 1, dest.top + 1)) << c.scale;
      EXPECT_TRUE(black(dest.right - 2, dest.bottom - 2)) << c.scale;
      // The outer probes run only where some of the page is left beside the image; a pixel past
      // the page's edge would say nothing about the placement.
      if (dest.top > page.top + 1) EXPECT_FALSE(black(dest.left + 1, dest.top - 2)) << c.scale;
      if (dest.bottom < page.bottom - 1) EXPECT_FALSE(black(dest.left + 1, dest.bottom + 1)) << c.scale;
      if (dest.right < page.right - 1) EXPECT_FALSE(black(dest.right + 1, dest.top + 1)) << c.scale;
      // The image is twice as wide as high, so on an upright page the width limits it: 4724 dots
      // across, 2362 down.
      if (c.scale == 0) EXPECT_EQ(dest.right - dest.left, page.right - page.left);
      // Real size asks for 2000 / 200 * 600 = 6000 dots across, more than the 4724 there are; the
      // height is at most 5 * 600 = 3000, below half of 6780.
      if (c.scale == 1) {
        // 10 by 5 inches on a printable area 7.9 inches wide: across the whole width, less than half high.
        EXPECT_EQ(dest.right - dest.left, page.right - page.left);
        EXPECT_LT(2 * (dest.bottom - dest.top), page.bottom - page.top);
      }
      EXPECT_TRUE(d.Click(ui::IDCANCEL));
    });
    // The 200 is the image's resolution and has to match in.resolution for the computed and the
    // drawn placement to agree.
    CPrintSetupDialog dlg(image.get(), nullptr, 200, 0, nullptr);
    EXPECT_EQ(kelda::RunPageSetup(dlg), ui::IDCANCEL);
  }
}

}  // namespace
