// The print page of copy mode alone over a settings record, on a print system in memory: the
// printer choice, the paper list, the scale and margin entries, the check before a scan.

#include <gtest/gtest.h>

#include <memory>

#include "app/FrameOptions.h"
#include "platform/print/test/FakePrintSystem.h"
#include "platform/ui/test/Harness.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanPrintDialog.h"

namespace {

using Page = scan::CScanPrintDialog;

// The tests run the print page as a child window with no dialog around it and judge it by the
// settings record, the control texts and the prompts it raised. A test first fills the settings
// and, where needed, the printers and the paper unit, because MakePage hands the page a pointer to
// that record and creation already reads it. After that a DialogDriver makes the user's entries,
// which the page writes back to the same record.
class PrintPageTest : public ::testing::Test {
 protected:
  PrintPageTest() {
    fake_.destinations = {plat::test::FakePrintSystem::Make("first", false, 300),
                          plat::test::FakePrintSystem::Make("pages", true, 600)};
    // The frame options outlive a test, so the unit is kept here and put back by the destructor;
    // otherwise the inch test would change the tests that run after it.
    oldUnit_ = kelda::GetFrameOptions().paperUnit;
    settings_.m_nResolution = 400;
    settings_.m_nScale = 100;
    settings_.m_nCopies = 1;
    settings_.m_bOffsetCenter = 1;
  }
  ~PrintPageTest() override { kelda::GetFrameOptions().paperUnit = oldUnit_; }
  // The model and the settings pointer must be in place before CreateChild. An EXPECT is used
  // because an ASSERT can't stand in a function that returns a value.
  std::unique_ptr<Page> MakePage() {
    auto page = std::make_unique<Page>();
    page->m_nModel = 61;
    page->m_pSettings = &settings_;
    EXPECT_TRUE(page->CreateChild(nullptr));
    return page;
  }
  std::string Text(int id) const { return std::string(scan::ScanStrings().Get(static_cast<uint32_t>(id))); }
  // With no prompt this gives an empty string, so a comparison fails normally instead of reading
  // the last entry of an empty list.
  std::string LastPrompt() { return h_.Prompts().empty() ? std::string() : h_.Prompts().Last().text; }

