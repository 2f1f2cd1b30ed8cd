// The filters of the line loop and the chain that finishes a page, on the emulated RKQ847-75:
// each page equals the engine applied on its own to the lines the scanner gave (or to the page
// the same scan makes without the step).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "image/PaletteFile.h"
#include "imageops/AutoDeg.h"
#include "imageops/Deskew.h"
#include "imageops/Deskew24Bpp.h"
#include "imageops/DespeckleEx.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/GrayFilter.h"
#include "imageops/FullColorTo256ErrorDiff.h"
#include "imageops/MoireFilter.h"
#include "imageops/UnsharpMask.h"
#include "imageops/image/4PCorrect.h"
#include "imageops/image/ColorOperate.h"
#include "scan/PaperTable.h"
#include "scan/ScanRules.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/scan/EngineTestSupport.h"

namespace scantest {
namespace {

// Scans pages through the engine with one processing step switched on and compares each page with
// rows worked out beside it. The source rows come from DirectScan with the engine's own
// parameters, from a LineTap hooked into the recorder's getImage, or from a PlainPage scanned
// without the step. The test runs the matching imageops class on those rows itself and compares
// the outcome with ImageLines of the page. The engine scans first, because its m_params,
// m_nWidthPixels and m_nLines describe the scan that was really made and give the comparison its
// sizes. Several tests also check that the step changes the rows at all, so that a step left out
// cannot pass.
const RGBQUAD kInk[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};

// Entry i is the grey (i, i, i), so a byte means the same read as an index or as a level.
std::array<RGBQUAD, 256> GreyRamp() {
  std::array<RGBQUAD, 256> ramp{};
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return ramp;
}

// Bilevel rows with the bits past the width cleared, so that rows of different origin compare.
std::vector<uint8_t> MaskRows(std::vector<uint8_t> rows, int width) {
  const int lineBytes = (width + 7) / 8;
  // A width of 850 takes 107 bytes and uses 850 % 8 = 2 bits of the last one, so the mask is 0xC0.
  // A width that is a multiple of 8 keeps the whole byte.
  const uint8_t keep = width % 8 ? uint8_t(0xFF << (8 - width % 8)) : 0xFF;
  for (size_t i = lineBytes - 1; i < rows.size(); i += lineBytes) rows[i] &= keep;
  return rows;
}

// Every block the scanner gives is kept, as the engine received it.
struct LineTap {
  std::vector<uint8_t> rows;
  int lineBytes = 0;
  // Works on the scanner's buffer in place, so the engine and the kept copy see the same altered
  // line.
  std::function<void(uint8_t*, int)> change;  // (line, index) before it is kept
  int lines = 0;
};

class PostProcessTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    recorder_.serialRead = true;
  }

  // A scan into a new document; its first page, or null.
  img::CDib* ScanToDocument(scan::CScanEngine& engine) {
    // Counted before the scan because a test may already have scanned a plain page. Exactly one
    // new document with exactly one page must follow. The returned pointer is not the caller's to
    // delete: the page stays with its document in the host.
    const size_t before = host_.documents_.size();
    if (!engine.Scan()) {
      ADD_FAILURE() << Trace();
      return nullptr;
    }
    if (host_.documents_.size() != before + 1 || host_.documents_.back()->GetPageCount() != 1) {
      ADD_FAILURE() << "no page " << Trace();
      return nullptr;
    }
    return host_.documents_.back()->GetPage(0).m_pDib.get();
  }

  // The page of the same scan without the step under test.
  img::CDib* PlainPage(int output) {
    // The engine ends with this function, while the page lives on in the host's document, so
    // callers can keep using it during later scans.
    auto engine = MakeEngine();
    engine->m_settings.m_nOutput = output;
    return ScanToDocument(*engine);
  }

  // A change file of one entry in the test folder; its path.
  std::string ChangeFile(const std::string& name, imgops::ColorModifyData entry, imgops::CColorModifyDataArray& list) {
    // The caller's list is emptied and left holding the same entry as the file, so the expected
    // colours can be set up from it.
    list.RemoveAll();
    list.Add(entry);
    const std::string path = Folder() + "/" + name;
    EXPECT_EQ(list.SaveFile(path), 1);
    return path;
  }

  void Tap(LineTap& tap, int lineBytes) {
    tap.lineBytes = lineBytes;
    // The hook holds a reference to tap, so tap must outlive each scan made while the hook is set.
    recorder_.getImage = [&tap](uint8_t* buffer, int32_t max, int32_t* read, int32_t* pending) {
      const int32_t r = ::NKGetImage(buffer, max, read, pending);
      // Only *read lines of the buffer are new. tap.lines runs on across the blocks, so change is
      // given the line's number in the page and not in the block.
      for (int i = 0; i < *read; ++i) {
        uint8_t* line = buffer + static_cast<size_t>(i) * tap.lineBytes;
        if (tap.change) tap.change(line, tap.lines);
        tap.rows.insert(tap.rows.end(), line, line + tap.lineBytes);
        ++tap.lines;
      }
      return r;
    };
  }
};

