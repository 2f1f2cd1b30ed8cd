// The magnifier window through the main frame's command, headless: captions and zoom limits, its
// pixels against a picture the test computes, input handed to the main view, and the window
// coming back where it was.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <vector>

#include "app/DetailView.h"
#include "app/FrameOptions.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda::test {
namespace {

// A main view that records the messages that reach it.
class RecordingView : public CQUILLARNView {
 public:
  void WindowProc(ui::Message& msg) override {
    if (ui::IsMouseMessage(msg.message) || msg.message == ui::WM_KEYDOWN) received.push_back(msg);
    CQUILLARNView::WindowProc(msg);
  }
  std::vector<ui::Message> received;
};

class RecordingChild : public ui::MdiChild {
 public:
  bool OnCreateClient(ui::Document& doc) override {
    auto v = std::make_unique<RecordingView>();
    v->SetImageDocument(dynamic_cast<CQUILLARNDoc*>(&doc));
    if (!v->Create(this, GetClientRect())) return false;
    view = &static_cast<RecordingView&>(AddView(std::move(v)));
    return true;
  }
  RecordingView* view = nullptr;
};

class StartedEdit : public StubEdit {
 public:
  BOOL IsStarted() const override { return TRUE; }
};

constexpr int kPageW = 640, kPageH = 480;

class DetailWindowTest : public FrameTest {
 protected:
  void SetUp() override {
    GetFrameOptions().detailZoom = 1.0;
    ASSERT_TRUE(frame.Create("kelda", MainMenu()));
    frame.MainWindow()->show();
    frame.m_rcDetail = RECT{40, 30, 220, 180};
    app.AddDocumentType(std::make_unique<ui::DocumentType>([] { return std::make_unique<viewtest::ImageDoc>(); },
                                                           [](ui::Document&) { return std::make_unique<RecordingChild>(); }));
    doc = dynamic_cast<viewtest::ImageDoc*>(app.OpenDocumentFile());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->InsertPage(0, viewtest::GreyImage(kPageW, kPageH, viewtest::ChartValue), 0, 200));
    doc->UpdateAllViews(nullptr, kHintPageChanged);
    child = dynamic_cast<RecordingChild*>(frame.MDIGetActive());
    ASSERT_NE(child, nullptr);
    h.Pump();
  }
  void TearDown() override {
    frame.CloseAllChildren();
    GetFrameOptions().detailZoom = 1.0;
  }
  CDetailView* Open(double zoom) {
    GetFrameOptions().detailZoom = zoom;
    EXPECT_TRUE(h.Command(frame, ID_VIEW_DETAIL));
    h.Pump();
    return frame.m_pDetailView;
  }

  TestFrame frame;
  viewtest::ImageDoc* doc = nullptr;
  RecordingChild* child = nullptr;
};

TEST_F(DetailWindowTest, CaptionsFollowTheZoomAndTheLimitsDisableTheCommands) {
  struct Case {
    double zoom;
    const char* caption;
  };
  for (const Case& c : {Case{0.25, "詳細図   1 / 4 倍"}, Case{1.0, "詳細図   1 : 1"}, Case{2.0, "詳細図   2 倍"}}) {
    SCOPED_TRACE(c.zoom);
    CDetailView* view = Open(c.zoom);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame.GetDetailFrame()->GetWindowText(), c.caption);
    EXPECT_EQ(view->GetZoom(), c.zoom);
    EXPECT_EQ(view->GetMagnifiedView(), child->view);
    frame.GetDetailFrame()->MainWindow()->close();  // the user closes it
    h.Pump();
    EXPECT_EQ(frame.m_pDetailView, nullptr);
    EXPECT_FALSE(frame.m_bDetailShown);
  }
  CDetailView* view = Open(1.0);
  ui::FrameWindow& detail = *frame.GetDetailFrame();
  auto enabled = [&](uint32_t id) {
    ui::CommandState s(id);
    ui::RouteUpdate(detail.CommandRoute(), s);
    return s.enabled_.value_or(false);
  };
  for (int i = 0; i < 5; ++i) h.Key(*view, ui::VK_ADD);  // numeric-keypad plus
  EXPECT_EQ(view->GetZoom(), 8.0);
  EXPECT_FALSE(enabled(ID_VIEW_ZOOM_IN));
  EXPECT_TRUE(enabled(ID_VIEW_ZOOM_OUT));
  EXPECT_EQ(detail.GetWindowText(), "詳細図   8 倍");
  EXPECT_EQ(GetFrameOptions().detailZoom, 8.0);
  for (int i = 0; i < 8; ++i) detail.Command(ID_VIEW_ZOOM_OUT);
  EXPECT_EQ(view->GetZoom(), 1.0 / 16);
  EXPECT_FALSE(enabled(ID_VIEW_ZOOM_OUT));
  EXPECT_TRUE(enabled(ID_VIEW_ZOOM_IN));
  // F11 hides it again, through the frame's command.
  h.Key(*view, ui::VK_F1 + 10);
  EXPECT_FALSE(frame.m_bDetailShown);
  EXPECT_FALSE(detail.IsWindowVisible());
}

