// The scan settings' printer: its records against the print system's printers, the stored block
// in the profile, the printer context, and the print layout and bands of a copy.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Profile.h"
#include "platform/print/test/FakePrintSystem.h"
#include "scan/ScanPrintLayout.h"
#include "scan/ScanPrinter.h"
#include "scan/ScanSettings.h"
#include "tests/scan/ScanTestSupport.h"

using namespace scan;

namespace {

// Checks how the scan settings turn a printer name and an optional stored print mode into a mode
// block, device names and a printer context, and how an image is then placed on the page and cut
// into bands. The printer tests use a fake print system with two printers, "pages" at 600 dpi and
// "other" at 300; CreateDevMode or LoadFromProfile fills the blocks and the Lock calls show the
// result. The layout tests need no printer: they set resolution and printable area by hand, and
// CalcPrintLayout writes source rectangle, scale and margins back into the same settings.
class PrinterSetupTest : public ::testing::Test {
 protected:
  PrinterSetupTest() {
    fake_.destinations = {plat::test::FakePrintSystem::Make("pages", true, 600),
                          plat::test::FakePrintSystem::Make("other", false, 300)};
  }
  // A stored block of another printer driver version, letter landscape at 300 dpi.
  static plat::PrintMode StoredOfOtherVersion(int16_t paper, uint32_t fields) {
    // The values are picked so that their origin shows after a merge: 1000 by 1500 is neither A4
    // nor letter, and the paper name belongs to no driver here. Only the paper number and the
    // field flags vary between cases.
    plat::PrintMode m;
    m.deviceName = "pages";
    m.driverVersion = 7;
    m.fields = fields;
    m.orientation = plat::DMORIENT_LANDSCAPE;
    m.paperSize = paper;
    m.paperWidth = 1000;
    m.paperLength = 1500;
    m.printQuality = 300;
    m.copies = 4;
    m.paperName = "another driver's name";
    return m;
  }

  // The settings find these printers without being handed the fake, even through a static
  // function, so it has to exist while they are used. Declared before s_, it is built first and
  // destroyed last.
  plat::test::FakePrintSystem fake_;
  CScanSettings s_;
};

TEST_F(PrinterSetupTest, EqualVersionsTakeTheStoredBlockWhole) {
  // Starting from a copy of the printer's own default keeps its driver version, which is what
  // makes the versions equal. Everything changed below, the paper name included, must then come
  // back untouched.
  plat::PrintMode stored = fake_.destinations[0].defaultMode;
  stored.copies = 3;
  stored.orientation = plat::DMORIENT_LANDSCAPE;
  stored.paperSize = plat::DMPAPER_LETTER;
  stored.paperName = "na_letter_8.5x11in";
  s_.CreateDevMode("pages", &stored);
  ASSERT_NE(s_.LockDevMode(), nullptr);
  EXPECT_EQ(*s_.LockDevMode(), stored);
}

TEST_F(PrinterSetupTest, AnotherDriverVersionMergesFieldByField) {
  const plat::PrintMode defaults = fake_.destinations[0].defaultMode;
  struct Case {
    int16_t paper;
    uint32_t fields;
    bool sizeTaken;
  } cases[] = {
      {plat::DMPAPER_A4, plat::DM_PAPERSIZE, false},
      {plat::DMPAPER_LETTER, plat::DM_PAPERSIZE | plat::DM_PAPERLENGTH, true},
      {plat::DMPAPER_A4, plat::DM_PAPERWIDTH, true},
      {0, 0, true},
      {plat::DMPAPER_USER, plat::DM_PAPERSIZE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paper " << c.paper << " fields " << c.fields);
    const plat::PrintMode stored = StoredOfOtherVersion(c.paper, c.fields);
    s_.CreateDevMode("pages", &stored);
    // The pointer is fetched again in each pass because CreateDevMode replaces the block kept from
    // the pass before.
    const plat::PrintMode* m = s_.LockDevMode();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->driverVersion, defaults.driverVersion);
    // Orientation, paper number and quality are taken over even when the stored flags do not
    // mention them; in the case with fields 0 they still arrive, and the merged block carries the
    // orientation and quality flags.
    EXPECT_EQ(m->orientation, plat::DMORIENT_LANDSCAPE);
    EXPECT_EQ(m->paperSize, c.paper);
    EXPECT_EQ(m->printQuality, 300);
    EXPECT_EQ(m->copies, defaults.copies) << "the other fields stay the driver's";
    EXPECT_TRUE(m->fields & plat::DM_ORIENTATION);
    EXPECT_TRUE(m->fields & plat::DM_PRINTQUALITY);
    EXPECT_EQ(m->paperWidth, c.sizeTaken ? 1000 : defaults.paperWidth);
    EXPECT_EQ(m->paperLength, c.sizeTaken ? 1500 : defaults.paperLength);
    EXPECT_NE(m->paperName, "another driver's name");
  }
}

TEST_F(PrinterSetupTest, HandlesDetachOrReplaceAndAMissingPrinterLeavesNone) {
  s_.CreateDevMode("pages", nullptr);
  plat::PrintMode* first = s_.LockDevMode();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, fake_.destinations[0].defaultMode);
  // The setter hands the previous block back to the caller as its owner. The equal address shows
  // that it is the same object and not a copy, so first stays valid as long as detached holds it.
  plat::DevModeHandle detached = s_.SetDevModeHandle(nullptr);
  EXPECT_EQ(detached.get(), first) << "null detaches the kept block, it is not freed";
  EXPECT_EQ(s_.LockDevMode(), nullptr);
  // Null comes back here because the settings held nothing after the detach; the block itself
  // returns to them at its old address.
  EXPECT_EQ(s_.SetDevModeHandle(std::move(detached)), nullptr);
  EXPECT_EQ(s_.LockDevMode(), first);
  s_.SetDevNames("drv", "pages", "port");
  EXPECT_EQ(*s_.LockDevNames(), (plat::PrintNames{"drv", "pages", "port", false}));
  // The returned temporary owns the names until the comparison is over, so reading device through
  // it is valid.
  EXPECT_EQ(s_.SetDevNamesHandle(nullptr)->device, "pages");
  EXPECT_EQ(s_.LockDevNames(), nullptr);

