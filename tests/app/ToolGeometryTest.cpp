// The main view's geometry and clean-up commands headless: negative and mirror with the edit
// colour values, the rotations and their refusals, the deskew reference line, deskew and
// despeckle through their dialogs, resize with the sampling its settings choose.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "app/CommandIds.h"
#include "app/GeometryDialogs.h"
#include "app/QUILLARNDoc.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewToolsSupport.h"
#include "tests/filters/FilterTestUtil.h"

namespace {

using namespace kelda;

// Every byte of every row is set to value, so the page is uniform. For 1 bit, palette entry 0
// becomes black and entry 1 white, so value 0 gives an all-black page; 24 bits passes no palette.
// The checks use EXPECT because ASSERT cannot return from a function that yields a value.
template <class Dib>
std::unique_ptr<img::CDib> Page(int w, int h, int bits, BYTE value) {
  auto dib = std::make_unique<Dib>();
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  if (bits == 1) palette[0] = RGBQUAD{0, 0, 0, 0}, palette[1] = RGBQUAD{255, 255, 255, 0};
  EXPECT_EQ(dib->Create(w, h, bits == 24 ? nullptr : palette.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), value);
  for (int y = 0; y < h; ++y) dib->WriteLines(row.data(), 1);
  dib->EndAccess(1);
  return dib;
}

class ToolGeometry : public viewtest::ToolsFixture {
 protected:
  // The dialog replacements are set through free functions and so outlive the fixture, while the
  // lambdas capture locals or the fixture itself. Clearing all three here keeps a later test from
  // calling into a dead object.
  ~ToolGeometry() override {
    geometrydialogs::SetDeskewDialog({});
    geometrydialogs::SetDespeckleDialog({});
    geometrydialogs::SetResizeDialog({});
  }
  // Sends the command straight to the view, with no menu or message queue between, so the tests
  // can check the result on the next line.
  void Run(uint32_t id) { view->OnCmdMsg(id, ui::kCommand); }
  // Foreground, background, frame: the same order as the before and once lists in the negative
  // test.
  std::vector<int> Values() {
    return {doc.GetForegroundValue(), doc.GetBackgroundValue(), doc.GetFrameColorValue()};
  }
  viewtest::Calls calls;
};

TEST_F(ToolGeometry, NegativeKeepsTheEditValuesInStepPerDepth) {
  struct Case {
    int bits;
    std::vector<int> before, once;
  };
  // One bit swaps 0 and 1; 24 bits takes the complement of the whole colour, 0xFFFFFF - 0x123456 =
  // 0xEDCBA9; 8-bit values stay as they are.
  const Case cases[] = {
      {1, {1, 0, 1}, {0, 1, 0}},
      {24, {0x000000, 0xFFFFFF, 0x123456}, {0xFFFFFF, 0x000000, 0xEDCBA9}},
      {8, {3, 200, 7}, {3, 200, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    int f = c.before[0], b = c.before[1], fr = c.before[2];
    CQUILLARNView::NegateEditValues(c.bits, &f, &b, &fr);
    EXPECT_EQ((std::vector<int>{f, b, fr}), c.once);
    CQUILLARNView::NegateEditValues(c.bits, &f, &b, &fr);
    // The bilevel frame follows the foreground, the others come back exactly.
    EXPECT_EQ((std::vector<int>{f, b, fr}), (c.bits == 1 ? std::vector<int>{1, 0, 1} : c.before));
  }

  AddPage(Page<img::CDibMono>(64, 48, 1, 0));
  Show(200, 150);
  doc.SetForegroundValue(1);
  doc.SetBackgroundValue(0);
  doc.SetFrameColorValue(1);
  // A Tool-menu step waiting for its second point does not stop it.
  view->SetToolState(2);
  // Negative only toggles the page's m_bNegative flag and the edit values with it. It leaves no
  // undo step, and running it again is the way back.
  Run(ID_TOOL_NEGATIVE);
  EXPECT_EQ(Values(), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(doc.GetPage(0).m_bNegative);
  EXPECT_FALSE(doc.HasToolUndo());
  Run(ID_TOOL_NEGATIVE);
  EXPECT_EQ(Values(), (std::vector<int>{1, 0, 1}));
  EXPECT_FALSE(doc.GetPage(0).m_bNegative);
  view->SetToolState(0);
  Run(ID_TOOL_MIRROR);
  EXPECT_TRUE(doc.GetPage(0).m_bMirror);
  Run(ID_TOOL_MIRROR);
  EXPECT_FALSE(doc.GetPage(0).m_bMirror);
}

// Left turns 1000 x 600 into 600 x 1000, the half turn keeps that size, and right restores 1000 x
// 600. The final width of 1000 therefore shows that neither refused turn touched the page.
TEST_F(ToolGeometry, RotationsTurnThePageAndRefuseWhileBusy) {
  AddPage(Page<img::CDib8Bpp>(1000, 600, 8, 9));
  Show(200, 150);
  Run(ID_TOOL_ROTATE_LEFT);
  EXPECT_EQ(doc.GetPage(0).m_pDib->GetWidth(), 600);
  EXPECT_EQ(doc.GetPage(0).m_pDib->GetHeight(), 1000);
  EXPECT_EQ(view->GetImageSize().cx, 600);
  EXPECT_EQ(view->GetImageSize().cy, 1000);
  Run(ID_TOOL_ROTATE_180);
  EXPECT_EQ(view->GetImageSize().cx, 600);
  Run(ID_TOOL_ROTATE_RIGHT);
  EXPECT_EQ(doc.GetPage(0).m_pDib->GetWidth(), 1000);

  // A step busy, then a shape half drawn: a beep and nothing turns.
  int beeps = h.Beeps();
  view->SetToolState(2);
  Run(ID_TOOL_ROTATE_LEFT);
  // Back to idle before the shape is started, so the second beep can come only from the half-drawn
  // shape and not from the waiting step.
  view->SetToolState(0);
  EXPECT_EQ(h.Beeps(), beeps + 1);
  StartEdit(7, true);
  Run(ID_TOOL_ROTATE_LEFT);
  EXPECT_EQ(h.Beeps(), beeps + 2);
  EXPECT_EQ(doc.GetPage(0).m_pDib->GetWidth(), 1000);
}

TEST_F(ToolGeometry, ReferenceLineAngles) {
  struct Case {
    POINT start, end;
    int angle;
  };
  // Angles are in thousandths of a degree, cut toward zero: 100 across and 1 up is 0.5729 degrees,
  // so -572 and not -573. An upright line gives 0 because steep lines are measured against the
  // vertical; the exact diagonal falls on that side too, which is why its sign is the opposite of
  // the first case. Equal points give 0.
  const Case cases[] = {
      {{0, 0}, {100, -1}, -572},
      {{0, 0}, {0, 100}, 0},
      {{0, 0}, {100, -100}, 44999},
      {{30, 40}, {30, 40}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CQUILLARNView::DeskewAngleOfLine(c.start, c.end), c.angle);
}

TEST_F(ToolGeometry, DeskewThroughItsDialogAndTheLine) {
  AddPage(Page<img::CDibMono>(200, 100, 1, 0));
  Show(200, 150);
  std::vector<int> offered;
  // One answer for each opening of the dialog, taken in order through next: measure a line,
  // cancel, accept. Another run of the command in this test needs another entry here.
  std::vector<int> answers = {geometrydialogs::kSetAngle, ui::IDCANCEL, ui::IDOK};
  int next = 0;
  geometrydialogs::SetDeskewDialog([&](ui::Window*, CQUILLARNDoc*, int* angle, BOOL canRead) {
    EXPECT_TRUE(canRead);
    offered.push_back(*angle);
    // Only the third opening changes the angle; the first two leave what the command offered, so
    // offered shows the view's own value.
    if (next == 2) *angle = 2500;
    return answers[size_t(next++)];
  });
  // The kSetAngle answer closes the dialog without deskewing and puts the view in state 1. The
  // first click stores the start and moves to state 2; the second ends the line, returns to 0 and
  // keeps the angle. The line from (0, 0) to (100, -1) gives the -572 of the angle table.
  Run(ID_TOOL_DESKEW);
  EXPECT_EQ(view->GetToolState(), 1);
  view->OnDeskewLineClick(0, 0, 0);
  EXPECT_EQ(view->GetToolState(), 2);
  view->OnDeskewLineClick(0, 100, -1);
  EXPECT_EQ(view->GetToolState(), 0);
  EXPECT_EQ(view->GetDeskewAngle(), -572);
  // The posted command reopens the dialog with the measurement; Cancel drops it.
  Run(ID_TOOL_DESKEW);
  EXPECT_EQ(offered, (std::vector<int>{0, -572}));
  EXPECT_EQ(view->GetDeskewAngle(), 0);
  // Read before the deskew that is accepted. The command lends the document's background value to
  // the image while it works, so an image kept for undo must come out with this value again.
  const int back = doc.GetPage(0).m_pDib->GetBackValue();
  Run(ID_TOOL_DESKEW);
  EXPECT_EQ(view->GetAppliedDeskewAngle(), 2500);
  EXPECT_TRUE(doc.HasToolUndo());
  EXPECT_EQ(doc.GetPage(0).m_pUndoDib ? doc.GetPage(0).m_pUndoDib->GetBackValue() : back, back);
}

// A page whose deskew fails after looking at its background value.
class FailingDeskew : public img::CDibMono {
 public:
  // Records the angle and the background value as they are at the moment of the call, then fails
  // as if memory had run out. The command has to catch the exception and put its changes back.
  std::unique_ptr<img::CDib> Deskew(double angle, int, plat::CProgressBar*) override {
    seenAngle = angle;
    seenBack = GetBackValue();
    throw std::bad_alloc();
  }
  double seenAngle = 0;
  int seenBack = -1;
};

TEST_F(ToolGeometry, FailedDeskewGivesTheImageItsBackgroundBack) {
  auto page = std::make_unique<FailingDeskew>();
  // The document owns the page after AddPage. The raw pointer stays good through the test because
  // a failed deskew leaves this same image in place.
  FailingDeskew* dib = page.get();
  std::vector<RGBQUAD> palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  ASSERT_EQ(dib->Create(64, 48, palette.data(), 0, 0, 0, 0, 0, 0), 1);
  dib->EndAccess(1);
  AddPage(std::move(page));
  Show(200, 150);
  // The two background values differ on purpose: the 1 seen inside Deskew can only come from the
  // document, and the 0 afterwards only from the command restoring it.
  dib->SetBackValue(0);
  doc.SetBackgroundValue(1);
  apptest::ScriptedPrompter prompter;
  geometrydialogs::SetDeskewDialog([](ui::Window*, CQUILLARNDoc*, int* angle, BOOL) {
    *angle = 2500;
    return int(ui::IDOK);
  });
  Run(ID_TOOL_DESKEW);
  // The dialog's 2500 thousandths reach the image as 2.5 degrees.
  EXPECT_DOUBLE_EQ(dib->seenAngle, 2.5);
  EXPECT_EQ(dib->seenBack, 1);
  EXPECT_EQ(dib->GetBackValue(), 0);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "傾き補正に失敗しました。");
  EXPECT_EQ(view->GetAppliedDeskewAngle(), 0);
}

TEST_F(ToolGeometry, DespeckleStoresItsSettingsAndReplacesThePage) {
  AddPage(Page<img::CDibMono>(64, 48, 1, 0));
  Show(200, 150);
  // Accepting the dialog is enough to leave an undo step, even though the page is one uniform
  // value; the size of the page must not change.
  geometrydialogs::SetDespeckleDialog([](int* size, int* salt) {
    *size = 3;
    *salt = 1;
    return TRUE;
  });
  Run(ID_TOOL_DESPECKLE);
  EXPECT_TRUE(doc.HasToolUndo());
  EXPECT_EQ(doc.GetPage(0).m_pDib->GetWidth(), 64);
}

// ---- resize ------------------------------------------------------------------------------------

// A grey page that records which resampling ran and with what.
class RecordingResize : public img::CDib8Bpp {
 public:
  std::unique_ptr<img::CDib> Resize(SIZE size, plat::CProgressBar* bar) override {
    // The base class resamples first, as an argument of Seen, so the test gets a real result along
    // with the record. This way takes no background value, and -1 stands for that.
    return Seen("stretch", size, -1, bar, CDib8Bpp::Resize(size, bar));
  }
  std::unique_ptr<img::CDib> ResizeNearest(SIZE size, int back, int centre, plat::CProgressBar* bar) override {
    return Seen("nearest", size, back, bar, CDib8Bpp::ResizeNearest(size, back, centre, bar));
  }
  std::unique_ptr<img::CDib> ResizeBilinear(SIZE size, int back, int centre, plat::CProgressBar* bar) override {
    return Seen("bilinear", size, back, bar, CDib8Bpp::ResizeBilinear(size, back, centre, bar));
  }
  std::unique_ptr<img::CDib> ResizeBicubic(SIZE size, int back, int centre, plat::CProgressBar* bar) override {
    return Seen("bicubic", size, back, bar, CDib8Bpp::ResizeBicubic(size, back, centre, bar));
  }
  std::string seen;
  // -2 means that no resampling has run yet, apart from the -1 of the stretch.
  int seenBack = -2;
  bool fail = false;

 private:
  std::unique_ptr<img::CDib> Seen(const char* what, SIZE, int back, plat::CProgressBar* bar,
                                  std::unique_ptr<img::CDib> result) {
    seen = what;
    seenBack = back;
    EXPECT_NE(bar, nullptr);
    // Thrown after the real resampling, whose result is freed as the stack unwinds. All four
    // overrides pass through here, so fail works whichever sampling the settings choose.
    if (fail) throw std::bad_alloc();
    return result;
  }
};

// Gives the command a settings object that the test can change between runs and read back
// afterwards.
struct SettingsHost : viewtest::RecordingHost {
  MainFrameSettings* GetSettings() override { return &settings; }
  MainFrameSettings settings;
};

class ToolResize : public ToolGeometry {
 protected:
  // Returns a pointer to a page the document owns. It stays valid while the image is the page or
  // is held for undo. The pixels vary in both directions and wrap at 256: x 10, y 5 gives 425 ^ 50
  // = 411, stored as 155.
  RecordingResize* AddRecordingPage(int w, int h) {
    auto page = std::make_unique<RecordingResize>();
    RecordingResize* dib = page.get();
    std::vector<RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    EXPECT_EQ(dib->Create(w, h, palette.data(), 0, 0, 0, 0, 0, 0), 1);
    std::vector<BYTE> row(size_t(dib->GetLineStride()));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) row[size_t(x)] = BYTE((x * 37 + y * 11) ^ (x * y));
      dib->WriteLines(row.data(), 1);
    }
    dib->EndAccess(1);
    AddPage(std::move(page));
    return dib;
  }
  // The dialog answers with this size (and, for the resolution way, this resolution).
  void Answer(int w, int h, int resolution = 0, BOOL ok = TRUE) {
    // The answer is captured by value because the lambda is called after Answer has returned. The
    // request is copied to offered before it is changed, so offered holds what the command
    // proposed.
    geometrydialogs::SetResizeDialog([=, this](geometrydialogs::ResizeRequest* r) {
      offered = *r;
      r->newWidth = w, r->newHeight = h, r->newResolution = resolution;
      return ok;
    });
  }
  SettingsHost settingsHost;
  geometrydialogs::ResizeRequest offered;
};

TEST_F(ToolResize, SettingsChooseTheSampling) {
  RecordingResize* dib = AddRecordingPage(40, 30);
  Show(200, 150);
  doc.SetBackgroundValue(7);
  MainFrameSettings& s = settingsHost.settings;
  struct Case {
    int way, paper, preserve, method;
    const char* sampling;
    int back;
  };
  // With method 0 the first row runs nearest, and changing just the paper to 20, preserve to 0 or
  // the way to 0 gives the plain stretch. Methods 1 and 2 run bilinear and bicubic in each of
  // their rows, even with way 3 and preserve 0.
  const Case cases[] = {
      {1, 8, 1, 0, "nearest", 7},  {1, 8, 1, 1, "bilinear", 7}, {1, 8, 1, 2, "bicubic", 7},
      {1, 20, 1, 0, "stretch", -1}, {1, 8, 0, 0, "stretch", -1}, {0, 8, 1, 0, "stretch", -1},
      {3, 8, 0, 1, "bilinear", 7}, {2, 8, 1, 2, "bicubic", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampling);
    dib->seen.clear();
    s.m_nResizeUnit = c.way, s.m_nResizePaperSize = c.paper, s.m_bResizePreserveAspect = c.preserve;
    s.m_nResizeType = c.method;
    // 80 x 45 does not keep the proportions of 40 x 30; the dialog's size is used as it stands,
    // also in the rows with preserve set.
    Answer(80, 45);
    Run(ID_TOOL_RESIZE);
    EXPECT_EQ(dib->seen, c.sampling);
    EXPECT_EQ(dib->seenBack, c.back);
    ASSERT_EQ(doc.GetPage(0).m_pDib->GetWidth(), 80);
    EXPECT_EQ(view->GetImageSize().cy, 45);
    EXPECT_FALSE(doc.GetPage(0).m_bMirror);
    // Undo must bring back the very same image object. Without it the next case would resize the
    // plain result, which records nothing.
    Run(ID_TOOL_UNDO);
    ASSERT_EQ(doc.GetPage(0).m_pDib.get(), dib);
  }
  // The request of the last case: its width and height are the original ones because each case was
  // undone, its way and method those of the last row.
  EXPECT_EQ(offered.width, 40);
  EXPECT_EQ(offered.height, 30);
  EXPECT_EQ(offered.way, 2);
  EXPECT_EQ(offered.method, 2);
}

TEST_F(ToolResize, SameSizeCancelResolutionAndFailure) {
  RecordingResize* dib = AddRecordingPage(40, 30);
  Show(200, 150);
  doc.SetCurrentPageResolution(200);
  MainFrameSettings& s = settingsHost.settings;
  // Cancel stores nothing; the same size stores the settings and does nothing else.
  Answer(40, 30, 0, FALSE);
  Run(ID_TOOL_RESIZE);
  EXPECT_EQ(offered.resolution, 200);
  EXPECT_EQ(offered.paper, 8);
  // Accepts with other settings but the page's own size: way and method are stored, yet no
  // resampling runs and no undo step appears.
  geometrydialogs::SetResizeDialog([](geometrydialogs::ResizeRequest* r) {
    r->way = 3, r->method = 1;
    r->newWidth = r->width, r->newHeight = r->height;
    return TRUE;
  });
  Run(ID_TOOL_RESIZE);
  EXPECT_EQ(s.m_nResizeUnit, 3);
  EXPECT_EQ(s.m_nResizeType, 1);
  EXPECT_TRUE(dib->seen.empty());
  EXPECT_FALSE(doc.HasToolUndo());

  // The resolution way gives the page its new resolution; undo brings the old one back.
  s.m_nResizeUnit = 2;
  s.m_nResizeType = 0;
  // Half the size at half the resolution, 200 to 100. The undo that follows restores both, and
  // also makes the recording page current again for the failure below.
  Answer(20, 15, 100);
  Run(ID_TOOL_RESIZE);
  EXPECT_EQ(doc.GetCurrentPageResolution(), 100);
  EXPECT_EQ(doc.GetPage(0).m_pDib->GetHeight(), 15);
  Run(ID_TOOL_UNDO);
  EXPECT_EQ(doc.GetCurrentPageResolution(), 200);

  // A failing resampling: 1133, the page and its resolution kept, the settings stored.
  apptest::ScriptedPrompter prompter;
  dib->fail = true;
  // Set to something other than the dialog's answer, so the 2 found at the end shows that the
  // settings were stored although the resampling failed.
  s.m_nResizeUnit = 0;
  geometrydialogs::SetResizeDialog([](geometrydialogs::ResizeRequest* r) {
    r->way = 2, r->newWidth = 10, r->newHeight = 10, r->newResolution = 50;
    return TRUE;
  });
  Run(ID_TOOL_RESIZE);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "サイズ変更に失敗しました。");
  EXPECT_EQ(doc.GetPage(0).m_pDib.get(), dib);
  EXPECT_EQ(doc.GetCurrentPageResolution(), 200);
  EXPECT_EQ(s.m_nResizeUnit, 2);
}

// Stretching a bilevel page by whole factors samples like the peer's point sampling.
TEST_F(ToolResize, WholeFactorsEqualThePeersSampling) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  // 37 pixels need (37 + 7) / 8 = 5 bytes, with three bits of the last one unused, so the
  // comparison also covers a row that ends inside a byte.
  const int w = 37, h = 23, bytes = (w + 7) / 8;
  auto page = std::make_unique<img::CDibMono>();
  std::vector<RGBQUAD> palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  ASSERT_EQ(page->Create(w, h, palette.data(), 0, 0, 0, 0, 0, 0), 1);
  flt::test::Bytes packed;  // 1 black, as the peer's files have it
  std::vector<BYTE> row(size_t(page->GetLineStride()));
  for (int y = 0; y < h; ++y) {
    for (int b = 0; b < bytes; ++b) row[size_t(b)] = BYTE((y * 73 + b * 151) ^ (y << b));
    page->WriteLines(row.data(), 1);
    // PBM counts 1 as black while this page's palette has 1 as white, so each byte is inverted for
    // the peer.
    for (int b = 0; b < bytes; ++b) packed.push_back(BYTE(~row[size_t(b)]));
  }
  page->EndAccess(1);
  AddPage(std::move(page));
  Show(200, 150);
  flt::test::ScratchDir dir;
  const std::string pbm = flt::test::MakePbm(w, h, packed);
  flt::test::WriteAll(dir.File("page.pbm"), flt::test::Bytes(pbm.begin(), pbm.end()));
  for (int factor : {2, 3}) {
    SCOPED_TRACE(factor);
    std::string out;
    ASSERT_TRUE(flt::test::RunTool(
        {"convert", dir.File("page.pbm"), "-sample", std::to_string(factor * 100) + "%", "pbm:-"}, &out));
    flt::test::RgbImage peer;
    ASSERT_TRUE(flt::test::ParsePnm(out, &peer));
    ASSERT_EQ(peer.width, uint32_t(w * factor));
    Answer(w * factor, h * factor);
    Run(ID_TOOL_RESIZE);
    img::CDib& result = *doc.GetPage(0).m_pDib;
    ASSERT_EQ(result.GetHeight(), h * factor);
    std::vector<BYTE> line(size_t(result.GetLineStride()));
    // ReadLines takes no row number and moves on by itself, so the rows must be read in order, one
    // call for each, between BeginAccess and EndAccess.
    result.BeginAccess(0, 0);
    int differ = 0;
    for (int y = 0; y < result.GetHeight(); ++y) {
      result.ReadLines(line.data(), 1);
      for (int x = 0; x < result.GetWidth(); ++x) {
        // The leftmost pixel is the highest bit: x 10 is in byte 1, shifted right by 5. The peer's
        // image has three bytes a pixel, and for black and white the first one is enough.
        const bool white = (line[size_t(x / 8)] >> (7 - x % 8)) & 1;
        differ += white != (peer.rgb[(size_t(y) * peer.width + size_t(x)) * 3] == 255);
      }
    }
    result.EndAccess(0);
    EXPECT_EQ(differ, 0);
    // Back to 37 x 23 for the next factor. After this, result no longer names the page's image.
    Run(ID_TOOL_UNDO);
  }
}

