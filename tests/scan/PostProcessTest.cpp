// The filters of the line loop and the chain that finishes a page, on the emulated RKQ847-75:
// each page equals the engine applied on its own to the lines the scanner gave (or to the page
// the same scan makes without the step).

#include <gtest/gtest.h>

#include <array>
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
#include "imageops/Deskew.h"
#include "imageops/DespeckleEx.h"
#include "imageops/FullColorTo256Color.h"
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

const RGBQUAD kInk[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};

std::array<RGBQUAD, 256> GreyRamp() {
  std::array<RGBQUAD, 256> ramp{};
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return ramp;
}

// Bilevel rows with the bits past the width cleared, so that rows of different origin compare.
std::vector<uint8_t> MaskRows(std::vector<uint8_t> rows, int width) {
  const int lineBytes = (width + 7) / 8;
  const uint8_t keep = width % 8 ? uint8_t(0xFF << (8 - width % 8)) : 0xFF;
  for (size_t i = lineBytes - 1; i < rows.size(); i += lineBytes) rows[i] &= keep;
  return rows;
}

// Every block the scanner gives is kept, as the engine received it.
struct LineTap {
  std::vector<uint8_t> rows;
  int lineBytes = 0;
  std::function<void(uint8_t*, int)> change;  // (line, index) before it is kept
  int lines = 0;
};