  ui::test::Harness h_;
  plat::test::FakePrintSystem fake_;
  scan::CScanSettings settings_;
  int oldUnit_ = 0;
};

TEST_F(PrintPageTest, AStoredPrinterThatIsGoneGivesTheFirstWithItsDefaults) {
  settings_.m_strPrinter = "gone";
  // This size belongs to the missing printer and must not survive: the page has to end up on the
  // A4 of the first printer's defaults.
  settings_.m_nPrintPaperSize = 12345;
  auto page = MakePage();
  EXPECT_TRUE(page->HasPrinter());
  EXPECT_EQ(page->m_nPrinterCount, 2);
  EXPECT_EQ(page->m_nCurPrinter, 0);
  EXPECT_EQ(settings_.m_strPrinter, "first");
  ASSERT_NE(settings_.LockDevMode(), nullptr);
  EXPECT_EQ(*settings_.LockDevMode(), fake_.destinations[0].defaultMode);
  EXPECT_EQ(settings_.LockDevNames()->port, "fake:/first");
  // The paper of the printer's settings, and its metrics.
  EXPECT_EQ(page->GetItemText(Page::IDC_PAPER), "iso_a4_210x297mm");
  EXPECT_EQ(settings_.m_nPrintLogPixels, 300);
  EXPECT_DOUBLE_EQ(settings_.m_dPrintPaperWidth, 210);
  EXPECT_GT(settings_.m_dPrintPixelScale, 0);

  // Another printer: its names, defaults and metrics.
  ui::test::DialogDriver p(*page);
  ASSERT_TRUE(p.Select(Page::IDC_PRINTER, 1));
  EXPECT_EQ(settings_.m_strPrinter, "pages");
  EXPECT_EQ(settings_.m_nPrintLogPixels, 600);
  EXPECT_EQ(settings_.m_nPrintPaperSize, plat::DMPAPER_A4);
  // The letter paper goes into the printer's settings.
  ASSERT_TRUE(p.Select(Page::IDC_PAPER, 1));
  EXPECT_EQ(settings_.m_nPrintPaperSize, plat::DMPAPER_LETTER);
  EXPECT_EQ(settings_.LockDevMode()->paperSize, plat::DMPAPER_LETTER);
  // The printer's settings count in tenths of a millimetre, the record in millimetres: 8.5 inches
  // are 215.9 mm, stored as 2159, and 11 inches are 279.4 mm.
  EXPECT_EQ(settings_.LockDevMode()->paperWidth, 2159);
  EXPECT_DOUBLE_EQ(settings_.m_dPrintPaperLength, 279.4);
}

TEST_F(PrintPageTest, NoPrinterLeavesThePageEmpty) {
  fake_.destinations.clear();
  auto page = MakePage();
  EXPECT_FALSE(page->HasPrinter());
  EXPECT_EQ(page->GetItemCount(Page::IDC_PRINTER), 0);
  EXPECT_EQ(settings_.m_dPrintPixelScale, 0) << "no metrics: an empty layout";
}

TEST_F(PrintPageTest, ScaleEntriesAndTheFit) {
  settings_.m_strPrinter = "pages";
  auto page = MakePage();
  ui::test::DialogDriver p(*page);
  EXPECT_EQ(page->GetItemCount(Page::IDC_SCALE), 5);
  EXPECT_EQ(p.Text(Page::IDC_SCALE), "100");
  p.SetText(Page::IDC_SCALE, "3");
  EXPECT_EQ(settings_.m_nScale, 100) << "3 is not stored";
  p.SetText(Page::IDC_SCALE, "30");
  EXPECT_EQ(settings_.m_nScale, 30);
  EXPECT_NEAR(settings_.m_dPrintScale, 0.3, 1e-12);
  // An entry above 400 leaves the last good value, 30, and raises no prompt while typing.
  // ValidateSettings then judges the text still in the box, so it fails although the stored scale
  // is in range.
  p.SetText(Page::IDC_SCALE, "500");
  EXPECT_EQ(settings_.m_nScale, 30);
  EXPECT_TRUE(h_.Prompts().empty());
  EXPECT_FALSE(page->ValidateSettings());
  EXPECT_EQ(LastPrompt(), scan::ScanStrings().Format(1118, 25, 400));
  EXPECT_EQ(p.Focused(), Page::IDC_SCALE);

  ASSERT_TRUE(p.Click(Page::IDC_SCALE_FIT));
  EXPECT_TRUE(settings_.m_bScaleFit);
  EXPECT_FALSE(p.Enabled(Page::IDC_SCALE));
  EXPECT_EQ(page->GetItemCount(Page::IDC_SCALE), 0);
  // A4 at 400 dpi onto the A4 printable area of 600 ppi with 5 mm edges.
  const double v = std::min(4724.0 / 3307, 6778.0 / 4677);
  // The smaller ratio decides: 4724 / 3307 is 1.428 and 6778 / 4677 is 1.449. Then 1.428 x 400 /
  // 600 x 100 is 95.2, truncated to 95.
  EXPECT_EQ(p.Text(Page::IDC_SCALE), std::to_string(static_cast<int>(v * 400 / 600 * 100)));
  h_.Prompts().Clear();
  EXPECT_TRUE(page->ValidateSettings());
}

TEST_F(PrintPageTest, MarginsInInchesAndTheirEntries) {
  kelda::GetFrameOptions().paperUnit = 1;
  settings_.m_strPrinter = "pages";
  settings_.m_bOffsetCenter = 0;
  settings_.m_dPrintOffsetLeft = 10;
  auto page = MakePage();
  ui::test::DialogDriver p(*page);
  // 10 mm / 25.4 is 0.3937 inches, shown with two decimals.
  EXPECT_EQ(p.Text(Page::IDC_LEFT), "0.39");
  EXPECT_EQ(p.Text(Page::IDC_LEFT_UNIT), Text(295));
  p.SetText(Page::IDC_LEFT, "-");
  EXPECT_TRUE(h_.Prompts().empty()) << "a lone sign may still become a number";
  EXPECT_DOUBLE_EQ(settings_.m_dPrintOffsetLeft, 10);
  p.SetText(Page::IDC_LEFT, "a");
  ASSERT_EQ(h_.Prompts().size(), 1u);
  EXPECT_EQ(LastPrompt(), Text(1119));
  p.SetText(Page::IDC_LEFT, "1");
  // The record stays in millimetres whatever the unit shown. The margin is in printer pixels: one
  // inch at the 600 ppi of "pages".
  EXPECT_DOUBLE_EQ(settings_.m_dPrintOffsetLeft, 25.4);
  EXPECT_EQ(settings_.m_nPrintMarginLeft, 600);
  p.SetText(Page::IDC_TOP, "70");  // beyond 1524 mm
  // Cleared after the entry, so that the prompt read below can only come from the validation. Its
  // limits are given in the shown unit: 1524 mm are 60 inches.
  h_.Prompts().Clear();
  EXPECT_FALSE(page->ValidateSettings());
  EXPECT_EQ(LastPrompt(), scan::ScanStrings().Format(1297, 0.0, 60.0));
  // Centred: the margins are emptied, disabled and count as 0.
  ASSERT_TRUE(p.Click(Page::IDC_CENTER));
  EXPECT_FALSE(p.Enabled(Page::IDC_LEFT));
  EXPECT_EQ(p.Text(Page::IDC_LEFT), "");
  h_.Prompts().Clear();
  // The 70 inches entered for the top no longer count, so the same check now passes.
  EXPECT_TRUE(page->ValidateSettings());
  EXPECT_EQ(settings_.m_dPrintOffsetLeft, 0);
}

TEST_F(PrintPageTest, CopiesOutsideTheirRangeAreRefusedByTheFramework) {
  settings_.m_strPrinter = "pages";
  auto page = MakePage();
  ui::test::DialogDriver p(*page);
  p.SetText(Page::IDC_COPIES, "1000");
  EXPECT_FALSE(page->ValidateSettings());
  EXPECT_EQ(p.Focused(), Page::IDC_COPIES);
  p.SetText(Page::IDC_COPIES, "3");
  h_.Prompts().Clear();
  EXPECT_TRUE(page->ValidateSettings());
  // The fixture starts with 1 copy, so the 3 must come from the entry.
  EXPECT_EQ(settings_.m_nCopies, 3);
}

}  // namespace
