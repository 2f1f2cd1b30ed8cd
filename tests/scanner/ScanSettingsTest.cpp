/*
 * Checks how nk::DeriveScanSettings turns a caller's NKScanParams block into ScanSettings, and
 * which blocks it refuses. Most tests are tables: each row takes a fresh base block, applies one
 * small change through a lambda, and goes through Derive, which looks up the model's capability
 * and returns the verdict together with the settings. Expected values are written out as plain
 * numbers, so a change to a limit or a rounding rule shows up as a named row. The last test leaves
 * the blocks aside and compares the model table's traits with the capability records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scanner/model/ModelCapability.h"
#include "scanner/model/ModelTable.h"
#include "scanner/session/ScanSettings.h"
#include "tests/scanner/ScanParams.h"

using nk::ScanSettings;

namespace {

// A block every model accepts at 400 dpi grey (bilevel on the two oldest models).
NKScanParams BaseBlock() { return nk::test::ScanParams().Contrast(40).Brightness(80).Window(9920, 14031); }

// Keeps the verdict beside the settings, because the settings describe the block only when
// accepted is true; after a refusal they hold the defaults.
struct Derived {
  bool accepted = false;
  ScanSettings settings;
};

// The defaults give a plain page scan: mode 0, no bands, firmware 0x0001. The same model number
// goes to the capability lookup and to the derivation, so the two cannot disagree. Firmware
// matters only through the capability, as the gamma test shows with model 16.
Derived Derive(int32_t model, const NKScanParams& p, int32_t mode = 0, int32_t bandLines = 0, WORD firmware = 0x0001) {
  Derived d;
  const nk::ScannerCapability caps = nk::CapabilityOfModel(model, firmware, "");
  d.accepted = nk::DeriveScanSettings(&p, mode, bandLines, model, caps, 2, &d.settings);
  return d;
}

using Change = std::function<void(NKScanParams&)>;

// One row of the accept-or-refuse table. It is filled by position, so the order of the fields must
// stay as it is; mode and bandLines come last so that rows without bands can leave them out and
// get 0.
struct Case {
  const char* name;
  int32_t model;
  Change change;
  bool accepted;
  int32_t mode = 0;
  // Height of a band in output lines. At 400 dpi the base block gives 14031 x 400 / 1200 = 4677
  // lines, so 4677 is the tallest band accepted and 4678 is refused.
  int32_t bandLines = 0;
};

}  // namespace

// Limits are mostly tested in pairs, one value on each side. The last stitch field needs a size of
// at least 142, so the same 0x7F7F passes at 141. Each stitch value is two signed bytes limited to
// 64 either way: 0x4040 is 64 and 64, while 0x4140 has 65 in its high byte.
TEST(ScanSettingsTest, EachCheckAcceptsOrRefusesTheBlock) {
  // Window positions and sizes are in 1/1200 inch. For centre-referenced models, the offset plus
  // half the width may reach 25770: 24589 + 2362 / 2 = 25770 passes, and 24590 goes one over. The
  // negative offset mirrors this. In the 2000 m row, 94488189 - 14030 + 14031 ends one unit past
  // the limit of 94488189. Distances may differ by 1 per cent in the own family: 1010 against 1000
  // passes, 1011 does not.
  const Case cases[] = {
      {"size 137", 24, [](NKScanParams& p) { p.size = 137; }, false},
      {"size 138", 24, [](NKScanParams& p) { p.size = 138; }, true},
      {"141 ignores stitching", 20, [](NKScanParams& p) { p.size = 141; p.stitchA = 0x7F7F; }, true},
      {"142 checks stitching", 20, [](NKScanParams& p) { p.stitchA = 0x7F7F; }, false},
      {"stitch 0x4040", 20, [](NKScanParams& p) { p.stitchA = 0x4040; }, true},
      {"stitch high byte 65", 20, [](NKScanParams& p) { p.stitchA = 0x4140; }, false},
      {"stitch pair 65", 18, [](NKScanParams& p) { p.stitchB = 65; }, false},
      {"stitch pair -64", 18, [](NKScanParams& p) { p.stitchB = -64; }, true},
      {"28 ignores stitching", 28, [](NKScanParams& p) { p.stitchA = 0x7F7F; }, true},
      // Window.
      {"largest centre offset", 24, [](NKScanParams& p) { p.offsetX = 24589; p.width = 2362; }, true},
      {"centre offset one more", 24, [](NKScanParams& p) { p.offsetX = 24590; p.width = 2362; }, false},
      {"negative centre offset", 24, [](NKScanParams& p) { p.offsetX = -24589; p.width = 2362; }, true},
      {"half the width", 24, [](NKScanParams& p) { p.offsetX = 25770; p.width = 2362; }, false},
      {"left offset at most the width", 3, [](NKScanParams& p) { p.offsetX = 29763; }, false},
      {"narrowest window", 24, [](NKScanParams& p) { p.width = 2362; }, true},
      {"too narrow", 24, [](NKScanParams& p) { p.width = 2361; }, false},
      {"too wide", 18, [](NKScanParams& p) { p.width = 30925; }, false},
      {"too short", 24, [](NKScanParams& p) { p.length = 1415; }, false},
      {"runs past 2000 m", 24, [](NKScanParams& p) { p.offsetY = 94488189 - 14030; }, false},
      // Oldest models.
      {"index 0 colour scans bilevel", 0, [](NKScanParams& p) { p.imageType = 4; }, true},
      {"index 0 at 300", 0, [](NKScanParams& p) { p.resolution = 300; }, false},
      {"index 1 threshold 0", 1, [](NKScanParams& p) { p.threshold = 0; }, false},
      {"index 0 band scan", 0, [](NKScanParams&) {}, false, 2, 10},
      // Partner family.
      {"4 at 75", 4, [](NKScanParams& p) { p.resolution = 75; }, true},
      {"4 at 800", 4, [](NKScanParams& p) { p.resolution = 800; }, false},
      {"5 at 800", 5, [](NKScanParams& p) { p.resolution = 800; }, true},
      {"5 at 1200", 5, [](NKScanParams& p) { p.resolution = 1200; }, false},
      {"6 at 150", 6, [](NKScanParams& p) { p.resolution = 150; }, false},
      {"12 at 1600", 12, [](NKScanParams& p) { p.resolution = 1600; }, true},
      {"12 at 150", 12, [](NKScanParams& p) { p.resolution = 150; }, false},
      {"partner colour", 4, [](NKScanParams& p) { p.imageType = 4; }, false},
      {"partner contrast 101", 4, [](NKScanParams& p) { p.contrast = 101; }, false},
      {"6 ignores contrast", 6, [](NKScanParams& p) { p.contrast = 101; }, true},
      {"dynamic variability 101", 4, [](NKScanParams& p) { p.dynamicThreshold = 1; p.variability = 101; }, false},
      {"dynamic ignores threshold", 4, [](NKScanParams& p) { p.dynamicThreshold = 1; p.threshold = 999; p.variability = 50; }, true},
      {"partner distance 979", 8, [](NKScanParams& p) { p.measuredDistance = 979; p.expectedDistance = 1000; }, false},
      {"partner distance dropped", 8, [](NKScanParams& p) { p.measuredDistance = 979; }, true},
      {"partner speed 9", 12, [](NKScanParams& p) { p.speed = 9; }, false},
      {"4 ignores speed", 4, [](NKScanParams& p) { p.speed = 9; }, true},
      {"partner resolution 250", 6, [](NKScanParams& p) { p.partnerResolution = 250; }, false},
      {"partner band scan grey", 6, [](NKScanParams&) {}, true, 2, 100},
      {"partner band scan bilevel", 6, [](NKScanParams& p) { p.imageType = 0; }, false, 2, 100},
      {"4 band scan", 4, [](NKScanParams&) {}, false, 2, 100},
      // Own family.
      {"3 at 100", 3, [](NKScanParams& p) { p.resolution = 100; }, false},
      {"20 at 1200", 20, [](NKScanParams& p) { p.resolution = 1200; }, false},
      {"24 at 1200", 24, [](NKScanParams& p) { p.resolution = 1200; }, true},
      {"30 at 200 quality 2", 30, [](NKScanParams& p) { p.resolution = 200; p.quality = 2; }, false},
      {"quality 3", 30, [](NKScanParams& p) { p.quality = 3; }, false},
      {"62 at 1200 quality 1", 62, [](NKScanParams& p) { p.resolution = 1200; p.quality = 1; }, false},
      {"63 at 1200 quality 1", 63, [](NKScanParams& p) { p.resolution = 1200; p.quality = 1; }, true},
      {"draft at 300", 20, [](NKScanParams& p) { p.resolution = 300; p.draftMode = 1; }, false},
      {"grey on 3", 3, [](NKScanParams&) {}, false},
      {"palette on 32", 32, [](NKScanParams& p) { p.imageType = 3; }, false},
      {"4-bit grey on 10", 10, [](NKScanParams& p) { p.imageType = 7; }, false},
      {"type 6", 24, [](NKScanParams& p) { p.imageType = 6; }, false},
      {"bilevel on 59", 59, [](NKScanParams& p) { p.imageType = 0; }, false},
      {"bilevel on 61", 61, [](NKScanParams& p) { p.imageType = 0; }, true},
      {"halftone pattern 3", 24, [](NKScanParams& p) { p.imageType = 1; p.halftonePattern = 3; }, false},
      {"black at white", 24, [](NKScanParams& p) { p.blackLevel = 255; }, false},
      {"white 0", 24, [](NKScanParams& p) { p.whiteLevel = 0; }, false},
      {"13 has no levels", 13, [](NKScanParams& p) { p.whiteLevel = 0; }, true},
      {"speed 9", 24, [](NKScanParams& p) { p.speed = 9; }, false},
      {"speed 3 on 13", 13, [](NKScanParams& p) { p.speed = 3; }, false},
      {"contrast 0", 24, [](NKScanParams& p) { p.contrast = 0; }, false},
      {"3 ignores contrast", 3, [](NKScanParams& p) { p.imageType = 0; p.contrast = 0; }, true},
      {"distance 1.1 per cent", 24, [](NKScanParams& p) { p.measuredDistance = 1000; p.expectedDistance = 1011; }, false},
      {"distance 1 per cent", 24, [](NKScanParams& p) { p.measuredDistance = 1000; p.expectedDistance = 1010; }, true},
      {"10 band scan grey", 10, [](NKScanParams&) {}, true, 2, 100},
      {"30 band scan", 30, [](NKScanParams&) {}, false, 2, 100},
      {"bilevel band scan", 10, [](NKScanParams& p) { p.imageType = 0; }, false, 2, 100},
      {"band taller than the scan", 24, [](NKScanParams&) {}, false, 1, 4678},
      {"band as tall as the scan", 24, [](NKScanParams&) {}, true, 1, 4677},
  };
  for (const Case& c : cases) {
    // A new block for each row, so that one row's change cannot decide the result of the next.
    NKScanParams p = BaseBlock();
    c.change(p);
    // Only the verdict is compared here, and the row's name is printed on failure. EXPECT rather
    // than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(Derive(c.model, p, c.mode, c.bandLines).accepted, c.accepted) << c.name;
  }
}

// A refused block must not leave half-derived settings behind. Resolution 123 is refused, and
// brightness then reads the default 128, not the 80 that the base block carries.
TEST(ScanSettingsTest, ARefusedBlockLeavesTheDefaults) {
  NKScanParams p = BaseBlock();
  p.resolution = 123;
  const Derived d = Derive(24, p);
  EXPECT_FALSE(d.accepted);
  EXPECT_EQ(d.settings.outputResolution, 400);
  EXPECT_EQ(d.settings.threshold, 1);
  EXPECT_EQ(d.settings.brightness, 128);
  EXPECT_EQ(d.settings.width, 9920);
  EXPECT_EQ(d.settings.length, 14031);
  ScanSettings settings;
  // A null block is refused too, without being read.
  EXPECT_FALSE(nk::DeriveScanSettings(nullptr, 0, 0, 24, nk::CapabilityOfModel(24, 1, ""), 2, &settings));
}

// A caller's block of 138 bytes is read no further than its end.
TEST(ScanSettingsTest, AShortBlockIsReadOnlyToItsEnd) {
  const NKScanParams whole = BaseBlock();
  // The buffer is exactly 138 bytes on the heap, so a read past the declared size would leave the
  // allocation, where a memory checker can report it.
  std::vector<BYTE> bytes(138);
  std::memcpy(bytes.data(), &whole, bytes.size());
  const uint32_t size = 138;
  // The size field is the first member of the block. It is overwritten after the copy, since the
  // copied value describes the full structure and not the shortened one.
  std::memcpy(bytes.data(), &size, sizeof size);
  ScanSettings settings;
  EXPECT_TRUE(nk::DeriveScanSettings(reinterpret_cast<const NKScanParams*>(bytes.data()), 0, 0, 20,
                                     nk::CapabilityOfModel(20, 1, ""), 2, &settings));
  // The stitch fields lie beyond byte 138, so they count as 0 even on model 20, which does use
  // them in longer blocks.
  EXPECT_EQ(settings.stitch[0], 0);
}

// The scan resolution can differ from the requested one and between the two axes, while the output
// resolution stays as requested. Model 0 scans at 400 x 400 even for output at 200.
TEST(ScanSettingsTest, OpticalResolutionsOfTheModels) {
  struct Res {
    const char* name;
    int32_t model;
    Change change;
    int32_t x, y;
  };
  // Quality 1 halves X for colour on model 30 at 200, but not for bilevel, which that scanner
  // makes itself. Model 61 derives bilevel from grey, so its X is halved to 100. Quality 2 lowers
  // both axes: 300 becomes 150 x 200. Draft mode lowers Y only, giving 600 x 300.
  const Res cases[] = {
      {"18 at 800", 18, [](NKScanParams& p) { p.resolution = 800; }, 600, 800},
      {"18 at 100", 18, [](NKScanParams& p) { p.resolution = 100; }, 200, 200},
      {"20 draft at 600", 20, [](NKScanParams& p) { p.resolution = 600; p.draftMode = 1; }, 600, 300},
      {"30 at 200 quality 1 colour", 30, [](NKScanParams& p) { p.resolution = 200; p.quality = 1; p.imageType = 4; }, 100, 200},
      {"30 at 200 quality 1 bilevel", 30, [](NKScanParams& p) { p.resolution = 200; p.quality = 1; p.imageType = 0; }, 200, 200},
      {"61 at 200 quality 1 bilevel from grey", 61, [](NKScanParams& p) { p.resolution = 200; p.quality = 1; p.imageType = 0; }, 100, 200},
      {"30 at 300 quality 2", 30, [](NKScanParams& p) { p.resolution = 300; p.quality = 2; }, 150, 200},
      {"24 at 800 quality 0", 24, [](NKScanParams& p) { p.resolution = 800; }, 600, 800},
      {"63 at 1200 quality 0", 63, [](NKScanParams& p) { p.resolution = 1200; }, 1200, 1200},
      {"62 at 1200 quality 0", 62, [](NKScanParams& p) { p.resolution = 1200; }, 600, 1200},
      {"3 at 600", 3, [](NKScanParams& p) { p.resolution = 600; p.imageType = 0; }, 300, 600},
      {"10 at 800", 10, [](NKScanParams& p) { p.resolution = 800; }, 400, 800},
      {"6 at 800", 6, [](NKScanParams& p) { p.resolution = 800; }, 400, 800},
      {"0 at 200", 0, [](NKScanParams& p) { p.resolution = 200; }, 400, 400},
  };
  for (const Res& c : cases) {
    NKScanParams p = BaseBlock();
    c.change(p);
    const Derived d = Derive(c.model, p);
    // ASSERT ends the whole test here, because the resolutions of a refused block would only be
    // defaults.
    ASSERT_TRUE(d.accepted) << c.name;
    EXPECT_EQ(d.settings.scanResolutionX, c.x) << c.name;
    EXPECT_EQ(d.settings.scanResolutionY, c.y) << c.name;
    EXPECT_EQ(d.settings.outputResolution, p.resolution) << c.name;
  }
}

// The same requested type can be produced by the scanner or made afterwards from a richer scan,
// depending on model and quality. The block p is reused between steps, so fields set earlier stay
// in force until p is reset to BaseBlock().
TEST(ScanSettingsTest, ImageTypesAndTheirConversions) {
  NKScanParams p = BaseBlock();
  p.imageType = 0;
  Derived d = Derive(0, p);
  EXPECT_EQ(d.settings.imageClass, nk::kClassBilevel);
  EXPECT_EQ(d.settings.bitsPerSample, 1);

  d = Derive(61, p);  // always from grey, joints always cut
  EXPECT_EQ(d.settings.imageClass, nk::kClassGrey);
  EXPECT_EQ(d.settings.bitsPerSample, 8);
  EXPECT_TRUE(d.settings.bilevelFromGrey);
  EXPECT_TRUE(d.settings.cutJoints);

  p.quality = 1;
  d = Derive(30, p);  // quality 1 bilevel: the scanner makes it
  EXPECT_EQ(d.settings.imageClass, nk::kClassBilevel);
  EXPECT_FALSE(d.settings.bilevelFromGrey);

  // The reset clears quality 1 from the step before.
  p = BaseBlock();
  p.imageType = 1;
  // Pattern 7 becomes dither index 2 on model 24, which scans grey and halftones later. Model 13
  // gets the same block but scans in the halftone class directly.
  p.halftonePattern = 7;
  d = Derive(24, p);
  EXPECT_TRUE(d.settings.halftoneFromGrey);
  EXPECT_EQ(d.settings.halftoneKind, nk::kHalftoneDither);
  EXPECT_EQ(d.settings.ditherIndex, 2);
  d = Derive(13, p);
  EXPECT_EQ(d.settings.imageClass, nk::kClassHalftone);
  EXPECT_FALSE(d.settings.halftoneFromGrey);

  p = BaseBlock();
  p.imageType = 3;
  d = Derive(24, p);
  EXPECT_EQ(d.settings.bitsPerSample, 24);
  // The palette image is scanned as 24-bit colour and reduced afterwards, hence 24 bits per sample
  // for a palette type.
  EXPECT_TRUE(d.settings.paletteFrom24);
  p.imageType = 5;
  p.scanFlags = 2 | 8;
  d = Derive(62, p);
  EXPECT_EQ(d.settings.imageClass, nk::kClassColour);
  EXPECT_EQ(d.settings.bitsPerSample, 12);
  EXPECT_TRUE(d.settings.rawColour);
  EXPECT_TRUE(d.settings.noColourSpace);
  EXPECT_TRUE(d.settings.useColorMatching3);
  // The scan flags 2 and 8 are still set from the colour step, which is what makes the rawColour
  // check below meaningful for a grey type.
  p.imageType = 7;
  d = Derive(24, p);
  EXPECT_EQ(d.settings.imageClass, nk::kClassGrey);
  EXPECT_EQ(d.settings.bitsPerSample, 4);
  EXPECT_FALSE(d.settings.rawColour);  // colour flags count only for colour
}

// Gamma when the block leaves it to the library. The default depends on the model, the image type,
// the scan flags and, on model 45, colorOption: 234 with option 1, 220 without. Flag 2 brings that
// 234 down to 100, and flag 512 moves model 64 grey from 230 to 255 and model 65 colour from 180
// to 0.
TEST(ScanSettingsTest, GammaDefaults) {
  struct G {
    int32_t model;
    int16_t imageType;
    uint16_t flags;
    int16_t colorOption;
    int32_t gamma;
  };
  const G cases[] = {
      {24, 4, 0, 0, 100}, {24, 2, 0, 0, 220}, {45, 4, 0, 1, 234}, {45, 4, 0, 0, 220}, {45, 4, 2, 1, 100},
      {57, 4, 0, 0, 230}, {59, 2, 0, 0, 243}, {59, 4, 0, 0, 243}, {61, 4, 0, 0, 0},   {61, 2, 0, 0, 255},
      {64, 2, 512, 0, 255}, {64, 2, 0, 0, 230}, {65, 4, 512, 0, 0}, {65, 4, 0, 0, 180}, {13, 4, 0, 0, 100},
  };
  for (const G& c : cases) {
    NKScanParams p = BaseBlock();
    p.imageType = c.imageType;
    p.scanFlags = c.flags;
    p.colorOption = c.colorOption;
    const Derived d = Derive(c.model, p);
    ASSERT_TRUE(d.accepted) << c.model;
    EXPECT_EQ(d.settings.gamma, c.gamma) << c.model << " type " << c.imageType << " flags " << c.flags;
  }
  NKScanParams p = BaseBlock();
  // A gamma given in the block replaces the default, provided the capability for that firmware
  // supports gamma; otherwise the result stays at 100.
  p.gamma = 180;
  EXPECT_EQ(Derive(24, p).settings.gamma, 180);
  EXPECT_EQ(Derive(16, p, 0, 0, 0x0001).settings.gamma, 100);  // firmware 1: no gamma
  EXPECT_EQ(Derive(16, p, 0, 0, 0x0002).settings.gamma, 180);
}

// Geometry worked out by hand from the block.
TEST(ScanSettingsTest, DerivedGeometry) {
  struct Geometry {
    const char* name;
    int32_t model;
    Change change;
    // firstLine and linesToRead count lines at the scan's Y resolution, outputLines at the output
    // resolution. Output width is rounded down to a multiple of 8: 9920 x 400 / 1200 = 3306
    // becomes 3304. The partner pixel offset is rounded the same way: 1200 x 300 / 1200 = 300
    // becomes 296.
    int64_t firstLine, linesToRead, outputWidth, outputLines, pixelOffset, pixelWidth;
  };
  const Geometry cases[] = {
      // 400 dpi grey, centre offset 1200 (stored 2400): (2400 + 9920) x 400 / 9600 = 513 bytes.
      {"24 at 400", 24, [](NKScanParams& p) { p.offsetX = 1200; p.offsetY = 600; }, 200, 4677, 3304, 4677, 0, 4104},
      // Scan X 100 for output 200: half the output width, rounded up to 8.
      {"30 at 200 quality 1", 30, [](NKScanParams& p) { p.resolution = 200; p.quality = 1; p.imageType = 4; },
       0, 2338, 1648, 2338, 0, 824},
      // Partner: the offset is a pixel offset; scan X 300 for output 600.
      {"6 at 600", 6, [](NKScanParams& p) { p.resolution = 600; p.offsetX = 1200; p.offsetY = 1200; },
       600, 7015, 4960, 7015, 296, 2480},
      // Scan Y 200 for output 300: 236 lines give only 354 of 355 output lines, so one more is read.
      {"24 at 300 quality 2", 24, [](NKScanParams& p) { p.resolution = 300; p.quality = 2; p.length = 1420; },
       0, 237, 2480, 355, 0, 1240},
  };
  for (const Geometry& c : cases) {
    NKScanParams p = BaseBlock();
    c.change(p);
    const Derived d = Derive(c.model, p);
    ASSERT_TRUE(d.accepted) << c.name;
    EXPECT_EQ(d.settings.firstLine, c.firstLine) << c.name;
    EXPECT_EQ(d.settings.linesToRead, c.linesToRead) << c.name;
    EXPECT_EQ(d.settings.outputWidth, c.outputWidth) << c.name;
    EXPECT_EQ(d.settings.outputLines, c.outputLines) << c.name;
    EXPECT_EQ(d.settings.scanPixelOffset, c.pixelOffset) << c.name;
    EXPECT_EQ(d.settings.scanPixelWidth, c.pixelWidth) << c.name;
    // Without bands the scanner's window covers exactly the lines to be read, so both pairs must
    // match.
    EXPECT_EQ(d.settings.windowFirstLine, c.firstLine) << c.name;
    EXPECT_EQ(d.settings.windowLineCount, c.linesToRead) << c.name;
  }
}

// Mode 2 sets a window per band, while mode 1 keeps one window over the whole scan and hands it
// out in bands. Hence windowLineCount is 100 in the first case and 4677 in the second, with
// bandHeight still 100.
TEST(ScanSettingsTest, BandScansAndStitchValues) {
  NKScanParams p = BaseBlock();
  Derived d = Derive(10, p, 2, 100);
  ASSERT_TRUE(d.accepted);
  EXPECT_FALSE(d.settings.continuousPrescan);
  EXPECT_EQ(d.settings.windowLineCount, 100);  // each band a short scan of its own
  d = Derive(24, p, 1, 100);
  EXPECT_TRUE(d.settings.continuousPrescan);
  EXPECT_EQ(d.settings.windowLineCount, 4677);
  EXPECT_EQ(d.settings.bandHeight, 100);

  // The high byte comes first and each byte is signed: 0x40 is 64 and 0xC0 is -64. stitchB follows
  // the same order, so 0x0102 gives 1 and then 2.
  p.stitchA = 0x40C0;  // 64, -64
  p.stitchB = 0x0102;
  d = Derive(20, p);
  ASSERT_TRUE(d.accepted);
  EXPECT_EQ(d.settings.stitch[0], 64);
  EXPECT_EQ(d.settings.stitch[1], -64);
  EXPECT_EQ(d.settings.stitch[2], 1);
  EXPECT_EQ(d.settings.stitch[3], 2);
  // The stitch values are still in the block, but a size of 140 does not cover them, so they must
  // come out as 0.
  p.size = 140;
  d = Derive(20, p);
  EXPECT_EQ(d.settings.stitch[0], 0);
}

// On model 62 both features are on unless the block's flags 64 and 128 turn them off. A band scan
// also switches parallel reading off with the flags clear, and model 24 does not get it at all.
TEST(ScanSettingsTest, ParallelReadAndSensorControlFollowTheFlags) {
  NKScanParams p = BaseBlock();
  Derived d = Derive(62, p);
  EXPECT_TRUE(d.settings.parallelRead);
  EXPECT_TRUE(d.settings.sensorControlFlag);
  p.scanFlags = 64 | 128;
  d = Derive(62, p);
  EXPECT_FALSE(d.settings.parallelRead);
  EXPECT_FALSE(d.settings.sensorControlFlag);
  p.scanFlags = 0;
  d = Derive(62, p, 1, 10);
  EXPECT_FALSE(d.settings.parallelRead);
  d = Derive(24, p);
  EXPECT_FALSE(d.settings.parallelRead);
}

// The traits columns agree with the capability records: a current colour model reduces to the
// palette in the library, and only the partner family lacks the own family's sense codes.
TEST(ModelTraits, ColumnsAgreeWithTheCapabilities) {
  // Walks every row of the table, so a newly added model is checked without touching this test. A
  // new row has to follow the rule that indexes from 18 up are current.
  for (const nk::ModelRow& row : nk::ModelTable()) {
    SCOPED_TRACE(row.name);
    const nk::ScannerCapability caps = nk::CapabilityOfModel(row.index, 0x0201, "");
    EXPECT_EQ(row.traits.Current(), row.index >= 18);
    if (row.traits.Current()) {
      EXPECT_EQ(row.traits.colour, caps.flags.paletteInLibrary != 0);
    }
    if (row.traits.Partner()) {
      EXPECT_FALSE(row.traits.CentreReferenced());
    }
    // Compares addresses, not contents: TraitsOf must return a reference to the table's own entry
    // and not to a copy.
    EXPECT_EQ(&nk::TraitsOf(row.index), &row.traits);
  }
  // Index 2 has no row, yet the lookup must still return usable traits, with colour off.
  EXPECT_FALSE(nk::TraitsOf(2).colour);  // no such index
}
