// The Tool-menu join headless, with two image documents in their windows: the plain join beside
// the peer's append, the refusals, the reference-point clicks with their questions and limits,
// and the NOT-XOR markers with the engine's outline.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QMainWindow>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/ImageDocument.h"
#include "app/JoinDialogs.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "frame/MainFrameSettings.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using namespace kelda;

constexpr int kTiff = 3;

class Host : public IViewHost {
 public:
  Host() { SetViewHost(this); }
  ~Host() override { SetViewHost(nullptr); }
  void SetPageNumberText(std::string_view) override {}
  MainFrameSettings* GetSettings() override { return &settings; }
  MainFrameSettings settings;
};

// The grey value of the joined page (A) and of the joining image (B) at a pixel.
int ValueA(int x, int y) { return 10 + (x / 50 + y / 50) % 20; }
int ValueB(int x, int y) { return 120 + (x / 40 * 3 + y / 40) % 30; }

std::string Pgm(img::CDib& dib) {
  std::string out = "P5\n" + std::to_string(dib.GetWidth()) + " " + std::to_string(dib.GetHeight()) + "\n255\n";
  for (const auto& row : apptest::Rows(dib)) out.append(reinterpret_cast<const char*>(row.data()), size_t(dib.GetWidth()));
  return out;
}

class ToolJoin : public ::testing::Test {
 protected:
  ToolJoin() { RegisterKeldaStrings(); }
  ~ToolJoin() override { joindialogs::SetJoinDialog({}); }

  void SetUp() override {
    ASSERT_TRUE(frame.CreateFrame("kelda"));
    ui::SetMainFrame(&frame);
    frame.MainWindow()->resize(900, 700);
    frame.MainWindow()->show();
    type = &app.AddDocumentType(std::make_unique<ui::DocumentType>(
        [] { return std::make_unique<CImageDocument>(); },
        [](ui::Document&) { return std::make_unique<CChildFrame>(); }));
    joindialogs::SetJoinDialog([this](CQUILLARNDoc* current, joindialogs::JoinChoice* c) {
      seenCurrent = current;
      seenDirection = c->direction;
      c->direction = choice.direction;
      c->setPoint = choice.setPoint;
      c->useSecond = choice.useSecond;
      c->matchSize = choice.matchSize;
      c->cut = choice.cut;
      c->imageIndex = 0;
      return TRUE;
    });
  }
  void TearDown() override {
    for (const auto& d : type->Documents())
      if (auto* image = dynamic_cast<CImageDocument*>(d.get())) image->SetModifiedFlag(FALSE);
    frame.CloseAllChildren();
    ui::SetMainFrame(nullptr);
  }
  CImageDocument& Open(std::unique_ptr<img::CDib> page) {
    auto* doc = dynamic_cast<CImageDocument*>(type->CreateNewDocument());
    EXPECT_NE(doc, nullptr);
    EXPECT_TRUE(doc->InsertPage(0, std::move(page), kTiff, 200));
    ui::MdiChild* child = type->CreateNewFrame(frame, *doc);
    EXPECT_NE(child, nullptr);
    child->InitialUpdateFrame();
    h.Pump();
    return *doc;
  }
  // The page 1200 x 600 and the joining image 1000 x 800, the page's window active.
  void OpenPair() {
    a = &Open(apptest::Grey(1200, 600, ValueA));
    b = &Open(apptest::Grey(1000, 800, ValueB));
    view = ViewOf(*a);
    view->OnActivateView(true, view, nullptr);
    a->SetBackgroundValue(77);
  }
  static CQUILLARNView* ViewOf(CImageDocument& doc) { return doc.MainViews().front(); }
  img::CDib& Page() { return *view->GetCurrentDib(); }
  uint32_t LastMessageId() {
    if (h.Prompts().empty()) return 0;
    const std::string text = h.Prompts().Last().text;
    for (uint32_t id : {1189u, 1190u, 1236u, 1237u, 1239u, 1553u, 1554u, 1555u})
      if (text == plat::LoadText(id)) return id;
    return 1;
  }
  // A click of the reference-point step at canvas pixels.
  void Click(POINT p) { view->ToolOnLButtonDown(0, p); }
  void StartPoints(int direction, BOOL second, BOOL match, BOOL cut) {
    choice = joindialogs::JoinChoice{};
    choice.direction = direction;
    choice.setPoint = TRUE;
    choice.useSecond = second;
    choice.matchSize = match;
    choice.cut = cut;
    view->OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
  }

  ui::test::Harness h;
  Host host;
  ui::Application app;
  ui::MdiFrame frame;
  ui::DocumentType* type = nullptr;
  CImageDocument* a = nullptr;
  CImageDocument* b = nullptr;
  CQUILLARNView* view = nullptr;
  joindialogs::JoinChoice choice;
  CQUILLARNDoc* seenCurrent = nullptr;
  int seenDirection = -2;
};