// ---- the pages as the filters write them, beside the peer ---------------------------------------

std::unique_ptr<img::CDib> Fixture(int bits, bool palette) {
  // Neither side is a multiple of 8, and they differ, so a turn that mishandles the bits at a
  // row's end or swaps the sides shows up.
  const int w = 45, h = 29;
  std::unique_ptr<img::CDib> dib;
  std::vector<RGBQUAD> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[size_t(i)] = palette ? RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3 + 40), 0}
                                 : RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  if (bits == 1) {
    dib = std::make_unique<img::CDibMono>();
    colours[0] = RGBQUAD{0, 0, 0, 0}, colours[1] = RGBQUAD{255, 255, 255, 0};
  } else if (bits == 24) {
    dib = std::make_unique<img::CDib24Bpp>();
  } else if (palette) {
    dib = std::make_unique<img::CDib256Color>();
  } else {
    dib = std::make_unique<img::CDib8Bpp>();
  }
  EXPECT_EQ(dib->Create(w, h, bits == 24 ? nullptr : colours.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()));
  for (int y = 0; y < h; ++y) {
    // Fills the whole stride, padding included, so padding that strays into the picture would
    // differ from the peer.
    for (size_t i = 0; i < row.size(); ++i) row[i] = BYTE((i * 29 + size_t(y) * 53) ^ (i * size_t(y)));
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

TEST_F(ToolGeometry, WrittenPagesEqualThePeersTurnsAndFlips) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  struct Op {
    std::vector<uint32_t> commands;
    std::vector<std::string> peer;
  };
  // The last two rows combine a page flag with a turn. Flop then rotate is not the same picture as
  // rotate then flop, so the turn must respect a mirror that was set before it.
  const Op ops[] = {
      {{ID_TOOL_NEGATIVE}, {"-negate"}},
      {{ID_TOOL_MIRROR}, {"-flop"}},
      {{ID_TOOL_ROTATE_LEFT}, {"-rotate", "-90"}},
      {{ID_TOOL_ROTATE_RIGHT}, {"-rotate", "90"}},
      {{ID_TOOL_ROTATE_180}, {"-rotate", "180"}},
      {{ID_TOOL_NEGATIVE, ID_TOOL_ROTATE_LEFT}, {"-negate", "-rotate", "-90"}},
      {{ID_TOOL_MIRROR, ID_TOOL_ROTATE_RIGHT}, {"-flop", "-rotate", "90"}},
  };
  const std::pair<int, bool> kinds[] = {{1, false}, {8, false}, {8, true}, {24, false}};
  // One fresh page for each pair of kind and operation, so no flag or turn carries over. The order
  // must match the loops below, which simply count page upwards.
  for (const auto& [bits, palette] : kinds)
    for (size_t i = 0; i < std::size(ops); ++i) AddPage(Fixture(bits, palette));
  Show(200, 150);
  flt::test::ScratchDir dir;
  int page = 0;
  for (const auto& [bits, palette] : kinds) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::to_string(bits) + (palette ? " palette " : " ") + op.peer.front() + " " + op.peer.back());
      ASSERT_TRUE(doc.GoToPage(page++));
      const std::string before = dir.File("before.tif"), after = dir.File("after.tif");
      // The peer starts from the page as the program itself wrote it, so only the commands run
      // between the two saves can make a difference.
      ASSERT_TRUE(doc.SavePage(4, before));
      for (uint32_t id : op.commands) Run(id);
      ASSERT_TRUE(doc.SavePage(4, after));
      std::vector<std::string> peer = {"convert", before};
      peer.insert(peer.end(), op.peer.begin(), op.peer.end());
      peer.push_back("ppm:-");
      std::string expected, written;
      ASSERT_TRUE(flt::test::RunTool(peer, &expected));
      // Both sides go through PPM, which holds plain RGB for every depth, so equal bytes mean
      // equal size and equal pixels.
      ASSERT_TRUE(flt::test::RunTool({"convert", after, "ppm:-"}, &written));
      // Compared inside EXPECT_TRUE so that a failure does not print both binary images.
      EXPECT_TRUE(expected == written);
    }
  }
}

}  // namespace