// Bilevel keystone correction runs while the lines stream, both into a document and straight
// into a file (which then needs no whole image).
TEST_F(PostProcessTest, BilevelKeystoneIsCorrectedInLine) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nTrapezoidLeftLength = 30000;
  s.m_nTrapezoidRightLength = 28000;
  s.m_nTrapezoidWidth = 20000;
  img::CDib* page = ScanToDocument(*engine);
  ASSERT_TRUE(page);
  ASSERT_TRUE(engine->m_bKeystone);
  const int width = engine->m_nWidthPixels, lines = engine->m_nLines, lineBytes = (width + 7) / 8;
  const std::vector<uint8_t> direct = DirectScan(engine->m_params, lineBytes, lines);
  // With kInk a clear bit is white and a set bit black.
  auto source = ImageFromRows<img::CDibMono>(width, lines, kInk, direct, lineBytes);
  ASSERT_TRUE(source);
  // Hundredths of a millimetre to pixels at 100 dpi, cut to whole numbers: 30000 gives 1181, 28000
  // gives 1102 and 20000 gives 787.
  auto px = [](int v) { return int64_t{v} * 100 / 2540; };
  const int shortSide = static_cast<int>(scan::KeystoneShortSideLines(lines, width, px(30000), px(28000), px(20000)));
  ASSERT_GT(shortSide, 0);
  ASSERT_LT(shortSide, lines);
  imgops::C4PCorrect corrector;
  // The corners run top left, top right, bottom right, bottom left. The left side is the longer
  // one and keeps the full height, so only the right side ends early, at shortSide. The correction
  // spreads this area over the full page rectangle.
  corrector.corners[0] = POINT{0, 0};
  corrector.corners[1] = POINT{width, 0};
  corrector.corners[2] = POINT{width, shortSide};
  corrector.corners[3] = POINT{0, lines};
  corrector.targetRect = RECT{0, 0, width, lines};
  ASSERT_TRUE(corrector.Prepare(source.get()));
  auto expected = corrector.Correct(source.get(), nullptr);
  ASSERT_TRUE(expected);
  const std::vector<uint8_t> want = MaskRows(ImageLines(*expected, lineBytes), width);
  ASSERT_EQ(page->GetHeight(), lines);
  EXPECT_TRUE(MaskRows(ImageLines(*page, lineBytes), width) == want);
  // The corrected rows must differ from the scanned ones, otherwise a correction that does nothing
  // would pass.
  EXPECT_FALSE(MaskRows(direct, width) == want);

  auto saving = MakeEngine();
  scan::CScanSettings& f = saving->m_settings;
  f.m_nTrapezoidLeftLength = 30000;
  f.m_nTrapezoidRightLength = 28000;
  f.m_nTrapezoidWidth = 20000;
  f.m_bDirectFileSave = 1;
  f.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  bool imageDuringScan = false;
  // Called again and again during the scan. The flag is only ever added to, so an image seen at a
  // single pump is enough to fail the check below.
  host_.onPump = [&]() { imageDuringScan = imageDuringScan || saving->m_pImage || saving->m_pWorkImage; };
  ASSERT_TRUE(saving->Scan()) << Trace();
  EXPECT_FALSE(saving->m_bScanToImage);
  EXPECT_FALSE(imageDuringScan);
  // The line count comes from the document scan above, which had the same trapezoid, so the file
  // must have got one write for each line.
  EXPECT_EQ(recorder_.Count("FltWriteFile"), static_cast<size_t>(lines));
  // Reading the file back needs these external tools. Without them the test ends here, on the
  // checks already made.
  if (!flt::test::ToolInstalled("tiffcp") || !flt::test::ToolInstalled("tifftopnm")) return;
  EXPECT_TRUE(MaskRows(PeerBilevelRows(Folder() + "/SCAN0001.TIF", lineBytes, lines), width) == want);
}

// Grey, palette and colour pages are corrected at the page end from a plain work image, so the
// page's own turn and mirror still apply to the corrected picture.
TEST_F(PostProcessTest, KeystoneOfByteDepthsRunsAtThePageEnd) {
  struct Case {
    int output;
    int mirror;
    int rotate;
  };
  for (const Case c : {Case{2, 1, 0}, Case{3, 0, 90}, Case{5, 0, 0}}) {
    SCOPED_TRACE(c.output);
    img::CDib* base = PlainPage(c.output);
    ASSERT_TRUE(base);

    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_nOutput = c.output;
    s.m_bMirror = c.mirror;
    s.m_nRotate = c.rotate;
    s.m_nTrapezoidLeftLength = 20000;
    s.m_nTrapezoidRightLength = 23000;
    s.m_nTrapezoidWidth = 20000;
    img::CDib* page = ScanToDocument(*engine);
    ASSERT_TRUE(page);
    // No in-line corrector is left for these depths, and the work image is given up once the page
    // is finished.
    EXPECT_FALSE(engine->m_pKeystone);
    EXPECT_FALSE(engine->m_pWorkImage);

    const int W = base->GetWidth(), H = base->GetHeight(), bytes = W * base->GetBitCount() / 8;
    auto px = [](int v) { return int64_t{v} * 100 / 2540; };
    // Here the right side is the longer one, 905 pixels against 787 on the left, so the lengths go
    // in the other way round from the bilevel test and it is the bottom left corner that moves up
    // to sides.
    const int sides = static_cast<int>(scan::KeystoneShortSideLines(H, W, px(23000), px(20000), px(20000)));
    std::unique_ptr<imgops::C4PCorrect> corrector;
    std::array<RGBQUAD, 256> palette{};
    base->GetPalette(palette.data());
    const int entries = base->GetHeader()->GetColorCount();
    if (c.output == 2) corrector = std::make_unique<imgops::C4PCorrect8Bpp>();
    if (c.output == 3) corrector = std::make_unique<imgops::C4PCorrect8BppPal>();
    if (c.output == 5) corrector = std::make_unique<imgops::C4PCorrect24Bpp>();
    // The corrector is given a pointer into the local array, which therefore has to live until
    // Correct is done.
    corrector->palette = palette.data();
    corrector->paletteEntries = entries;
    corrector->corners[0] = POINT{0, 0};
    corrector->corners[1] = POINT{W, 0};
    corrector->corners[2] = POINT{W, H};
    corrector->corners[3] = POINT{0, sides};
    corrector->targetRect = RECT{0, 0, W, H};
    ASSERT_TRUE(corrector->Prepare(base));
    auto corrected = corrector->Correct(base, nullptr);
    ASSERT_TRUE(corrected);
    const std::vector<uint8_t> rows = ImageLines(*corrected, bytes);
    EXPECT_FALSE(rows == ImageLines(*base, bytes));
    // base was scanned without turn or mirror, so these are applied here to the corrected rows.
    // Applying them before the correction would move the short side to another edge.
    std::unique_ptr<img::CDib> expected;
    if (c.output == 2)
      expected = ImageFromRows<img::CDib8Bpp>(W, H, palette.data(), rows, bytes, c.rotate, c.mirror);
    if (c.output == 3)
      expected = ImageFromRows<img::CDib256Color>(W, H, palette.data(), rows, bytes, c.rotate, c.mirror);
    if (c.output == 5) expected = ImageFromRows<img::CDib24Bpp>(W, H, nullptr, rows, bytes, c.rotate, c.mirror);
    ASSERT_TRUE(expected);
    ASSERT_EQ(page->GetWidth(), expected->GetWidth());
    ASSERT_EQ(page->GetHeight(), expected->GetHeight());
    // After a turn by 90 degrees width and height have changed places, so the bytes per line are
    // taken from the page and not from base.
    const int outBytes = page->GetWidth() * page->GetBitCount() / 8;
    EXPECT_TRUE(ImageLines(*page, outBytes) == ImageLines(*expected, outBytes));
  }
}