TEST_F(DetailWindowTest, PixelsShowThePageAroundThePointWithTheCrossAndTheWorkspaceBeyond) {
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  CDetailView* view = Open(2.0);
  ASSERT_NE(view, nullptr);
  const RECT c = view->GetClientRect();
  const int cw = c.right, ch = c.bottom, cx = cw / 2, cy = ch / 2;
  // No point yet: the workspace only.
  view->UpdateWindow();
  for (POINT p : {POINT{0, 0}, POINT{cx, cy}, POINT{cw - 1, ch - 1}})
    EXPECT_EQ(view->BackingStore().GetPixel(p.x, p.y), workspace);

  struct Case {
    double zoom;
    POINT point;
  };
  for (const Case& k : {Case{2.0, {300, 200}}, Case{1.0, {320, 240}}, Case{0.25, {300, 260}}, Case{1.0, {5, 470}}}) {
    SCOPED_TRACE(testing::Message() << k.zoom << " at " << k.point.x << "," << k.point.y);
    view->SetDetailZoom(k.zoom);
    view->SetMagnifyPoint(k.point.x, k.point.y);
    const plat::CBitmap& store = view->BackingStore();
    const int halfW = int(cw / k.zoom * 0.5), halfH = int(ch / k.zoom * 0.5);
    RECT src{k.point.x - halfW, k.point.y - halfH, k.point.x + halfW, k.point.y + halfH};
    if (src.right - src.left < cw) ++src.right;
    if (src.bottom - src.top < ch) ++src.bottom;
    const double sx = double(cw) / (src.right - src.left), sy = double(ch) / (src.bottom - src.top);
    int checked = 0, wrong = 0;
    for (int y = 0; y < ch; y += 3)
      for (int x = 0; x < cw; x += 3) {
        if (std::abs(x - cx) <= 11 && std::abs(y - cy) <= 11) continue;  // the cross
        const double ix = src.left + (x + 0.5) / sx, iy = src.top + (y + 0.5) / sy;
        // Away from the block and image edges, where rounding may pick the neighbour.
        const double margin = 1.5 / std::min(sx, 1.0);
        auto nearEdge = [margin](double v, int limit) {
          const double m = std::fmod(v + 1600, 16.0);
          return m < margin || m > 16 - margin || std::abs(v) < margin || std::abs(v - limit) < margin;
        };
        if (nearEdge(ix, kPageW) || nearEdge(iy, kPageH)) continue;
        COLORREF want = workspace;
        if (ix >= 0 && iy >= 0 && ix < kPageW && iy < kPageH) {
          const int v = viewtest::ChartValue(int(ix), int(iy));
          want = RGB(v, v, v);
        }
        ++checked;
        if (store.GetPixel(x, y) != want) ++wrong;
      }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0);
    // The red cross, centred, ten pixels each way.
    for (int d : {-9, -5, 0, 5, 9}) {
      EXPECT_EQ(store.GetPixel(cx + d, cy), RGB(255, 0, 0)) << d;
      EXPECT_EQ(store.GetPixel(cx, cy + d), RGB(255, 0, 0)) << d;
    }
  }
  // Near the left edge the workspace shows beyond the page.
  EXPECT_EQ(view->BackingStore().GetPixel(5, ch / 4), workspace);
  // A view that goes is forgotten: the workspace only.
  frame.CloseAllChildren();
  EXPECT_EQ(view->GetMagnifiedView(), nullptr);
  EXPECT_EQ(view->BackingStore().GetPixel(cx, cy), workspace);
}