  // The settings still hold the block of "pages" at this point. Finding null afterwards shows that
  // a failed lookup drops the old block instead of leaving another printer's mode in place.
  s_.CreateDevMode("gone", nullptr);
  EXPECT_EQ(s_.LockDevMode(), nullptr);
  EXPECT_EQ(CScanSettings::GetPrinterInfo("gone"), nullptr);
  const auto info = CScanSettings::GetPrinterInfo("other");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->driverName, "Fake Printer");
  EXPECT_EQ(info->portName, "fake:/other");
}

TEST_F(PrinterSetupTest, PrinterContextNeedsNamesAndTakesTheDefaultsWithoutAMode) {
  CScanPrinterDC dc;
  EXPECT_FALSE(s_.CreatePrinterDC(dc)) << "no names";
  s_.SetDevNames("Fake Printer", "other", "fake:/other");
  ASSERT_TRUE(s_.CreatePrinterDC(dc));
  EXPECT_EQ(dc.GetDeviceCaps(plat::LOGPIXELSX), 300);
  // A4 with 5 mm edges at 300 dpi.
  EXPECT_EQ(dc.GetDeviceCaps(plat::PHYSICALOFFSETX), 59);
  // A4 is 210 mm wide, 210 * 300 / 25.4 = 2480 pixels, and each 5 mm edge takes 59, which leaves
  // 2362 printable pixels.
  EXPECT_EQ(dc.GetDeviceCaps(plat::HORZRES), 2480 - 2 * 59);
  EXPECT_TRUE(dc.GetDeviceCaps(plat::RASTERCAPS) & plat::RC_STRETCHBLT);
  plat::PrintMode landscape = fake_.destinations[1].defaultMode;
  landscape.orientation = plat::DMORIENT_LANDSCAPE;
  s_.SetDevModeHandle(std::make_unique<plat::PrintMode>(landscape));
  // The same dc is used again, now with a mode set. Turning the page makes the printable width
  // exceed the height, which shows that the mode reached the context.
  ASSERT_TRUE(s_.CreatePrinterDC(dc));
  EXPECT_GT(dc.GetDeviceCaps(plat::HORZRES), dc.GetDeviceCaps(plat::VERTRES));
  // The landscape mode of "other" is still set, yet creation fails: the device is looked up by the
  // names, and a mode alone cannot stand in for it.
  s_.SetDevNames("Fake Printer", "gone", "x");
  EXPECT_FALSE(s_.CreatePrinterDC(dc));
}

