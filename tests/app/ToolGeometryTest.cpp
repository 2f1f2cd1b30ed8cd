// The main view's geometry and clean-up commands headless: negative and mirror with the edit
// colour values, the rotations and their refusals, the deskew reference line, deskew and
// despeckle through their dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "app/CommandIds.h"
#include "app/GeometryDialogs.h"
#include "app/QUILLARNDoc.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewToolsSupport.h"

namespace {

using namespace kelda;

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
  ~ToolGeometry() override {
    geometrydialogs::SetDeskewDialog({});
    geometrydialogs::SetDespeckleDialog({});
  }
  void Run(uint32_t id) { view->OnCmdMsg(id, ui::kCommand); }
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
  std::vector<int> answers = {geometrydialogs::kSetAngle, ui::IDCANCEL, ui::IDOK};
  int next = 0;
  geometrydialogs::SetDeskewDialog([&](ui::Window*, CQUILLARNDoc*, int* angle, BOOL canRead) {
    EXPECT_TRUE(canRead);
    offered.push_back(*angle);
    if (next == 2) *angle = 2500;
    return answers[size_t(next++)];
  });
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
  const int back = doc.GetPage(0).m_pDib->GetBackValue();
  Run(ID_TOOL_DESKEW);
  EXPECT_EQ(view->GetAppliedDeskewAngle(), 2500);
  EXPECT_TRUE(doc.HasToolUndo());
  EXPECT_EQ(doc.GetPage(0).m_pUndoDib ? doc.GetPage(0).m_pUndoDib->GetBackValue() : back, back);
}

// A page whose deskew fails after looking at its background value.
class FailingDeskew : public img::CDibMono {
 public:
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
  FailingDeskew* dib = page.get();
  std::vector<RGBQUAD> palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  ASSERT_EQ(dib->Create(64, 48, palette.data(), 0, 0, 0, 0, 0, 0), 1);
  dib->EndAccess(1);
  AddPage(std::move(page));
  Show(200, 150);
  dib->SetBackValue(0);
  doc.SetBackgroundValue(1);
  apptest::ScriptedPrompter prompter;
  geometrydialogs::SetDeskewDialog([](ui::Window*, CQUILLARNDoc*, int* angle, BOOL) {
    *angle = 2500;
    return int(ui::IDOK);
  });
  Run(ID_TOOL_DESKEW);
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
  geometrydialogs::SetDespeckleDialog([](int* size, int* salt) {
    *size = 3;
    *salt = 1;
    return TRUE;
  });
  Run(ID_TOOL_DESPECKLE);
  EXPECT_TRUE(doc.HasToolUndo());
  EXPECT_EQ(doc.GetPage(0).m_pDib->GetWidth(), 64);
}

}  // namespace