// RGB lines of the scanner in the page's blue, green, red order.
std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> rows) {
  // The bound leaves an incomplete pixel at the end alone. Swapping twice gives the first order
  // back.
  for (size_t i = 0; i + 2 < rows.size(); i += 3) std::swap(rows[i], rows[i + 2]);
  return rows;
}

// The deskew engine turns the enlarged scan in blocks of 128 lines; the page keeps the middle of
// the width and the lines of the unenlarged length. An angle the engine refuses leaves the page
// as scanned, still cropped and capped. Without a size detection of the model the skew detector
// measures the angle on the lines as they arrive, and the window is not enlarged.
TEST_F(PostProcessTest, DeskewTurnsTheEnlargedScanAndCropsIt) {
  // Marks the case in which the engine has to find the angle itself. It lies far outside the
  // angles of the other cases, so the two cannot be mixed up.
  constexpr double kMeasured = 100;
  struct Case {
    int output;
    double angle;
  };
  for (Case c : {Case{0, 3.0}, Case{0, -2.0}, Case{0, 8.0}, Case{0, kMeasured}, Case{5, 2.5}}) {
    SCOPED_TRACE(testing::Message() << c.output << " " << c.angle);
    const bool colour = c.output == 5;
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_nOutput = c.output;
    (colour ? s.m_bColorAutoDeskew : s.m_bAutoDeskew) = 1;
    // All three detection flags go off together for kMeasured. One left on would give the engine a
    // scanner to ask for the angle.
    s.m_bHasEdgeDetect = s.m_bHasSeriesDetect = s.m_bHasAutoDocSize = c.angle != kMeasured;
    s.m_dSkewAngle = c.angle;
    // The scanner measures the sheet's angle; beyond what the deskew corrects the operator is
    // asked and Yes scans it unturned.
    const bool beyond = c.angle != kMeasured && std::fabs(c.angle) > 7.1;
    // Must be set before the scan, which asks for the angle. In the measured case nothing is
    // scripted.
    if (c.angle != kMeasured) ScriptSkew(c.angle);
    img::CDib* page = ScanToDocument(*engine);
    ASSERT_TRUE(page);
    EXPECT_FALSE(engine->m_pWorkImage);
    EXPECT_FALSE(engine->m_pSkewDetector);
    const int W = engine->m_nWidthPixels, L = engine->m_nLines, mx = engine->m_nDeskewMarginX;
    const int keep = L - engine->m_nDeskewMarginLines;
    // A width margin is expected only where the angle is known beforehand and can be corrected:
    // 3.0, -2.0 and 2.5 have one, 8.0 and the measured case have none.
    ASSERT_EQ(mx > 0, c.angle != kMeasured && !beyond);
    ASSERT_EQ(page->GetWidth(), W - mx);
    ASSERT_EQ(page->GetHeight(), keep);
    const int lineBytes = colour ? 3 * W : (W + 7) / 8, outBytes = colour ? 3 * (W - mx) : (W - mx + 7) / 8;
    // Half the margin is cut off on the left, in bytes. With a margin of 40 a colour row skips 20
    // pixels, 60 bytes. A bilevel row skips 20 / 8 = 2 bytes, so 16 pixels, because only whole
    // bytes are dropped.
    const int crop = colour ? mx / 2 * 3 : mx / 2 / 8;
    std::vector<uint8_t> direct = DirectScan(engine->m_params, lineBytes, L);
    ASSERT_EQ(direct.size(), size_t(lineBytes) * L);
    if (colour) direct = SwapRedBlue(std::move(direct));

    // The engines take rows padded to four bytes while direct is packed, so a bilevel line of 103
    // bytes takes 104. Each line is therefore copied on its own.
    const int stride = (lineBytes + 3) / 4 * 4;
    double angle = c.angle == kMeasured ? kMeasured : s.m_dSkewAngle;
    if (angle == kMeasured) {
      imgops::CAutoDeg detector;
      ASSERT_TRUE(detector.Init(W, 4, false, 0));
      std::vector<uint8_t> line(stride);
      // The detector has to see every line before Calculate, and the angle is read only after
      // that.
      for (int y = 0; y < L; ++y) {
        std::memcpy(line.data(), &direct[size_t(y) * lineBytes], lineBytes);
        detector.AddLines(line.data(), 1);
      }
      detector.Calculate();
      angle = detector.GetAngle();
    }
    std::unique_ptr<imgops::CDeskew> deskew;
    if (colour) deskew = std::make_unique<imgops::CDeskew24Bpp>();
    else deskew = std::make_unique<imgops::CDeskew>();
    imgops::DeskewParam param;
    param.width = W;
    param.height = L;
    // White in both depths: all bits set in colour, a clear bit in a bilevel row.
    param.fillValue = colour ? 0xFFFFFF : 0;
    param.linesPerBlock = 128;
    // Init also decides whether the page is turned. On a refusal the blocks go through as they
    // are, but the crop and the line limit below still apply.
    const bool turns = deskew->Init(angle, &param) == 0;
    if (s.m_bHasEdgeDetect) EXPECT_EQ(turns, !beyond);
    std::vector<uint8_t> block(size_t(stride) * 128), want;
    for (int y = 0; y < L; y += 128) {
      // The last block may be shorter: 1000 lines end with a block of 1000 - 896 = 104.
      const int n = std::min(128, L - y);
      // Blocks are stored bottom row first. In a full block the first line goes to row 127 and the
      // last to row 0.
      for (int i = 0; i < n; ++i)
        std::memcpy(&block[size_t(n - 1 - i) * stride], &direct[size_t(y + i) * lineBytes], lineBytes);
      const uint8_t* out = block.data();
      int count = n;
      // The number of lines given back can differ from the number put in, so both the rows and the
      // count are taken from the engine.
      if (turns) {
        ASSERT_EQ(deskew->PutLines(block.data(), n), 0);
        out = deskew->GetOutputLines();
        count = deskew->GetOutputLineCount();
      }
      // Reads the rows from the last to the first, which brings them back into page order. It
      // stops at keep lines, so whatever the engine gives beyond the page's height is dropped.
      for (int k = count - 1; k >= 0 && int(want.size()) < keep * outBytes; --k)
        want.insert(want.end(), out + size_t(k) * stride + crop, out + size_t(k) * stride + crop + outBytes);
    }
    const std::vector<uint8_t> got = ImageLines(*page, outBytes);
    if (colour) EXPECT_TRUE(got == want);
    else EXPECT_TRUE(MaskRows(got, W - mx) == MaskRows(want, W - mx));
  }
}

