// The scan dialog's preview and detail windows, headless: the fitted area and copy-mode outlines,
// blocks of lines at their rows, the red rectangle, clicks that restart a prescan, the detail
// view's 1:1 lines, its zoom, dragging and level picking. Pixels are read from the views' backing
// stores and compared with references computed here.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "image/Dib8Bpp.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Window.h"
#include "platform/ui/test/Harness.h"
#include "scan/pages/ScanDetailView.h"
#include "scan/pages/ScanFilterDialog.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanPreview.h"
#include "tests/scan/DialogFixture.h"

namespace scantest {
namespace {

using scan::CScanDetailView;
using scan::CScanImageDialog;
using scan::CScanPreview;
using D = CScanImageDialog;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::vector<COLORREF> Pixels(const ui::View& v) {
  const plat::CBitmap& b = v.BackingStore();
  std::vector<COLORREF> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.GetPixel(x, y));
  return out;
}
COLORREF At(const ui::View& v, int x, int y) { return v.BackingStore().GetPixel(x, y); }

// `count` 24-bit rows of `width` pixels, each pixel from `color(x, row)` (COLORREF).
std::vector<BYTE> ColorRows(int width, int count, const std::function<COLORREF(int, int)>& color, int* stride) {
  *stride = ((24 * width + 31) / 32) * 4;
  std::vector<BYTE> rows(static_cast<size_t>(*stride) * count, 0);
  for (int y = 0; y < count; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = color(x, y);
      BYTE* p = &rows[static_cast<size_t>(y) * *stride + 3 * x];
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  return rows;
}

class PreviewTest : public DialogFixture {
 protected:
  void TearDown() override {
    dlg_.reset();
    DialogFixture::TearDown();
  }
  // Runs `body` with the dialog open; the run flags are cleared before it closes.
  void Run(const std::function<void(CScanImageDialog&)>& body) {
    dlg_ = std::make_unique<CScanImageDialog>(kModel, nullptr, RecordingExports());
    ApplyFixtureSettings(dlg_->m_settings);
    h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
      ASSERT_NE(dlg_->m_pPreview, nullptr);
      ASSERT_NE(dlg_->m_pDetailView, nullptr);
      body(*dlg_);
      dlg_->m_engine.m_bScanning = dlg_->m_engine.m_bPrescan = 0;
      d.Click(ui::IDCANCEL);
    });
    dlg_->DoModal();
  }
  // Gives a frame's view a client of w x h.
  void SizeClient(ui::FrameWindow& frame, ui::View& view, int w, int h) {
    for (int i = 0; i < 4; ++i) {
      const RECT c = view.GetClientRect();
      const int dw = w - c.right, dh = h - c.bottom;
      if (!dw && !dh) return;
      const RECT f = frame.GetWindowRect();
      frame.MoveWindow(RECT{f.left, f.top, f.right + dw, f.bottom + dh});
      h_->Pump();
    }
    ASSERT_EQ(view.GetClientRect().right, w);
    ASSERT_EQ(view.GetClientRect().bottom, h);
  }
  // The preview at 300 x 300 showing 200 x 100 mm (display 0, 75 - 300, 225), the detail view at
  // 200 x 150, a colour scan of 600 x `lines` prepared.
  void ColourScan(CScanImageDialog& d, int lines = 300) {
    CScanPreview& p = *d.m_pPreview;
    SizeClient(*d.m_pPreviewFrame, p, 300, 300);
    SizeClient(*d.m_pDetailFrame, *d.m_pDetailView, 200, 150);
    d.m_settings.m_nOutput = 5;
    d.m_settings.m_bForwardScan = 1;
    p.m_szArea = SIZE{200, 100};
    p.RecalcLayout(TRUE);
    d.m_engine.m_bScanning = 1;
    ASSERT_EQ(p.CreateImage(600, lines, 24, 0), 0);
  }
  std::unique_ptr<CScanImageDialog> dlg_;
};