class PostProcessTest : public EngineFixture {
 protected:
  // A scan into a new document; its first page, or null.
  img::CDib* ScanToDocument(scan::CScanEngine& engine) {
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

  void Tap(LineTap& tap, int lineBytes) {
    tap.lineBytes = lineBytes;
    recorder_.getImage = [&tap](uint8_t* buffer, int32_t max, int32_t* read, int32_t* pending) {
      const int32_t r = ::NKGetImage(buffer, max, read, pending);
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
  auto source = ImageFromRows<img::CDibMono>(width, lines, kInk, direct, lineBytes);
  ASSERT_TRUE(source);
  auto px = [](int v) { return int64_t{v} * 100 / 2540; };
  const int shortSide = static_cast<int>(scan::KeystoneShortSideLines(lines, width, px(30000), px(28000), px(20000)));
  ASSERT_GT(shortSide, 0);
  ASSERT_LT(shortSide, lines);
  imgops::C4PCorrect corrector;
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
  EXPECT_FALSE(MaskRows(direct, width) == want);

  auto saving = MakeEngine();
  scan::CScanSettings& f = saving->m_settings;
  f.m_nTrapezoidLeftLength = 30000;
  f.m_nTrapezoidRightLength = 28000;
  f.m_nTrapezoidWidth = 20000;
  f.m_bDirectFileSave = 1;
  f.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  bool imageDuringScan = false;
  host_.onPump = [&]() { imageDuringScan = imageDuringScan || saving->m_pImage || saving->m_pWorkImage; };
  ASSERT_TRUE(saving->Scan()) << Trace();
  EXPECT_FALSE(saving->m_bScanToImage);
  EXPECT_FALSE(imageDuringScan);
  EXPECT_EQ(recorder_.Count("FltWriteFile"), static_cast<size_t>(lines));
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
    auto plain = MakeEngine();
    plain->m_settings.m_nOutput = c.output;
    img::CDib* base = ScanToDocument(*plain);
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
    EXPECT_FALSE(engine->m_pKeystone);
    EXPECT_FALSE(engine->m_pWorkImage);

    const int W = base->GetWidth(), H = base->GetHeight(), bytes = W * base->GetBitCount() / 8;
    auto px = [](int v) { return int64_t{v} * 100 / 2540; };
    const int sides = static_cast<int>(scan::KeystoneShortSideLines(H, W, px(23000), px(20000), px(20000)));
    std::unique_ptr<imgops::C4PCorrect> corrector;
    std::array<RGBQUAD, 256> palette{};
    base->GetPalette(palette.data());
    const int entries = base->GetHeader()->GetColorCount();
    if (c.output == 2) corrector = std::make_unique<imgops::C4PCorrect8Bpp>();
    if (c.output == 3) corrector = std::make_unique<imgops::C4PCorrect8BppPal>();
    if (c.output == 5) corrector = std::make_unique<imgops::C4PCorrect24Bpp>();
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
    std::unique_ptr<img::CDib> expected;
    if (c.output == 2)
      expected = ImageFromRows<img::CDib8Bpp>(W, H, palette.data(), rows, bytes, c.rotate, c.mirror);
    if (c.output == 3)
      expected = ImageFromRows<img::CDib256Color>(W, H, palette.data(), rows, bytes, c.rotate, c.mirror);
    if (c.output == 5) expected = ImageFromRows<img::CDib24Bpp>(W, H, nullptr, rows, bytes, c.rotate, c.mirror);
    ASSERT_TRUE(expected);
    ASSERT_EQ(page->GetWidth(), expected->GetWidth());
    ASSERT_EQ(page->GetHeight(), expected->GetHeight());
    const int outBytes = page->GetWidth() * page->GetBitCount() / 8;
    EXPECT_TRUE(ImageLines(*page, outBytes) == ImageLines(*expected, outBytes));
  }
}

// The deskew engine turns the enlarged scan in blocks of 128 lines; the page keeps the middle of
// the width and the lines of the unenlarged length. An angle the engine refuses leaves the page
// as scanned, still cropped and capped.
TEST_F(PostProcessTest, DeskewTurnsTheEnlargedScanAndCropsIt) {
  for (const double angle : {3.0, -2.0, 8.0}) {
    SCOPED_TRACE(angle);
    auto engine = MakeEngine();
    scan::CScanSettings& s = engine->m_settings;
    s.m_bAutoDeskew = 1;
    s.m_bHasEdgeDetect = 1;
    s.m_dSkewAngle = angle;
    img::CDib* page = ScanToDocument(*engine);
    ASSERT_TRUE(page);
    EXPECT_FALSE(engine->m_pWorkImage);
    EXPECT_FALSE(engine->m_pSkewDetector);
    const int W = engine->m_nWidthPixels, L = engine->m_nLines, mx = engine->m_nDeskewMarginX;
    const int keep = L - engine->m_nDeskewMarginLines;
    ASSERT_GT(mx, 0);
    ASSERT_EQ(page->GetWidth(), W - mx);
    ASSERT_EQ(page->GetHeight(), keep);
    const int lineBytes = (W + 7) / 8, outBytes = (W - mx + 7) / 8, crop = mx / 2 / 8;
    const std::vector<uint8_t> direct = DirectScan(engine->m_params, lineBytes, L);
    ASSERT_EQ(direct.size(), size_t(lineBytes) * L);

    imgops::CDeskew deskew;
    imgops::DeskewParam param;
    param.width = W;
    param.height = L;
    param.fillValue = 0;
    param.linesPerBlock = 128;
    const bool turns = deskew.Init(angle, &param) == 0;
    EXPECT_EQ(turns, angle != 8.0);
    const int stride = (lineBytes + 3) / 4 * 4;
    std::vector<uint8_t> block(size_t(stride) * 128), want;
    for (int y = 0; y < L; y += 128) {
      const int n = std::min(128, L - y);
      for (int i = 0; i < n; ++i)
        std::memcpy(&block[size_t(n - 1 - i) * stride], &direct[size_t(y + i) * lineBytes], lineBytes);
      const uint8_t* out = block.data();
      int count = n;
      if (turns) {
        ASSERT_EQ(deskew.PutLines(block.data(), n), 0);
        out = deskew.GetOutputLines();
        count = deskew.GetOutputLineCount();
      }
      for (int k = count - 1; k >= 0 && int(want.size()) < keep * outBytes; --k)
        want.insert(want.end(), out + size_t(k) * stride + crop, out + size_t(k) * stride + crop + outBytes);
    }
    EXPECT_TRUE(MaskRows(ImageLines(*page, outBytes), W - mx) == MaskRows(want, W - mx));
  }
}

}  // namespace
}  // namespace scantest