// The speck removal, moire filter and unsharp mask of the line loop: the page equals each engine
// run on the scanner's lines alone, the lines it still holds at the end included.
TEST_F(PostProcessTest, LineFiltersRunOnTheScannedLines) {
  // 824 pixels are exactly 103 bytes in bilevel, and 3 * 824 = 2472 is a multiple of 4, so these
  // rows can be compared without a mask.
  constexpr int W = 824;
  struct Case {
    const char* name;
    int output;
    std::function<void(scan::CScanSettings&)> set;
    // Gets its own copy of the tapped rows and returns what the filter alone makes of them. Its
    // filter values must match those in set.
    std::function<std::vector<uint8_t>(std::vector<uint8_t>, int lines)> expect;
  };
  const Case cases[] = {
      {"bilevel despeckle", 0, [](scan::CScanSettings& s) { s.m_bAutoDespeckle = 1, s.m_nAutoDespeckleSize = 3; },
       [](std::vector<uint8_t> rows, int lines) {
         imgops::CDespeckleEx engine;
         EXPECT_TRUE(engine.Init(W, W / 8, 3, 0, 1));
         rows.resize(rows.size() + 16 * W / 8);
         // The first call, with 0 at the end, gives back only the lines already finished. The
         // second, with 1, gives out those still held, from the row where the first stopped.
         // Together they must make up the whole page.
         const int n = engine.ProcessLines(rows.data(), lines, 0);
         const int rest = engine.ProcessLines(rows.data() + size_t(n) * W / 8, lines - n, 1);
         EXPECT_EQ(n + rest, lines);
         rows.resize(size_t(lines) * W / 8);
         return rows;
       }},
      {"moire", 5, [](scan::CScanSettings& s) { s.m_nColorMoireRadius = 2, s.m_nColorMoireThreshold = 30; },
       [](std::vector<uint8_t> rows, int lines) {
         rows = SwapRedBlue(std::move(rows));
         imgops::CMoireFilter engine;
         EXPECT_TRUE(engine.Init(W, lines, 3 * W, 2, 30));
         std::vector<uint8_t> out(rows.size());
         const int n = engine.Process(rows.data(), out.data(), lines);
         // No source rows this time: the filter gives out the lines it still holds, and they go
         // directly behind the n lines already written.
         const int rest = engine.Process(nullptr, out.data() + size_t(n) * 3 * W, lines - n);
         EXPECT_EQ(n + rest, lines);
         return out;
       }},
      {"unsharp", 5, [](scan::CScanSettings& s) { s.m_bColorEdgeSharpening = 1; },
       [](std::vector<uint8_t> rows, int lines) {
         rows = SwapRedBlue(std::move(rows));
         imgops::CUnsharpMask24BppCalc engine;
         EXPECT_TRUE(engine.Init(W, lines, 3 * W));
         // Four zero rows are added behind the page and counted in the buffer length passed to
         // Run. They are cut off again afterwards, since only the page's own lines are compared.
         rows.resize(rows.size() + 4 * 3 * W);
         EXPECT_EQ(engine.Run(rows.data(), lines, lines + 4), lines);
         rows.resize(size_t(lines) * 3 * W);
         return rows;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int lineBytes = c.output == 0 ? W / 8 : 3 * W;
    LineTap tap;
    // Lone dots that speck removal takes away.
    if (c.output == 0) tap.change = [](uint8_t* line, int y) {
      if (y % 40 == 7) line[(y * 13) % (W / 8)] ^= 0x10;
    };
    Tap(tap, lineBytes);
    auto engine = MakeEngine();
    engine->m_settings.m_nOutput = c.output;
    c.set(engine->m_settings);
    img::CDib* page = ScanToDocument(*engine);
    ASSERT_TRUE(page);
    // The hook refers to this turn's tap, which ends with the loop body, so it is taken out before
    // the next case sets its own.
    recorder_.getImage = nullptr;
    // The tap cut the buffer into lines of this length before the engine's own value was known. If
    // the two differed, the kept rows would be out of step.
    ASSERT_EQ(engine->m_nScanBytesPerLine, lineBytes);
    const int lines = engine->m_nLines;
    ASSERT_EQ(tap.lines, lines);
    const std::vector<uint8_t> want = c.expect(tap.rows, lines);
    // The expected rows must differ from the input, put into the page's colour order first, or a
    // filter that was left out would pass.
    EXPECT_FALSE(want == (c.output == 0 ? tap.rows : SwapRedBlue(tap.rows)));
    EXPECT_TRUE(ImageLines(*page, lineBytes) == want);
  }
}

// A page is brought to the output paper size at the scan resolution, nearest neighbour.
TEST_F(PostProcessTest, PageIsFittedToTheOutputPaperSize) {
  // Paper sizes become pixels at 100 dpi, cut to whole numbers: JIS B3 is 364 x 515 mm, which
  // gives 1433.07 x 2027.56 and so 1433 x 2027. ANSI A is 8.5 x 11 inches.
  struct Row {
    int paper;
    int width, height;
  } rows[] = {{33, 850, 1100}, {21, 1433, 2027}};  // ANSI A portrait; JIS B3 portrait
  for (const Row& r : rows) {
    SCOPED_TRACE(r.paper);
    auto engine = MakeEngine();
    engine->m_settings.m_nScanPaperSize = r.paper;
    img::CDib* page = ScanToDocument(*engine);
    ASSERT_TRUE(page);
    const int width = engine->m_nWidthPixels, lines = engine->m_nLines, lineBytes = (width + 7) / 8;
    ASSERT_EQ(page->GetWidth(), r.width);
    ASSERT_EQ(page->GetHeight(), r.height);
    // For JIS B3 only the size is checked. The pixels are compared for ANSI A alone.
    if (r.paper != 33) continue;
    auto source = ImageFromRows<img::CDibMono>(width, lines, kInk, DirectScan(engine->m_params, lineBytes, lines),
                                               lineBytes);
    ASSERT_TRUE(source);
    auto expected = source->ResizeNearest(SIZE{850, 1100}, 0, 0, nullptr);
    ASSERT_TRUE(expected);
    // A row of 850 pixels takes 107 bytes and leaves 6 unused bits, which the mask clears on both
    // sides.
    EXPECT_TRUE(MaskRows(ImageLines(*page, 107), 850) == MaskRows(ImageLines(*expected, 107), 850));
  }
}

// Optimised colours: the page's own palette is built from its lines during the scan and the page
// reduced at its end, as the full-colour image's own reduction does; the palette file gets all
// 256 entries, white after the colours found.
TEST_F(PostProcessTest, OptimisedColoursReduceThePageAtItsEnd) {
  img::CDib* base = PlainPage(5);
  ASSERT_TRUE(base);
  // Output 5 gives a 24-bit page, so the cast holds. This reduction sees the finished image, while
  // the engine collects its colours as the lines come in; both must reach the same palette and the
  // same indexes.
  auto reduced = static_cast<img::CDib24Bpp*>(base)->ReduceTo256Color(nullptr);
  ASSERT_TRUE(reduced);

  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nOutput = 4;
  s.m_nReductionMethod = 0;
  s.m_nColorNumber = 256;
  s.m_bPaletteSave = 1;
  s.m_strSavePaletteFile = Folder() + "/found.pal";
  img::CDib* page = ScanToDocument(*engine);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->GetBitCount(), 8);
  // The builder is needed only until the page is reduced and must be gone afterwards.
  EXPECT_FALSE(engine->m_pPaletteBuilder);
  EXPECT_TRUE(ImageLines(*page, page->GetWidth()) == ImageLines(*reduced, reduced->GetWidth()));
  // Fewer than 256 colours may be found, so the palettes are compared only up to this count and
  // the entries behind it are checked separately.
  const int colours = page->GetHeader()->GetColorCount();
  ASSERT_GT(colours, 1);
  std::array<RGBQUAD, 256> got{}, want{}, file{};
  page->GetPalette(got.data());
  reduced->GetPalette(want.data());
  EXPECT_TRUE(img::CPaletteFile::Compare(got.data(), want.data(), colours));
  ASSERT_TRUE(img::CPaletteFile().Read(s.m_strSavePaletteFile, file.data()));
  EXPECT_TRUE(img::CPaletteFile::Compare(file.data(), got.data(), colours));
  // Three bytes add up to 765 only if each is 255, so the sum alone proves white.
  for (int i = colours; i < 256; ++i) EXPECT_EQ(file[i].rgbRed + file[i].rgbGreen + file[i].rgbBlue, 3 * 255) << i;

  // Straight to a file it goes through the image and is written as a palette image.
  auto saving = MakeEngine();
  saving->m_settings.m_nOutput = 4;
  saving->m_settings.m_nColorNumber = 256;
  saving->m_settings.m_bDirectFileSave = 1;
  saving->m_settings.m_nFileType = FLT_TYPE_TIFF_MSB;
  ASSERT_TRUE(saving->Scan()) << Trace();
  // The palette is complete only after the last line, so the lines cannot be written as they
  // arrive, unlike in the bilevel keystone test.
  EXPECT_TRUE(saving->m_bScanToImage);
  const FltFileInfo& record = recorder_.lastOpened;
  // The record is packed: its fields are read into aligned values.
  const int bits = record.bitCount, count = static_cast<int>(record.colorCount);
  EXPECT_EQ(bits, 8);
  ASSERT_EQ(count, colours);
  for (int i = 0; i < colours; ++i)
    EXPECT_EQ((std::array<int, 3>{record.palette[i].blue, record.palette[i].green, record.palette[i].red}),
              (std::array<int, 3>{got[i].rgbBlue, got[i].rgbGreen, got[i].rgbRed}))
        << i;
  if (!flt::test::ToolInstalled("tiffinfo")) return;
  const std::string info = Shell("tiffinfo '" + Folder() + "/SCAN0001.TIF' 2>&1");
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("palette"), std::string::npos) << info;
}