TEST_F(PrinterSetupTest, ProfileKeepsTheBlockAndIgnoresAShortOne) {
  scantest::DataFolder data;
  const auto path = data.path() / "profile.ini";
  {
    plat::Profile profile(path);
    // Only the printer name is set, never the device names. The port found after loading is
    // therefore worked out from this name.
    s_.m_strPrinter = "pages";
    plat::PrintMode m = fake_.destinations[0].defaultMode;
    m.paperSize = plat::DMPAPER_LETTER;
    m.paperName = "na_letter_8.5x11in";
    s_.SetDevModeHandle(std::make_unique<plat::PrintMode>(m));
    ASSERT_TRUE(s_.SaveToProfile(profile, "Scan"));
  }
  CScanSettings loaded;
  loaded.LoadFromProfile(plat::Profile(path), "Scan");
  ASSERT_NE(loaded.LockDevMode(), nullptr);
  EXPECT_EQ(loaded.LockDevMode()->paperSize, plat::DMPAPER_LETTER);
  ASSERT_NE(loaded.LockDevNames(), nullptr);
  EXPECT_EQ(loaded.LockDevNames()->port, "fake:/pages");

  // A block cut short of what its sizes say: the printer's defaults.
  {
    plat::Profile profile(path);
    std::vector<uint8_t> bytes = s_.LockDevMode()->ToBytes();
    // Three missing bytes make the block disagree with the sizes it records. It must be rejected
    // as a whole, so the letter paper set above may not survive in part; the printer name is still
    // good and supplies the defaults.
    bytes.resize(bytes.size() - 3);
    ASSERT_TRUE(profile.WriteBinary("Scan\\Print", "DevMode", bytes));
  }
  CScanSettings shortOne;
  shortOne.LoadFromProfile(plat::Profile(path), "Scan");
  ASSERT_NE(shortOne.LockDevMode(), nullptr);
  EXPECT_EQ(*shortOne.LockDevMode(), fake_.destinations[0].defaultMode);

  // A stored printer that is gone leaves both blocks empty.
  {
    plat::Profile profile(path);
    ASSERT_TRUE(profile.WriteString("Scan\\Print", "Printer", "gone"));
  }
  CScanSettings gone;
  gone.LoadFromProfile(plat::Profile(path), "Scan");
  EXPECT_EQ(gone.LockDevMode(), nullptr);
  EXPECT_EQ(gone.LockDevNames(), nullptr);
}

// The layout of a 600 ppi printer with a printable area of 4800 x 6600 pixels.
class PrintLayoutTest : public ::testing::Test {
 protected:
  PrintLayoutTest() {
    // At 100 percent one scanned pixel covers 600 / 400 = 1.5 printer pixels. The printable area
    // is 8 by 11 inches.
    s_.m_nResolution = 400;
    s_.m_nPrintLogPixels = 600;
    s_.m_nPrintHorzRes = 4800;
    s_.m_nPrintVertRes = 6600;
    s_.m_nScale = 100;
  }
  CScanSettings s_;
};

TEST_F(PrintLayoutTest, FitToThePaper) {
  s_.m_bScaleFit = 1;
  s_.m_bOffsetCenter = 1;
  CalcPrintLayout(s_, 210, 297);
  // A4 at 400 dpi is 3307 by 4677 pixels. The width would allow 4800 / 3307 = 1.45 and the height
  // 6600 / 4677 = 1.41; the smaller factor wins so that both sides fit. Multiplied by 400 / 600 it
  // gives the scale against true size, 0.94.
  EXPECT_NEAR(s_.m_dPrintPixelScale, 6600.0 / 4677, 1e-12);
  EXPECT_NEAR(s_.m_dPrintPixelScale, 1.4112, 1e-4);
  EXPECT_NEAR(s_.m_dPrintScale, 0.9408, 1e-4);
  EXPECT_EQ(FitScalePercent(s_, 210, 297), 94);
  EXPECT_EQ(s_.m_rcPrintSource.right, 3307);
  EXPECT_EQ(s_.m_rcPrintSource.bottom, 4677);
  // The expectation repeats the truncation to int, because the product may land just below 6600
  // and then gives a margin of 1 instead of 0.
  EXPECT_EQ(s_.m_nPrintMarginTop, 6600 / 2 - static_cast<int>(4677 * s_.m_dPrintPixelScale) / 2);
  // No paper size given stands for A4.
  CalcPrintLayout(s_, 0, 0);
  EXPECT_EQ(s_.m_rcPrintSource.right, 3307);
}

TEST_F(PrintLayoutTest, CentredWiderThanThePrintableAreaPrintsTheMiddle) {
  s_.m_bOffsetCenter = 1;
  s_.m_nResolution = 600;  // 1 printer pixel per scanned pixel
  CalcPrintLayout(s_, 297, 210);
  const int x = static_cast<int>(297 * 600 / 25.4);  // 7015
  EXPECT_EQ(s_.m_nPrintMarginLeft, 0);
  // The surplus is cut equally from both sides: (7015 - 4800) / 2 = 1107, so columns 1107 to 5907
  // are printed. The margin stays 0 and does not turn negative.
  EXPECT_EQ(s_.m_rcPrintSource.left, (x - 4800) / 2);
  EXPECT_EQ(s_.m_rcPrintSource.right, (x - 4800) / 2 + 4800);
  EXPECT_EQ(s_.m_rcPrintSource.top, 0);
  // The height does fit, so this axis is centred by a margin instead: 3300 - 2480 = 820.
  EXPECT_EQ(s_.m_nPrintMarginTop, 6600 / 2 - 4960 / 2);
}