TEST_F(PreviewTest, FitsTheAreaAndOutlinesTheCopyLayout) {
  Run([&](CScanImageDialog& d) {
    CScanPreview& p = *d.m_pPreview;
    SizeClient(*d.m_pPreviewFrame, p, 300, 300);
    p.m_szArea = SIZE{200, 100};
    p.RecalcLayout(TRUE);
    EXPECT_TRUE(Same(p.m_rcArea, RECT{0, 75, 300, 225})) << Show(p.m_rcArea);
    EXPECT_TRUE(Same(p.m_rcDisplay, p.m_rcArea));
    const COLORREF grey = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
    EXPECT_EQ(At(p, 150, 74), grey);
    EXPECT_EQ(At(p, 150, 75), kWhite);
    EXPECT_EQ(At(p, 150, 224), kWhite);
    EXPECT_EQ(At(p, 150, 225), grey);

    // Copy mode at 1.5 pixels per millimetre.
    d.m_settings.m_bCopyMode = 1;
    d.m_settings.m_rcPrintSource = RECT{0, 0, 400, 200};
    p.m_rcPrintable = RECT{10, 10, 190, 90};
    p.m_rcImageOnPaper = RECT{20, 20, 121, 71};
    p.RecalcLayout(TRUE);
    const RECT paper{15, 90, 285, 210}, image{30, 105, 181, 181};
    EXPECT_TRUE(Same(p.m_rcPaper, paper)) << Show(p.m_rcPaper);
    EXPECT_TRUE(Same(p.m_rcImageArea, image)) << Show(p.m_rcImageArea);
    EXPECT_TRUE(Same(p.m_rcDisplay, image));
    // The image's outline solid black one pixel outside its left and top edges, the paper's
    // dotted light grey.
    for (int y = image.top - 1; y < image.bottom; ++y) EXPECT_EQ(At(p, image.left - 1, y), kBlack) << y;
    for (int x = image.left - 1; x < image.right; ++x) EXPECT_EQ(At(p, x, image.top - 1), kBlack) << x;
    int dots = 0;
    for (int y = paper.top - 1; y < paper.bottom; ++y) dots += At(p, paper.left - 1, y) == RGB(192, 192, 192);
    EXPECT_EQ(dots, (paper.bottom - paper.top + 2) / 2);
    EXPECT_EQ(At(p, image.left + 5, image.top + 5), kWhite);
    d.m_settings.m_bCopyMode = 0;
  });
}