// Palette outputs converted while the lines stream: the palette file's colours through their
// mapper, and the standard colours with error diffusion.
TEST_F(PostProcessTest, PaletteOutputsConvertTheLinesInLine) {
  img::CDib* base = PlainPage(5);
  ASSERT_TRUE(base);
  const int W = base->GetWidth(), H = base->GetHeight();
  const std::vector<uint8_t> rows = ImageLines(*base, 3 * W);

  std::array<RGBQUAD, 256> own{};
  // The factors are odd, so each channel takes all 256 values once and no two entries are alike.
  // Entry 40 has blue 280 - 256 = 24, green 525 - 512 = 13 and red 1171 - 1024 = 147.
  for (int i = 0; i < 256; ++i) own[i] = RGBQUAD{BYTE(i * 7), BYTE(i * 13 + 5), BYTE(i * 29 + 11), 0};
  const std::string ownFile = Folder() + "/own.pal";
  ASSERT_TRUE(img::CPaletteFile().Write(ownFile, own.data(), 256));
  std::array<RGBQUAD, 256> standard;
  // The standard palette fills 216 entries, and the other 40 stay white.
  standard.fill(RGBQUAD{255, 255, 255, 0});
  for (int i = 0; i < 216; ++i) standard[i] = imgops::CFullColorTo256Color::StandardPalette()[i];

  for (const int output : {6, 3}) {
    SCOPED_TRACE(output);
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_nOutput = output;
    s.m_nReductionMethod = output == 3 ? 1 : 0;
    // Set for both outputs, though with output 3 the page must still end up with the standard
    // colours, so the file must have no effect there.
    s.m_strColorPaletteFile = ownFile;
    img::CDib* page = ScanToDocument(*engine);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetBitCount(), 8);
    std::array<RGBQUAD, 256>& palette = output == 6 ? own : standard;
    std::unique_ptr<imgops::CFullColorTo256Color> converter;
    if (output == 6) {
      converter = imgops::CreatePaletteMapper(H, W, 3 * W, 256, palette.data());
    } else {
      converter = std::make_unique<imgops::CFullColorTo256ErrorDiff>();
      imgops::ConvertDepthInfo info;
      info.height = H;
      info.width = W;
      info.bitsPerPixel = 8;
      info.paletteEntries = 256;
      info.palette = palette.data();
      for (int c = 0; c < 3; ++c) info.brightness[c] = info.contrast[c] = 50;
      ASSERT_TRUE(converter->Init(&info));
    }
    ASSERT_TRUE(converter);
    std::vector<uint8_t> want(size_t(W) * H);
    // Lines go through one converter from top to bottom. Error diffusion passes its remainder on
    // to later pixels, so another order or a new converter for each line would give other indexes.
    for (int y = 0; y < H; ++y) converter->ConvertLine(&want[size_t(y) * W], &rows[size_t(y) * 3 * W]);
    EXPECT_TRUE(ImageLines(*page, W) == want);
    std::array<RGBQUAD, 256> got{};
    page->GetPalette(got.data());
    EXPECT_TRUE(img::CPaletteFile::Compare(got.data(), palette.data(), 256));
  }
}