TEST_F(PrintLayoutTest, RotationAndMarginsAndNoMetrics) {
  s_.m_bOffsetCenter = 1;
  for (int rotate : {0, 90, 180, 270}) {
    s_.m_nRotate = rotate;
    CalcPrintLayout(s_, 100, 200);
    // Quarter turns exchange width and height before the rectangle is computed. 100 by 200 mm is
    // 1574 by 3149 scanned pixels, and at factor 1.5 either way round fits the page, so nothing is
    // cut.
    const bool swapped = rotate == 90 || rotate == 270;
    EXPECT_EQ(s_.m_rcPrintSource.right, swapped ? 3149 : 1574) << rotate;
    EXPECT_EQ(s_.m_rcPrintSource.bottom, swapped ? 1574 : 3149) << rotate;
  }
  s_.m_nRotate = 0;
  s_.m_bOffsetCenter = 0;
  s_.m_dPrintOffsetLeft = 25.4;
  s_.m_dPrintOffsetTop = 254;  // 6000 pixels down: 600 left for 400 lines
  CalcPrintLayout(s_, 100, 200);
  EXPECT_EQ(s_.m_nPrintMarginLeft, 600);
  EXPECT_EQ(s_.m_nPrintMarginTop, 6000);
  // Beside the 600 pixel margin, 4200 printer pixels remain, room for 2800 columns, so the width
  // is not cut. Only the height is limited, to 600 / 1.5 = 400 lines.
  EXPECT_EQ(s_.m_rcPrintSource.right, 1574);
  EXPECT_EQ(s_.m_rcPrintSource.bottom, 400);

  // Without a printer resolution no scale can be formed. The results of the call before must be
  // cleared as well, or a stale rectangle of 1574 columns would remain.
  s_.m_nPrintLogPixels = 0;
  CalcPrintLayout(s_, 100, 200);
  EXPECT_EQ(s_.m_rcPrintSource.right, 0);
  EXPECT_EQ(s_.m_dPrintPixelScale, 0);
  EXPECT_EQ(FitScalePercent(s_, 100, 200), 0);
}

TEST(PrintBandsTest, BandsOf512LinesMeetWithoutGaps) {
  // Exactly 512 lines fill one band, with no empty band after it.
  EXPECT_EQ(PrintBands(RECT{0, 0, 100, 512}, 1.5, 10, 20).size(), 1u);
  const auto bands = PrintBands(RECT{5, 0, 105, 1100}, 1.3, 10, 20);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].source.top, 0);
  EXPECT_EQ(bands[0].source.bottom, 512);
  EXPECT_EQ(bands[2].source.bottom, 1100);
  EXPECT_EQ(bands[0].target.top, 20);
  EXPECT_EQ(bands[0].target.bottom, static_cast<int>(20 + 512 * 1.3));
  EXPECT_EQ(bands[1].target.top, bands[0].target.bottom);
  // Each edge is computed from the top of the whole image and then truncated, 20 + 1331.2 = 1351.
  // Adding up truncated band heights would give 20 + 665 + 665 = 1350 and drift further with every
  // band.
  EXPECT_EQ(bands[1].target.bottom, static_cast<int>(20 + 1024 * 1.3));
  EXPECT_EQ(bands[2].target.bottom, static_cast<int>(1.3 * 1100) + 20);
  for (const auto& b : bands) {
    EXPECT_EQ(b.target.left, 10);
    // The width comes from the 100 columns between 5 and 105; the source's left edge does not
    // shift the target.
    EXPECT_EQ(b.target.right, 10 + static_cast<int>(1.3 * 100));
  }
  ASSERT_EQ(PrintBands(RECT{0, 0, 100, 513}, 1, 0, 0).size(), 2u);
  EXPECT_EQ(PrintBands(RECT{0, 0, 100, 513}, 1, 0, 0)[1].source.top, 512);
  // A layout that starts lower in the image prints from there.
  EXPECT_EQ(PrintBands(RECT{0, 300, 100, 900}, 1, 0, 0)[0].source.top, 300);
  EXPECT_TRUE(PrintBands(RECT{0, 0, 100, 0}, 1, 0, 0).empty());
}

}  // namespace