TEST_F(PreviewTest, BlocksLandAtTheirRowsUnderAnInvertingBand) {
  Run([&](CScanImageDialog& d) {
    ColourScan(d);
    CScanPreview& p = *d.m_pPreview;
    // The detail view is 200 wide: the band is the middle 200 columns of the 600, 150 lines high.
    EXPECT_TRUE(Same(p.m_rcDetail, RECT{200, 0, 400, 150})) << Show(p.m_rcDetail);
    int stride = 0;
    const auto dark = ColorRows(600, 30, [](int, int) { return RGB(0, 0, 0); }, &stride);
    const auto blue = ColorRows(600, 30, [](int, int) { return RGB(0, 0, 200); }, &stride);
    p.DrawLines(0, 30, dark.data(), stride);
    p.DrawLines(30, 30, blue.data(), stride);
    // Each block of 30 lines takes 15 rows of the 150-row display from its line x 150 / 300.
    EXPECT_EQ(At(p, 10, 75), kBlack);
    EXPECT_EQ(At(p, 10, 89), kBlack);
    EXPECT_EQ(At(p, 10, 90), RGB(0, 0, 200));
    EXPECT_EQ(At(p, 10, 104), RGB(0, 0, 200));
    EXPECT_EQ(At(p, 10, 105), kWhite);
    EXPECT_EQ(p.m_nNextY, 30);
    EXPECT_EQ(p.m_nLinePos, 60);
    // The band, lines 0..150, lies on the display at 100..200 x 75..150, inverted.
    EXPECT_TRUE(Same(p.m_rcBand, RECT{200, 0, 400, 150})) << Show(p.m_rcBand);
    EXPECT_NE(At(p, 100, 80), kBlack);
    EXPECT_EQ(At(p, 101, 80), kBlack);

    const auto before = Pixels(p);
    p.ToggleDetailRect();
    EXPECT_NE(Pixels(p), before);
    p.ToggleDetailRect();
    EXPECT_EQ(Pixels(p), before);

    // A repaint while scanning shows the white area only.
    p.Invalidate(false);
    p.UpdateWindow();
    EXPECT_EQ(At(p, 10, 80), kWhite);
    EXPECT_EQ(At(p, 10, 74), plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  });
}

TEST_F(PreviewTest, ClicksMoveTheBandAndRestartAPrescanOnOlderLines) {
  Run([&](CScanImageDialog& d) {
    // 600 lines on 150 rows: a click at row r is line 4 x r; the detail view is 150 lines high.
    ColourScan(d, 600);
    CScanPreview& p = *d.m_pPreview;
    CScanDetailView& v = *d.m_pDetailView;
    int stride = 0;
    const auto rows = ColorRows(600, 30, [](int, int) { return RGB(90, 90, 90); }, &stride);
    for (int line = 0; line < 480; line += 30) p.DrawLines(line, 30, rows.data(), stride);
    EXPECT_TRUE(Same(p.m_rcBand, RECT{200, 330, 400, 480})) << Show(p.m_rcBand);
    v.m_nLineY = 40;
    // A normal scan: the band only moves sideways, centred on the click (x 60 is column 120).
    h_->Mouse(p, ui::WM_LBUTTONDOWN, POINT{60, 80});
    EXPECT_TRUE(Same(p.m_rcBand, RECT{20, 330, 220, 480})) << Show(p.m_rcBand);
    EXPECT_EQ(recorder_.Count("NKSetPreScanPosition"), 0u);

    d.m_engine.m_bPrescan = 1;
    // Line 480 is the newest: a line must lie before 480 - 150 = 330.
    h_->Mouse(p, ui::WM_LBUTTONDOWN, POINT{150, 75 + 90});  // line 360: too new
    EXPECT_EQ(recorder_.Count("NKSetPreScanPosition"), 0u);
    h_->Mouse(p, ui::WM_LBUTTONDOWN, POINT{150, 75 + 75});  // line 300
    ASSERT_EQ(recorder_.Count("NKSetPreScanPosition"), 1u);
    EXPECT_EQ(p.m_nLinePos, 300);
    EXPECT_EQ(p.m_nLineStart, 300);
    EXPECT_EQ(p.m_nNextY, 75);
    EXPECT_TRUE(Same(p.m_rcBand, RECT{200, 300, 400, 450})) << Show(p.m_rcBand);
    EXPECT_EQ(v.m_nLineY, 0);
    EXPECT_EQ(d.m_engine.m_nShownLine, 300);
    h_->Mouse(p, ui::WM_LBUTTONDOWN, POINT{150, 75 + 40});  // line 160, not before 150
    EXPECT_EQ(recorder_.Count("NKSetPreScanPosition"), 1u);

    // The right button switches the rocker band on there, and off again; the check follows.
    auto* filter = dynamic_cast<scan::CScanFilterDialog*>(d.m_pFilterPage.get());
    ASSERT_NE(filter, nullptr);
    d.m_settings.m_bHasRockerMode = 1;
    filter->EnableRockerMode();
    ASSERT_EQ(filter->m_bRockerEnabled, 1);
    h_->Mouse(p, ui::WM_RBUTTONDOWN, POINT{150, 75 + 25});  // line 100
    EXPECT_EQ(d.m_settings.m_bRockerMode, 1);
    EXPECT_EQ(filter->IsItemChecked(scan::CScanFilterDialog::IDC_ROCKER), 1);
    EXPECT_EQ(recorder_.Count("NKSetPreScanPosition"), 2u);
    EXPECT_EQ(p.m_nLinePos, 100);
    h_->Mouse(p, ui::WM_RBUTTONDOWN, POINT{150, 75 + 10});
    EXPECT_EQ(d.m_settings.m_bRockerMode, 0);
    EXPECT_EQ(filter->IsItemChecked(scan::CScanFilterDialog::IDC_ROCKER), 0);
    EXPECT_EQ(recorder_.Count("NKSetPreScanPosition"), 2u);
  });
}

TEST_F(PreviewTest, BilevelInversionWrapAndLongPages) {
  Run([&](CScanImageDialog& d) {
    ColourScan(d);
    CScanPreview& p = *d.m_pPreview;
    scan::CScanSettings& s = d.m_settings;
    // Bilevel rows all black (1 bits): black, or white with the inversion.
    const int monoStride = ((600 + 31) / 32) * 4;
    const std::vector<BYTE> ones(static_cast<size_t>(monoStride) * 30, 0xFF);
    for (const int invert : {0, 1}) {
      s.m_nOutput = 0;
      s.m_bInvert = invert;
      ASSERT_EQ(p.CreateImage(600, 300, 1, 2), 0);
      p.DrawLines(0, 30, ones.data(), monoStride);
      EXPECT_EQ(At(p, 10, 80), invert ? kWhite : kBlack) << invert;
    }
    s.m_bInvert = 0;

    // An automatic paper: as many lines as the display's proportions give (600 x 150 / 300), then
    // the drawing goes on at the top.
    s.m_nOutput = 5;
    s.m_bAutoPaperSelected = 1;
    ASSERT_EQ(p.CreateImage(600, 5000, 24, 0), 0);
    EXPECT_EQ(p.m_nImageLines, 300);
    int stride = 0;
    const auto grey = ColorRows(600, 30, [](int, int) { return RGB(60, 60, 60); }, &stride);
    const auto red = ColorRows(600, 30, [](int, int) { return RGB(200, 0, 0); }, &stride);
    for (int line = 0; line <= 300; line += 30) p.DrawLines(line, 30, grey.data(), stride);
    EXPECT_EQ(p.m_nWrap, 1);
    EXPECT_EQ(p.m_nNextY, 0);
    p.DrawLines(330, 30, red.data(), stride);
    EXPECT_EQ(At(p, 10, 75), RGB(200, 0, 0));
    EXPECT_EQ(At(p, 10, 75 + 29), RGB(200, 0, 0));
    EXPECT_EQ(At(p, 10, 75 + 30), RGB(60, 60, 60));
    s.m_bAutoPaperSelected = 0;

    // 1000 m at 400 dpi in a display 600 high: rows computed in 64 bits. While scanning the frame
    // refuses sizes.
    SizeClient(*d.m_pPreviewFrame, p, 300, 300);
    d.m_engine.m_bScanning = 0;
    SizeClient(*d.m_pPreviewFrame, p, 300, 600);
    d.m_engine.m_bScanning = 1;
    p.m_szArea = SIZE{100, 200};
    p.RecalcLayout(TRUE);
    ASSERT_EQ(p.m_rcDisplay.bottom - p.m_rcDisplay.top, 600);
    const int lines = 15748031;
    ASSERT_EQ(p.CreateImage(600, lines, 24, 0), 0);
    const int row = static_cast<int>(int64_t{600} * 15000000 / lines);
    p.SetScanPosition(15000000);
    EXPECT_EQ(p.m_nNextY, row);
    const auto one = ColorRows(600, 1, [](int, int) { return RGB(0, 0, 0); }, &stride);
    p.DrawLines(15000000, 1, one.data(), stride);
    EXPECT_EQ(At(p, 10, p.m_rcDisplay.top + row), kBlack);
    EXPECT_EQ(At(p, 10, p.m_rcDisplay.top + row - 1), kWhite);
    EXPECT_EQ(At(p, 10, p.m_rcDisplay.top + row + 1), kWhite);

    // An empty copy area draws nothing, and a click there restarts nothing.
    d.m_engine.m_bScanning = 0;
    s.m_bCopyMode = 1;
    s.m_rcPrintSource = RECT{0, 0, 0, 0};
    p.m_rcImageOnPaper = RECT{0, 0, 0, 0};
    p.RecalcLayout(TRUE);
    d.m_engine.m_bScanning = 1;
    const auto before = Pixels(p);
    ASSERT_EQ(p.CreateImage(600, 300, 24, 0), 0);
    p.DrawLines(0, 1, one.data(), stride);
    d.m_engine.m_bPrescan = 1;
    h_->Mouse(p, ui::WM_LBUTTONDOWN, POINT{0, 0});
    EXPECT_EQ(Pixels(p), before);
    EXPECT_EQ(recorder_.Count("NKSetPreScanPosition"), 0u);
    s.m_bCopyMode = 0;
  });
}

// The dialog with a record of the blocks its preview drew (line, count, next row before and after)
// and a hook in its pump.
class RecordingDialog : public CScanImageDialog {
 public:
  using CScanImageDialog::CScanImageDialog;
  struct Block {
    int first, count, before, after;
  };
  void DrawLines(const unsigned char* lines, int first, int count, int stride) override {
    const int before = m_pPreview->m_nNextY;
    CScanImageDialog::DrawLines(lines, first, count, stride);
    blocks.push_back(Block{first, count, before, m_pPreview->m_nNextY});
  }
  void PumpMessages() override {
    CScanImageDialog::PumpMessages();
    if (onPump) onPump();
  }
  std::vector<Block> blocks;
  std::function<void()> onPump;
};

TEST_F(PreviewTest, PrescanOnTheEmulatedScannerDrawsBlocksAtTheirRows) {
  auto dlg = std::make_unique<RecordingDialog>(kModel, nullptr, RecordingExports());
  ApplyFixtureSettings(dlg->m_settings);
  dlg->m_settings.m_nOutput = 2;
  int pumps = 0;
  dlg->onPump = [&] {
    if (++pumps == 7) dlg->m_engine.RequestStop();
  };
  h_->OnModal(D::IDD, [&](ui::test::DialogDriver& d) {
    CScanPreview& p = *dlg->m_pPreview;
    SizeClient(*dlg->m_pDetailFrame, *dlg->m_pDetailView, 200, 150);
    EXPECT_EQ(dlg->m_engine.m_nBandLines, 150);
    dlg->OnPrescan();
    ASSERT_GE(dlg->blocks.size(), 3u) << Trace();
    const int lines = dlg->m_engine.m_nLines;
    EXPECT_EQ(p.m_nImageLines, lines);
    const int64_t dh = p.m_rcDisplay.bottom - p.m_rcDisplay.top;
    ASSERT_GT(dh, 0);
    int64_t next = 0;
    for (const RecordingDialog::Block& b : dlg->blocks) {
      EXPECT_LE(b.count, 150);
      int64_t y = dh * b.first / lines, h = dh * b.count / lines;
      if (y > next) h += y - next, y = next;
      h = std::max<int64_t>(h, 1);
      EXPECT_EQ(b.before, next) << b.first;
      EXPECT_EQ(b.after, y + h) << b.first;
      next = y + h;
    }
    // Nothing below the last block; the detail view holds lines read.
    for (int x = p.m_rcDisplay.left + 1; x < p.m_rcDisplay.right - 1; x += 5)
      EXPECT_EQ(At(p, x, p.m_rcDisplay.top + static_cast<int>(next) + 1), kWhite) << x;
    EXPECT_GT(dlg->m_pDetailView->m_nLineY, 0);
    EXPECT_LE(dlg->m_pDetailView->m_nLineY, 150);
    EXPECT_EQ(dlg->m_engine.m_bScanning, 0);
    EXPECT_TRUE(dlg->m_pDetailView->m_pBitmapInfo.empty());
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

// ---- the detail view ----------------------------------------------------------------------------

TEST_F(PreviewTest, DetailShowsLinesOneToOneAndScrolls) {
  Run([&](CScanImageDialog& d) {
    CScanDetailView& v = *d.m_pDetailView;
    SizeClient(*d.m_pDetailFrame, v, 200, 300);
    EXPECT_EQ(d.m_engine.m_nBandLines, 255);
    d.m_settings.m_nOutput = 5;
    d.m_settings.m_bForwardScan = 1;
    d.m_engine.m_bScanning = 1;
    // A narrow scan is centred.
    ASSERT_EQ(v.CreateImageHeader(100, 1000, 24, 0), 0);
    int stride = 0;
    for (int k = 1; k <= 4; ++k) {
      const BYTE level = static_cast<BYTE>(40 * k);
      const auto rows = ColorRows(100, 100, [&](int, int) { return RGB(level, 0, 0); }, &stride);
      v.DrawLines(0, 100, rows.data(), stride);
    }
    // The fourth block scrolled the others up by 100 and lands at y 200.
    EXPECT_EQ(v.m_nLineY, 300);
    EXPECT_EQ(v.m_bScrolling, 1);
    EXPECT_EQ(At(v, 100, 250), RGB(160, 0, 0));
    EXPECT_EQ(At(v, 100, 150), RGB(120, 0, 0));
    EXPECT_EQ(At(v, 100, 50), RGB(80, 0, 0));
    EXPECT_EQ(At(v, 49, 250), kWhite);
    EXPECT_EQ(At(v, 50, 250), RGB(160, 0, 0));
    EXPECT_EQ(At(v, 149, 250), RGB(160, 0, 0));
    EXPECT_EQ(At(v, 150, 250), kWhite);
    // A wide one shows the band's columns.
    ASSERT_EQ(v.CreateImageHeader(1000, 1000, 24, 0), 0);
    d.m_pPreview->m_rcBand = RECT{300, 0, 500, 300};
    const auto columns = ColorRows(1000, 10, [](int x, int) { return RGB(x % 256, x / 256, 0); }, &stride);
    v.DrawLines(0, 10, columns.data(), stride);
    EXPECT_EQ(At(v, 0, 5), RGB(300 % 256, 1, 0));
    EXPECT_EQ(At(v, 199, 5), RGB(499 % 256, 1, 0));
  });
}

// A finished grey page of w x h with the given pixels set (the rest white), as the dialog's image.
void GivePage(CScanImageDialog& d, int w, int h, const std::vector<std::tuple<int, int, BYTE>>& set,
              bool gradient = false) {
  RGBQUAD ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h, 255);
  if (gradient)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rows[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x % 256);
  for (const auto& [x, y, v] : set) rows[static_cast<size_t>(y) * w + x] = v;
  auto page = ImageFromRows<img::CDib8Bpp>(w, h, ramp, rows, w);
  ASSERT_NE(page, nullptr);
  d.m_engine.m_pImage = std::move(page);
}

TEST_F(PreviewTest, DetailPicksLevelsByPointAndRectangle) {
  Run([&](CScanImageDialog& d) {
    CScanDetailView& v = *d.m_pDetailView;
    SizeClient(*d.m_pDetailFrame, v, 200, 300);
    GivePage(d, 200, 300, {{10, 10, 200}, {11, 10, 180}, {12, 10, 230}, {10, 20, 20}, {11, 20, 35}, {12, 20, 10},
                           {50, 60, 77}});
    d.m_pPreview->m_rcDetail = RECT{0, 0, 200, 300};
    v.Redraw();
    EXPECT_EQ(At(v, 11, 10), RGB(180, 180, 180));
    auto* filter = dynamic_cast<scan::CScanFilterDialog*>(d.m_pFilterPage.get());
    ASSERT_NE(filter, nullptr);
    auto drag = [&](POINT a, POINT b) {
      h_->Mouse(v, ui::WM_LBUTTONDOWN, a, ui::MK_LBUTTON);
      h_->Mouse(v, ui::WM_MOUSEMOVE, b, ui::MK_LBUTTON);
      h_->Mouse(v, ui::WM_LBUTTONUP, b);
    };
    filter->m_bPickGrayWhite = 1;
    EXPECT_TRUE(v.OnSetCursor(ui::HTCLIENT, ui::WM_MOUSEMOVE));
    EXPECT_EQ(ui::CurrentCursor(), 4001u);
    const auto before = Pixels(v);
    drag(POINT{10, 10}, POINT{12, 10});
    EXPECT_EQ(d.m_settings.m_nGrayWhiteLevel, 180);
    EXPECT_EQ(Pixels(v), before);  // the pick rectangle is gone
    filter->m_bPickGrayBlack = 1;
    drag(POINT{12, 20}, POINT{10, 20});
    EXPECT_EQ(d.m_settings.m_nGrayBlackLevel, 35);
    // One point: the pixel's value.
    filter->m_bPickGrayWhite = 1;
    drag(POINT{50, 60}, POINT{50, 60});
    EXPECT_EQ(d.m_settings.m_nGrayWhiteLevel, 77);
    // A narrower viewport is centred (50 pixels each side): a point beside it only beeps.
    d.m_pPreview->m_rcDetail = RECT{0, 0, 100, 300};
    filter->m_bPickGrayWhite = 1;
    const int beeps = h_->Beeps();
    drag(POINT{20, 60}, POINT{20, 60});
    EXPECT_EQ(h_->Beeps(), beeps + 1);
    EXPECT_EQ(d.m_settings.m_nGrayWhiteLevel, 77);
    drag(POINT{100, 60}, POINT{100, 60});  // image x 50
    EXPECT_EQ(d.m_settings.m_nGrayWhiteLevel, 77);
    EXPECT_EQ(filter->m_bPickGrayWhite, 0);
  });
}

TEST_F(PreviewTest, DetailZoomButtonsAndDraggingStopAtTheEdge) {
  Run([&](CScanImageDialog& d) {
    CScanDetailView& v = *d.m_pDetailView;
    SizeClient(*d.m_pDetailFrame, v, 200, 300);
    GivePage(d, 400, 600, {}, true);
    d.m_pPreview->RecalcLayout(FALSE);
    auto enabled = [&](uint32_t id) {
      ui::CommandState st(id);
      v.OnUpdateCmd(st);
      return st.enabled_.value_or(false);
    };
    using V = CScanDetailView;
    struct Step {
      uint32_t command;
      double zoom;
      bool one, in, out;
    };
    EXPECT_FALSE(enabled(V::ID_ZOOM_ONE));
    EXPECT_TRUE(enabled(V::ID_ZOOM_IN));
    EXPECT_FALSE(enabled(V::ID_ZOOM_OUT));
    for (const Step& s : {Step{V::ID_ZOOM_IN, 2, true, true, true}, Step{V::ID_ZOOM_IN, 4, true, false, true},
                          Step{V::ID_ZOOM_OUT, 2, true, true, true}, Step{V::ID_ZOOM_ONE, 1, false, true, false}}) {
      EXPECT_TRUE(v.OnCmdMsg(s.command, 0));
      EXPECT_EQ(v.m_dZoom, s.zoom);
      EXPECT_EQ(enabled(V::ID_ZOOM_ONE), s.one) << s.zoom;
      EXPECT_EQ(enabled(V::ID_ZOOM_IN), s.in) << s.zoom;
      EXPECT_EQ(enabled(V::ID_ZOOM_OUT), s.out) << s.zoom;
      // The viewport is the client at that zoom.
      const RECT r = d.m_pPreview->GetDetailRect();
      EXPECT_EQ(r.right - r.left, static_cast<int>(200 / s.zoom));
      EXPECT_EQ(r.bottom - r.top, static_cast<int>(300 / s.zoom));
    }
    // Dragging: the viewport at 180 can go 20 more to the right edge of 400, however far it is
    // dragged; the contents scroll by those 20 only.
    d.m_pPreview->m_rcDetail = RECT{180, 0, 380, 300};
    v.Redraw();
    EXPECT_EQ(At(v, 0, 10), RGB(180, 180, 180));
    const auto before = Pixels(v);
    h_->Mouse(v, ui::WM_LBUTTONDOWN, POINT{150, 100}, ui::MK_LBUTTON);
    h_->Mouse(v, ui::WM_MOUSEMOVE, POINT{100, 100}, ui::MK_LBUTTON);
    h_->Mouse(v, ui::WM_LBUTTONUP, POINT{100, 100});
    EXPECT_TRUE(Same(d.m_pPreview->GetDetailRect(), RECT{200, 0, 400, 300})) << Show(d.m_pPreview->GetDetailRect());
    const auto after = Pixels(v);
    for (int x = 0; x < 180; x += 7) EXPECT_EQ(after[10 * 200 + x], before[10 * 200 + x + 20]) << x;
    EXPECT_EQ(At(v, 199, 10), RGB(399 % 256, 399 % 256, 399 % 256));
    // Dragged the other way beyond the left edge: it stops at 0.
    h_->Mouse(v, ui::WM_LBUTTONDOWN, POINT{0, 100}, ui::MK_LBUTTON);
    h_->Mouse(v, ui::WM_MOUSEMOVE, POINT{190, 100}, ui::MK_LBUTTON);
    EXPECT_EQ(d.m_pPreview->GetDetailRect().left, 10);
    h_->Mouse(v, ui::WM_MOUSEMOVE, POINT{250, 100}, ui::MK_LBUTTON);
    h_->Mouse(v, ui::WM_LBUTTONUP, POINT{250, 100});
    EXPECT_EQ(d.m_pPreview->GetDetailRect().left, 0);
  });
}

}  // namespace
}  // namespace scantest