// The colour change of a colour page: from the change file without asking, or from the dialog,
// once per page also when the page is saved straight to a file; Cancel keeps the colours.
TEST_F(PostProcessTest, ColourChangeRunsOncePerPage) {
  img::CDib* base = PlainPage(5);
  ASSERT_TRUE(base);
  const int W = base->GetWidth();
  imgops::CColorModifyDataArray list;
  // Colours are written as 0x00BBGGRR, so this entry turns white into red.
  const std::string file = ChangeFile("red.QCM", {0xFFFFFF, 0x0000FF, 40}, list);
  imgops::CColorOperate24BppModify operation;
  ASSERT_TRUE(operation.Setup(list, base, 255));
  std::vector<uint8_t> want = ImageLines(*base, 3 * W);
  const std::vector<uint8_t> unchanged = want;
  // y counts bytes and not lines: steps of 3 * W land on the first byte of each row, which is then
  // changed in place.
  for (size_t y = 0; y < want.size(); y += 3 * W) operation.ProcessRow(&want[y], 0);
  ASSERT_FALSE(want == unchanged);

  struct Case {
    const char* name;
    bool fromFile;
    bool ok;
    bool toFile;
  };
  for (const Case c : {Case{"file", true, true, false}, Case{"dialog", false, true, false},
                       Case{"cancel", false, false, false}, Case{"dialog, saved", false, true, true}}) {
    SCOPED_TRACE(c.name);
    // The host is shared by all cases, so the count starts again for each.
    host_.colorDialogs = 0;
    // The list is filled in before the answer is given, for Cancel too. The cancel case therefore
    // shows that entries left behind by a cancelled dialog are not applied to the page.
    host_.onEditColors = [&](img::CDib&, scan::CScanSettings& s) {
      s.m_aColorModify = list;
      return c.ok;
    };
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_nOutput = 5;
    s.m_bColorModify = 1;
    s.m_bSpecifyModifyFile = c.fromFile;
    s.m_strColorModifyFile = file;
    if (c.toFile) {
      s.m_bDirectFileSave = 1;
      s.m_nFileType = FLT_TYPE_TIFF_MSB;
      ASSERT_TRUE(engine->Scan()) << Trace();
      // The colour change needs the whole picture, so the page is built as an image first even
      // though it goes straight to a file. The pixels of the file are not compared here.
      EXPECT_TRUE(engine->m_bScanToImage);
      EXPECT_EQ(host_.colorDialogs, 1);
      continue;
    }
    img::CDib* page = ScanToDocument(*engine);
    ASSERT_TRUE(page);
    EXPECT_EQ(host_.colorDialogs, c.fromFile ? 0 : 1);
    EXPECT_TRUE(ImageLines(*page, 3 * W) == (c.ok ? want : unchanged));
  }
}