// Side by side on each side: the canvas, where each image lands and the background, equal to the
// peer's append with the background colour.
TEST_F(ToolJoin, PlainJoinLaysTheImagesSideBySideAsThePeerAppends) {
  const bool peer = std::system("convert -version >/dev/null 2>&1") == 0;
  OpenPair();
  host.settings.m_nDockingDirection = 3;
  const std::string dir = ::testing::TempDir();
  struct Case {
    int direction;
    SIZE size;
    POINT atA, atB;
    const char* peerArgs;  // the images in order and the append
  };
  const Case cases[] = {
      {1, {2200, 800}, {0, 0}, {1200, 0}, "A B +append"},
      {0, {1200, 1400}, {0, 800}, {0, 0}, "B A -append"},
      {2, {1200, 1400}, {0, 0}, {0, 600}, "A B -append"},
      {3, {2200, 800}, {1000, 0}, {0, 0}, "B A +append"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    img::CDib* before = &Page();
    // Named per process: another run of the suite may share the temporary folder.
    const std::string stem = dir + "/join_" + std::to_string(getpid());
    const std::string inA = stem + "_a.pgm", inB = stem + "_b.pgm", out = stem + "_out.pgm";
    std::ofstream(inA, std::ios::binary) << Pgm(*before);
    std::ofstream(inB, std::ios::binary) << Pgm(*b->GetPage(0).m_pDib);
    choice = joindialogs::JoinChoice{};
    choice.direction = c.direction;
    view->OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
    EXPECT_EQ(seenCurrent, static_cast<CQUILLARNDoc*>(a));
    ASSERT_NE(&Page(), before);
    EXPECT_EQ(host.settings.m_nDockingDirection, c.direction);
    img::CDib& joined = Page();
    ASSERT_EQ(joined.GetWidth(), c.size.cx);
    ASSERT_EQ(joined.GetHeight(), c.size.cy);
    EXPECT_EQ(view->GetImageSize().cx, c.size.cx);
    const auto rows = apptest::Rows(joined);
    int wrong = 0;
    for (int y = 0; y < c.size.cy; y += 7)
      for (int x = 0; x < c.size.cx; x += 7) {
        int want = 77;
        if (x >= c.atA.x && x < c.atA.x + 1200 && y >= c.atA.y && y < c.atA.y + 600) want = ValueA(x - c.atA.x, y - c.atA.y);
        if (x >= c.atB.x && x < c.atB.x + 1000 && y >= c.atB.y && y < c.atB.y + 800) want = ValueB(x - c.atB.x, y - c.atB.y);
        wrong += rows[size_t(y)][size_t(x)] != want;
      }
    EXPECT_EQ(wrong, 0);
    if (peer) {
      std::string args = c.peerArgs;
      args.replace(args.find('A'), 1, inA);
      args.replace(args.find('B'), 1, inB);
      const std::string command = "convert " + args.substr(0, args.rfind(' ')) + " -background 'gray(77)' -gravity NorthWest " +
                                  args.substr(args.rfind(' ') + 1) + " -depth 8 pgm:" + out + " 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      std::stringstream want;
      want << std::ifstream(out, std::ios::binary).rdbuf();
      EXPECT_EQ(Pgm(joined), want.str());
    }
    view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
    ASSERT_EQ(&Page(), before);
  }
}

TEST_F(ToolJoin, RefusalsLeaveThePageAndItsEdits) {
  a = &Open(apptest::Grey(300, 200, 5));
  b = &Open(apptest::Mono(300, 200));
  view = ViewOf(*a);
  img::CDib* before = &Page();
  a->AddEdit(new apptest::FillRectEdit(RECT{0, 0, 10, 10}, 1));
  // Different depths, then no side picked: the message and nothing burnt.
  for (const int direction : {1, -1}) {
    choice = joindialogs::JoinChoice{};
    choice.direction = direction;
    view->OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
    EXPECT_EQ(LastMessageId(), direction < 0 ? 1190u : 1189u);
    EXPECT_EQ(&Page(), before);
    EXPECT_TRUE(a->CanUndo(0));
  }
  // Two bilevel pages join through the bilevel engine: the result stays 1-bit.
  CImageDocument& m = Open(apptest::Mono(64, 40, 0xF0));
  view = ViewOf(*b);
  choice = joindialogs::JoinChoice{};
  choice.direction = 1;
  // The joining image is the first other one: the grey page refuses, then the bilevel one joins.
  view->OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
  EXPECT_EQ(LastMessageId(), 1189u);
  joindialogs::SetJoinDialog([](CQUILLARNDoc*, joindialogs::JoinChoice* c) {
    c->direction = 1;
    c->imageIndex = 1;
    return TRUE;
  });
  view->OnCmdMsg(ID_TOOL_JOIN, ui::kCommand);
  img::CDib& joined = *view->GetCurrentDib();
  EXPECT_EQ(joined.GetBitCount(), 1);
  EXPECT_EQ(joined.GetWidth(), 364);
  EXPECT_EQ(joined.GetHeight(), 200);
  const auto rows = apptest::Rows(joined);
  const auto bit = [&](int x, int y) { return (rows[size_t(y)][size_t(x / 8)] >> (7 - x % 8)) & 1; };
  int wrong = 0;
  for (int y : {0, 5, 39})
    for (int x = 0; x < 364; ++x) wrong += bit(x, y) != (x < 300 ? 0 : (x - 300) % 8 < 4 ? 1 : 0);
  EXPECT_EQ(wrong, 0);
  (void)m;
}

// With reference points: the shown canvas, one pair asked and joined, two pairs refused by the
// skew limit, asked by the scale, refused by the engine; the partner's activation ends the join.
TEST_F(ToolJoin, ReferencePointsStepThroughTheQuestionsAndLimits) {
  OpenPair();
  StartPoints(1, FALSE, FALSE, FALSE);
  ASSERT_EQ(view->GetToolState(), 18);
  CQUILLARNView::MergedLayout shown;
  ASSERT_TRUE(view->GetMergedSize(&shown));
  EXPECT_EQ(shown.size.cx, 2300);
  EXPECT_EQ(shown.size.cy, 800);
  EXPECT_EQ(shown.partnerOffset.x, 1300);
  EXPECT_EQ(view->GetImageSize().cx, 2300);
  img::CDib* before = &Page();

  // One pair: No places the landing point again, Yes joins with B's (10, 20) on A's (1190, 30).
  Click(POINT{1310, 20});
  EXPECT_EQ(view->GetToolState(), 19);
  h.Answer(ui::IDNO);
  Click(POINT{1000, 30});
  EXPECT_EQ(LastMessageId(), 1553u);
  EXPECT_EQ(view->GetToolState(), 19);
  EXPECT_EQ(&Page(), before);
  h.Answer(ui::IDYES);
  Click(POINT{1190, 30});
  EXPECT_EQ(view->GetToolState(), 0);
  EXPECT_FALSE(view->GetMergedSize(nullptr));
  ASSERT_NE(&Page(), before);
  EXPECT_EQ(Page().GetWidth(), 2180);
  EXPECT_EQ(Page().GetHeight(), 810);
  {
    const auto rows = apptest::Rows(Page());
    EXPECT_EQ(rows[10 + 5][1180 + 500], ValueB(500, 5));
    EXPECT_EQ(rows[5][5], ValueA(5, 5));
    EXPECT_EQ(rows[700][1100], 77);
    EXPECT_EQ(rows[500][100], ValueA(100, 500));
  }
  view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
  ASSERT_EQ(&Page(), before);

  // Two pairs with size match: B's pair 200 apart straight down, the page's turned or scaled.
  StartPoints(1, TRUE, TRUE, FALSE);
  Click(POINT{1300 + 100, 100});
  Click(POINT{600, 100});
  EXPECT_EQ(view->GetToolState(), 20);
  const int beeps = h.Beeps();
  Click(POINT{1300 + 100, 100});
  EXPECT_EQ(h.Beeps(), beeps + 1);
  Click(POINT{1300 + 100, 300});
  EXPECT_EQ(view->GetToolState(), 21);
  Click(POINT{600, 100});
  EXPECT_EQ(h.Beeps(), beeps + 2);
  const auto turned = [](double degrees, double length) {
    const double r = degrees * 3.141592 / 180;
    return POINT{LONG(std::lround(600 - length * std::sin(r))), LONG(std::lround(100 + length * std::cos(r)))};
  };
  struct Case {
    POINT p4;
    uint32_t message;
    bool asks;
  };
  const Case cases[] = {
      {turned(8, 200), 1236, false}, {turned(7, 200), 1553, true}, {POINT{600, 500}, 1553, true},
      {POINT{600, 502}, 1554, true},  {POINT{600, 198}, 1555, true}, {POINT{600, 105}, 1239, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    h.Prompts().Clear();
    if (c.asks) h.Answer(ui::IDNO);
    Click(c.p4);
    EXPECT_EQ(LastMessageId(), c.message);
    EXPECT_EQ(view->GetToolState(), 21);
    EXPECT_EQ(&Page(), before);
  }
  h.Answer(ui::IDYES);
  Click(turned(3, 200));
  EXPECT_EQ(view->GetToolState(), 0);
  ASSERT_NE(&Page(), before);
  EXPECT_GT(Page().GetWidth(), 1200);
  view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);

  // The partner's window becoming active ends the join in state 19.
  StartPoints(1, FALSE, FALSE, FALSE);
  Click(POINT{1310, 20});
  ASSERT_EQ(view->GetToolState(), 19);
  view->OnActivateView(false, ViewOf(*b), view);
  EXPECT_EQ(view->GetToolState(), 0);
  EXPECT_FALSE(view->GetMergedSize(nullptr));
  EXPECT_EQ(view->GetImageSize().cx, 1200);
}

// The markers: drawn twice they leave the store; each state draws what it must; the two-pair
// outline follows the engine's geometry, a refused one draws none and clears the flag.
TEST_F(ToolJoin, MarkersToggleAndFollowTheEngine) {
  OpenPair();
  StartPoints(1, TRUE, TRUE, FALSE);
  view->UpdateWindow();
  const plat::CBitmap& store = view->BackingStore();
  view->SetToolPoint(0, POINT{1400, 100});
  view->SetToolPoint(1, POINT{600, 100});
  view->SetToolPoint(2, POINT{1400, 300});
  view->SetToolPoint(3, POINT{600, 500});
  for (int state : {18, 19, 20, 21}) {
    SCOPED_TRACE(state);
    view->SetToolState(state);
    const std::vector<uint8_t> before = viewtest::Bytes(store);
    view->DrawToolMarkers(0, view->WindowDC(), nullptr, nullptr, nullptr);
    const std::vector<uint8_t> drawn = viewtest::Bytes(store);
    EXPECT_NE(drawn, before);
    view->DrawToolMarkers(0, view->WindowDC(), nullptr, nullptr, nullptr);
    EXPECT_EQ(viewtest::Bytes(store), before);
    if (state != 18) continue;
    // Only the frame around the joining image: every changed pixel within 4 of its client edges.
    const POINT tl = view->ImageToClient(POINT{1300, 0}), br = view->ImageToClient(POINT{2300, 800});
    int outside = 0;
    for (int y = 0; y < store.Height(); ++y)
      for (int x = 0; x < store.Width(); ++x) {
        const size_t i = (size_t(y) * size_t(store.Width()) + size_t(x)) * 4;
        if (std::memcmp(&before[i], &drawn[i], 4) == 0) continue;
        const bool nearEdge = x >= tl.x - 1 && x <= br.x + 1 && y >= tl.y - 1 && y <= br.y + 1 &&
                              (x <= tl.x + 5 || x >= br.x - 5 || y <= tl.y + 5 || y >= br.y - 5);
        outside += !nearEdge;
      }
    EXPECT_EQ(outside, 0);
  }
  // Size match with the page's pair twice the joining one: the outline twice the image's size.
  view->SetToolState(21);
  std::vector<POINT> outline;
  ASSERT_TRUE(view->GetJoinOutline(&outline));
  EXPECT_TRUE(view->GetJoinFields().geometryValid);
  RECT box{outline[0].x, outline[0].y, outline[0].x, outline[0].y};
  for (const POINT& p : outline) {
    box.left = std::min(box.left, p.x), box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x), box.bottom = std::max(box.bottom, p.y);
  }
  EXPECT_NEAR(box.right - box.left, 2000, 4);
  EXPECT_NEAR(box.bottom - box.top, 1600, 4);
  // P1 (B's 100, 100) lands on P2: the outline's left edge lies 200 left of it, its top 200 above.
  EXPECT_NEAR(box.left, 600 - 200, 4);
  EXPECT_NEAR(box.top, 100 - 200, 4);
  // Turned past the limit: no outline, the flag cleared, and the markers still toggle.
  view->SetToolPoint(3, POINT{600 - 100, 100 + 190});
  EXPECT_FALSE(view->GetJoinOutline(&outline));
  EXPECT_FALSE(view->GetJoinFields().geometryValid);
  // One pair without cut: the joining image's rectangle placed so that P1 falls on P2.
  view->CancelToolStep(TRUE);
  StartPoints(1, FALSE, FALSE, FALSE);
  view->SetToolPoint(0, POINT{1400, 100});
  view->SetToolPoint(1, POINT{600, 100});
  view->SetToolState(19);
  ASSERT_TRUE(view->GetJoinOutline(&outline));
  const std::vector<std::pair<int, int>> want = {{500, 0}, {1500, 0}, {1500, 800}, {500, 800}};
  std::vector<std::pair<int, int>> got;
  for (const POINT& p : outline) got.emplace_back(p.x, p.y);
  EXPECT_EQ(got, want);
  view->CancelToolStep(TRUE);
}

}  // namespace