TEST_F(DetailWindowTest, InputForAnOperationUnderWayReachesTheMainView) {
  CDetailView* view = Open(1.0);
  ASSERT_NE(view, nullptr);
  RecordingView& main = *child->view;
  CDetailFrame& detail = *frame.GetDetailFrame();
  const POINT inMagnifier{30, 40};
  const POINT screen = view->ClientToScreen(inMagnifier);
  auto received = [&] {
    h.Pump();
    std::vector<uint32_t> ids;
    for (const ui::Message& m : main.received) ids.push_back(m.message);
    return ids;
  };
  auto caption = [&](uint32_t message) {
    ui::Message m;
    m.message = message;
    m.key = ui::HTCAPTION;
    m.pt = screen;
    ui::DeliverInput(detail, m);
  };
  using V = std::vector<uint32_t>;
  // Nothing under way: the left button stays the magnifier's; moves and the right button pass.
  h.Mouse(*view, ui::WM_LBUTTONDOWN, inMagnifier);
  h.Mouse(*view, ui::WM_LBUTTONUP, inMagnifier);
  h.Mouse(*view, ui::WM_MOUSEMOVE, inMagnifier);
  EXPECT_EQ(received(), (V{ui::WM_MOUSEMOVE}));
  EXPECT_EQ(main.received.back().pt.x, main.ScreenToClient(screen).x);
  EXPECT_EQ(main.received.back().flags, 0u);
  main.received.clear();
  // A shape being drawn in the main view: the drag across the magnifier follows, its release ends it.
  main.SetCurrentEdit(std::make_unique<StartedEdit>(), 1);
  h.Mouse(*view, ui::WM_MOUSEMOVE, inMagnifier);
  h.Mouse(*view, ui::WM_LBUTTONUP, inMagnifier);
  h.Mouse(*view, ui::WM_LBUTTONDBLCLK, inMagnifier);
  EXPECT_EQ(received(), (V{ui::WM_MOUSEMOVE, ui::WM_LBUTTONUP, ui::WM_LBUTTONDBLCLK}));
  main.received.clear();
  main.SetCurrentEdit(nullptr, 0);
  // A zoom drag: the left button down passes, the caption's too.
  main.SetZoomDragState(1);
  h.Mouse(*view, ui::WM_LBUTTONDOWN, inMagnifier);
  caption(ui::WM_NCLBUTTONDOWN);
  EXPECT_EQ(received(), (V{ui::WM_LBUTTONDOWN, ui::WM_LBUTTONDOWN}));
  main.SetZoomDragState(0);
  main.received.clear();
  // The caption's right button: the press is swallowed, the release passes only with a band.
  int menus = 0;
  h.popup = [&](QMenu&) -> uint32_t { ++menus; return 0; };
  caption(ui::WM_NCRBUTTONDOWN);
  caption(ui::WM_NCRBUTTONUP);
  caption(ui::WM_NCMOUSEMOVE);
  EXPECT_EQ(received(), (V{ui::WM_MOUSEMOVE}));
  EXPECT_EQ(menus, 0);
  main.received.clear();
  // Enter reaches the main view at once; the keypad keys stay the magnifier's.
  h.Key(*view, ui::VK_RETURN);
  h.Key(*view, ui::VK_UP);
  ASSERT_EQ(main.received.size(), 2u);
  EXPECT_EQ(main.received[0].key, ui::VK_RETURN);
  EXPECT_EQ(main.received[1].key, ui::VK_UP);
}

TEST_F(DetailWindowTest, TheMouseOverTheActiveMainViewMovesThePoint) {
  CDetailView* view = Open(1.0);
  ASSERT_NE(view, nullptr);
  RecordingView& main = *child->view;
  EXPECT_FALSE(view->HasMagnifyPoint());
  h.Mouse(main, ui::WM_MOUSEMOVE, POINT{50, 60});
  ASSERT_TRUE(view->HasMagnifyPoint());
  const POINT image = main.ClientToImage(50, 60);
  EXPECT_EQ(view->GetMagnifyPoint().x, image.x);
  EXPECT_EQ(view->GetMagnifyPoint().y, image.y);
  // Hidden, it is left alone.
  h.Command(frame, ID_VIEW_DETAIL);
  h.Mouse(main, ui::WM_MOUSEMOVE, POINT{90, 100});
  EXPECT_EQ(view->GetMagnifyPoint().x, image.x);
}

TEST_F(DetailWindowTest, ReopenedItComesBackWithItsPlaceSizeAndZoom) {
  CDetailView* view = Open(1.0);
  ASSERT_NE(view, nullptr);
  view->OnZoomIn();
  CDetailFrame* detail = frame.GetDetailFrame();
  detail->MoveWindow(RECT{100, 120, 100 + 260, 120 + 210});
  const RECT before = detail->GetWindowRect();
  detail->MainWindow()->close();
  h.Pump();
  EXPECT_EQ(frame.m_rcDetail.left, before.left);
  EXPECT_EQ(frame.m_rcDetail.right, before.right - before.left);
  // The next start reads what this one saved.
  CollectFrameOptions(frame);
  EXPECT_EQ(frame.m_dDetailZoom, 2.0);
  GetFrameOptions().detailZoom = 1.0;
  PublishFrameOptions(frame);
  EXPECT_TRUE(h.Command(frame, ID_VIEW_DETAIL));
  h.Pump();
  ASSERT_NE(frame.m_pDetailView, nullptr);
  EXPECT_EQ(frame.m_pDetailView->GetZoom(), 2.0);
  const RECT after = frame.GetDetailFrame()->GetWindowRect();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  // A second command hides it, a third shows it again: the same window.
  CDetailFrame* same = frame.GetDetailFrame();
  h.Command(frame, ID_VIEW_DETAIL);
  EXPECT_FALSE(same->IsWindowVisible());
  h.Command(frame, ID_VIEW_DETAIL);
  EXPECT_TRUE(same->IsWindowVisible());
  EXPECT_EQ(frame.GetDetailFrame(), same);
}

}  // namespace
}  // namespace kelda::test