// With the other colour of the change file, matched colours change and all others take it.
TEST_F(PostProcessTest, ColourChangeWithTheOtherColour) {
  img::CDib* base = PlainPage(5);
  ASSERT_TRUE(base);
  const int W = base->GetWidth();
  imgops::CColorModifyDataArray list;
  list.Add(imgops::ColorModifyData{0xFFFFFF, 0x0000FF, 40});
  list.m_bModifyOtherColor = TRUE;
  list.m_crOtherColor = 0x00FFFF;
  const std::string file = Folder() + "/other.QCM";
  ASSERT_EQ(list.SaveFile(file), 1);
  imgops::CColorOperate24BppExtract operation;
  // Pixels matched by the entry get its new colour, red, and the rest get 0x00FFFF, which is
  // yellow.
  operation.useDestination = TRUE;
  ASSERT_TRUE(operation.SetupWithColor(list, base, 0x00FFFF));
  std::vector<uint8_t> want = ImageLines(*base, 3 * W);
  for (size_t y = 0; y < want.size(); y += 3 * W) operation.ProcessRow(&want[y], 0);

  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nOutput = 5;
  s.m_bColorModify = 1;
  s.m_bSpecifyModifyFile = 1;
  s.m_strColorModifyFile = file;
  img::CDib* page = ScanToDocument(*engine);
  ASSERT_TRUE(page);
  // The test never puts these two into the settings itself, so the values must have come from the
  // change file.
  EXPECT_EQ(s.m_bModifyOtherColor, 1);
  EXPECT_EQ(s.m_clrOtherColor, 0x00FFFFu);
  EXPECT_TRUE(ImageLines(*page, 3 * W) == want);
}

// A palette page's colour change remaps its pixels onto the operation's new palette.
TEST_F(PostProcessTest, PalettePageColourChangeTakesTheNewPalette) {
  img::CDib* base = PlainPage(3);
  ASSERT_TRUE(base);
  const int W = base->GetWidth();
  imgops::CColorModifyDataArray list;
  const std::string file = ChangeFile("green.QCM", {0xFFFFFF, 0x00FF00, 60}, list);
  imgops::CColorOperate8BppModify operation;
  ASSERT_TRUE(operation.Setup(list, base, 255));
  std::vector<uint8_t> want = ImageLines(*base, W);
  // The bytes are palette indexes here, and the operation replaces each by an index into its own
  // new palette. Rows and palette belong together, which is why both are compared below.
  for (size_t y = 0; y < want.size(); y += W) operation.ProcessRow(&want[y], 0);

  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nOutput = 3;
  s.m_bColorModify = 1;
  s.m_bSpecifyModifyFile = 1;
  s.m_strColorModifyFile = file;
  img::CDib* page = ScanToDocument(*engine);
  ASSERT_TRUE(page);
  EXPECT_TRUE(ImageLines(*page, W) == want);
  std::array<RGBQUAD, 256> got{};
  page->GetPalette(got.data());
  // Only as many entries as the page's header counts are compared.
  EXPECT_TRUE(img::CPaletteFile::Compare(got.data(), operation.GetNewPalette(), page->GetHeader()->GetColorCount()));
}

// The scanner's palette rows follow the colour adjustments: neutral ones keep every index, a
// brighter setting moves pixels onto brighter entries of the same palette.
TEST_F(PostProcessTest, PaletteRowsFollowTheColourAdjustments) {
  auto neutral = MakeEngine();
  neutral->m_settings.m_nOutput = 3;
  img::CDib* plain = ScanToDocument(*neutral);
  ASSERT_TRUE(plain);
  const int W = plain->GetWidth(), lines = plain->GetHeight();
  const std::vector<uint8_t> kept = ImageLines(*plain, W);
  // No red and blue swap is needed, since the bytes are palette indexes and not colours.
  EXPECT_TRUE(kept == DirectScan(neutral->m_params, W, lines));

  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nOutput = 3;
  for (int c = 0; c < 3; ++c) s.m_anColorBrightness[c] = 80;
  img::CDib* page = ScanToDocument(*engine);
  ASSERT_TRUE(page);
  const std::vector<uint8_t> bright = ImageLines(*page, W);
  ASSERT_EQ(bright.size(), kept.size());
  std::array<RGBQUAD, 256> palette{};
  page->GetPalette(palette.data());
  // Red, green and blue added up serve as the measure of brightness.
  const auto sum = [&](uint8_t i) { return palette[i].rgbRed + palette[i].rgbGreen + palette[i].rgbBlue; };
  size_t changed = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    changed += bright[i] != kept[i];
    // Equal is allowed, because a pixel may already be on the brightest entry that fits. The count
    // of changed pixels then makes sure that the setting had some effect.
    ASSERT_GE(sum(bright[i]), sum(kept[i])) << "pixel " << i;
  }
  EXPECT_GT(changed, 0u);
}

// A bilevel page saved in full colour takes its foreground and background colours.
TEST_F(PostProcessTest, BilevelPageIsSavedInFullColour) {
  auto engine = MakeEngine();
  engine->m_settings.m_bSaveFullColor = 1;
  img::CDib* page = ScanToDocument(*engine);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->GetBitCount(), 24);
  const int width = engine->m_nWidthPixels, lines = engine->m_nLines, lineBytes = (width + 7) / 8;
  const std::vector<uint8_t> direct = DirectScan(engine->m_params, lineBytes, lines);
  std::vector<uint8_t> want;
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is in byte 1 under the mask 0x20. A set bit
      // is ink and becomes three zero bytes, a clear bit three times 255, so the colour order does
      // not matter.
      const bool ink = direct[size_t(y) * lineBytes + x / 8] & (0x80 >> (x % 8));
      want.insert(want.end(), 3, ink ? 0 : 255);
    }
  EXPECT_TRUE(ImageLines(*page, 3 * width) == want);
}

// Settings the start cannot use end the run before the scanner starts, and leave no page.
TEST_F(PostProcessTest, UnusableFilesAndColourCountsStopTheStart) {
  const std::string empty = Folder() + "/empty.QCM";
  ASSERT_EQ(imgops::CColorModifyDataArray().SaveFile(empty), 0);
  struct Case {
    const char* name;
    std::function<void(scan::CScanSettings&)> set;
    int message;
  };
  const Case cases[] = {
      {"palette file", [&](scan::CScanSettings& s) { s.m_nOutput = 6, s.m_strColorPaletteFile = Folder() + "/no.pal"; },
       1247},
      {"change file", [&](scan::CScanSettings& s) {
         s.m_nOutput = 5, s.m_bColorModify = 1, s.m_bSpecifyModifyFile = 1, s.m_strColorModifyFile = empty;
       }, 1266},
      {"two colours", [](scan::CScanSettings& s) { s.m_nOutput = 4, s.m_nColorNumber = 2; },
       scan::ScanErrorStringId(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Prompts of the case before are removed, because the comparison below asks for exactly one
    // message and no other.
    host_.prompts.clear();
    auto engine = MakeEngine();
    c.set(engine->m_settings);
    EXPECT_FALSE(engine->Scan());
    EXPECT_EQ(host_.prompts, (std::vector<int>{c.message}));
    // The calls are not reset between the cases, so this holds for every case run so far.
    EXPECT_EQ(recorder_.Count("NKScanStart"), 0u);
    // Nothing that was set up before the refusal may stay behind in the engine.
    EXPECT_FALSE(engine->m_pImage);
    EXPECT_FALSE(engine->m_pPaletteBuilder);
  }
}

// Grey adjustments changed during a prescan set the converter up again: the blocks read after
// the change are converted with the new values, those before with the old ones.
TEST_F(PostProcessTest, PrescanAppliesChangedGreyAdjustments) {
  constexpr int W = 824;
  LineTap tap;
  Tap(tap, W);
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_nOutput = 2;
  const int before = s.m_nGrayBrightness, after = before + 30;
  int pumps = 0;
  struct Drawn {
    int first, count;
    bool changed;
    std::vector<uint8_t> rows;
  };
  std::vector<Drawn> drawn;
  host_.onPump = [&]() {
    ++pumps;
    // The new value is in place before the flag is raised, so the engine cannot take up the old
    // one. Stopping at pump 12 leaves blocks on both sides of the change.
    if (pumps == 3) s.m_nGrayBrightness = after, s.m_bAdjustChanged = 1;
    if (pumps == 12) engine->RequestStop();
  };
  host_.onDraw = [&](const unsigned char* lines, int first, int count, int stride) {
    // Notes whether the block was drawn after the change. The rows are copied because they are
    // compared only when the prescan is over, and of each row only the W pixel bytes are taken, as
    // stride may be larger.
    Drawn d{first, count, pumps >= 3, {}};
    for (int i = 0; i < count; ++i) d.rows.insert(d.rows.end(), lines + i * stride, lines + i * stride + W);
    drawn.push_back(std::move(d));
  };
  // A prescan ended by RequestStop returns false.
  EXPECT_FALSE(engine->Prescan());
  // The engine takes the flag back once it has used the new values.
  EXPECT_EQ(s.m_bAdjustChanged, 0);
  const std::array<RGBQUAD, 256> ramp = GreyRamp();
  // Does the conversion again with a filter of its own for the given brightness; the other grey
  // values are those the engine used. The rows come from the tap, starting at the block's first
  // line.
  auto convert = [&](int brightness, int first, int count) {
    imgops::CGrayFilter filter;
    imgops::ConvertDepthInfo info;
    info.height = engine->m_nLines;
    info.width = W;
    info.bitsPerPixel = 8;
    info.paletteEntries = 256;
    // A copy, because info takes a pointer to entries that can be changed while the ramp is const.
    std::array<RGBQUAD, 256> palette = ramp;
    info.palette = palette.data();
    for (int c = 0; c < 3; ++c) {
      info.brightness[c] = brightness;
      info.contrast[c] = s.m_nGrayContrast;
      info.gamma[c] = s.m_nGrayGamma;
    }
    info.whiteLevel = s.m_nGrayWhiteLevel;
    info.blackLevel = s.m_nGrayBlackLevel;
    EXPECT_TRUE(filter.Init(&info));
    std::vector<uint8_t> out(size_t(count) * W);
    for (int i = 0; i < count; ++i) filter.ConvertLine(&out[size_t(i) * W], &tap.rows[size_t(first + i) * W]);
    return out;
  };
  int changed = 0, unchanged = 0;
  for (const Drawn& d : drawn) {
    // convert reads the tapped rows up to this line, so the range has to lie inside them before it
    // is called.
    ASSERT_LE(d.first + d.count, tap.lines);
    EXPECT_TRUE(d.rows == convert(d.changed ? after : before, d.first, d.count)) << d.first;
    // A block can look the same at both brightness values, for instance where the result is at its
    // limit, so one block that differs is enough to show that the change arrived.
    if (d.changed && !(d.rows == convert(before, d.first, d.count))) ++changed;
    if (!d.changed) ++unchanged;
  }
  EXPECT_GT(changed, 0);
  EXPECT_GT(unchanged, 0);
}

}  // namespace
}  // namespace scantest
