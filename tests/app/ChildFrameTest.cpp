// The document window headless: its splitter of thumbnails and page in the three layouts, the
// "View Page" setting they follow and set, and the caption's unsaved-changes mark.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/ImageDocument.h"
#include "app/QUILLARNPreView.h"
#include "app/QUILLARNView.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/filters/FilterTestUtil.h"

namespace {

using kelda::CChildFrame;
using namespace kelda;

class DocumentWindow : public ::testing::Test {
 protected:
  DocumentWindow() {
    kelda::RegisterKeldaStrings();
    EXPECT_TRUE(frame.CreateFrame("kelda"));
    frame.MoveWindow(RECT{0, 0, 1000, 800});
    frame.ShowWindow(ui::SW_SHOW);
    h.Pump();
  }
  ~DocumentWindow() override {
    frame.CloseAllChildren();
    GetFrameOptions() = FrameOptions{};
  }

  // A new window on a new one-page document, with the layout "View Page" asks for.
  CChildFrame& Open(int viewPage) {
    GetFrameOptions().viewPage = viewPage;
    docs.push_back(std::make_unique<CImageDocument>());
    CImageDocument& doc = *docs.back();
    EXPECT_TRUE(doc.InsertPage(0, viewtest::GreyImage(640, 480, viewtest::ChartValue), 0, 200));
    doc.SetModifiedFlag(FALSE);
    auto child = std::make_unique<CChildFrame>();
    EXPECT_TRUE(child->Create(frame, doc));
    auto& c = static_cast<CChildFrame&>(frame.AddChild(std::move(child)));
    c.InitialUpdateFrame();
    h.Pump();
    return c;
  }
  static int Width(CChildFrame& c, int col) {
    int w = -1;
    c.GetSplitter()->GetColumnInfo(col, &w, nullptr);
    return w;
  }
  static int Check(CChildFrame& c, uint32_t id) {
    ui::CommandState s(id);
    ui::RouteUpdate(c.CommandRoute(), s);
    EXPECT_TRUE(s.enabled_.value_or(false));
    return s.check_.value_or(-1);
  }
  void Command(CChildFrame& c, uint32_t id) {
    EXPECT_TRUE(ui::RouteCommand(c.CommandRoute(), id, ui::kCommand));
    h.Pump();
  }
  // What each layout command checks, in order 33016, 33017, 33018.
  std::vector<int> Checks(CChildFrame& c) {
    return {Check(c, ID_VIEW_PAGE), Check(c, ID_VIEW_THUMBNAILS), Check(c, ID_VIEW_PAGE_AND_THUMBNAILS)};
  }

  ui::test::Harness h;
  ui::MdiFrame frame;
  std::vector<std::unique_ptr<CImageDocument>> docs;
};

TEST_F(DocumentWindow, Layouts) {
  const int bar = ui::GetMetrics().vScrollWidth;
  ASSERT_EQ(bar, 17);

  // Thumbnails only at creation fill the window, and still do once it is maximised.
  CChildFrame& thumbs = Open(1);
  const int client = thumbs.GetClientRect().right;
  EXPECT_EQ(Width(thumbs, 1), 0);
  EXPECT_GE(Width(thumbs, 0), client - 10);
  EXPECT_EQ(Checks(thumbs), (std::vector<int>{0, 1, 0}));
  frame.MDIMaximize(thumbs);
  h.Pump();
  ASSERT_GT(thumbs.GetClientRect().right, client);
  EXPECT_EQ(Width(thumbs, 1), 0);
  EXPECT_GE(Width(thumbs, 0), thumbs.GetClientRect().right - 10);
  frame.CloseAllChildren();
  h.Pump();

  // Page only, then both in a new window: the default width, a scroll bar more than a cell.
  CChildFrame& page = Open(0);
  EXPECT_EQ(Width(page, 0), 0);
  EXPECT_GT(Width(page, 1), 0);
  EXPECT_EQ(Checks(page), (std::vector<int>{1, 0, 0}));
  // The main view is fitted again when the layout changes.
  CQUILLARNView& view = *page.GetMainView();
  const double fitted = view.GetZoom();
  Command(page, ID_VIEW_ZOOM_1_1);
  ASSERT_DOUBLE_EQ(view.GetZoom(), 1.0);
  Command(page, ID_VIEW_PAGE_AND_THUMBNAILS);
  EXPECT_EQ(Width(page, 0), 120 + bar);
  EXPECT_GT(Width(page, 1), 0);
  EXPECT_EQ(Checks(page), (std::vector<int>{0, 0, 1}));
  EXPECT_LT(view.GetZoom(), fitted);  // fitted into the narrower column
  Command(page, ID_VIEW_ZOOM_1_1);
  Command(page, ID_VIEW_PAGE);
  EXPECT_EQ(Width(page, 0), 0);
  EXPECT_DOUBLE_EQ(view.GetZoom(), fitted);
  // "View Page" follows the layout shown (the update of 33018 records it) and rules the next window.
  GetFrameOptions().viewPage = 2;
  Checks(page);
  EXPECT_EQ(GetFrameOptions().viewPage, 0);
  CChildFrame& next = Open(GetFrameOptions().viewPage);
  EXPECT_EQ(Width(next, 0), 0);
  frame.CloseAllChildren();
  h.Pump();

  // Both, thumbnails only, both: the width the thumbnails had before comes back.
  CChildFrame& both = Open(2);
  EXPECT_EQ(Width(both, 0), 120 + bar);
  EXPECT_EQ(Checks(both), (std::vector<int>{0, 0, 1}));
  both.GetSplitter()->SetColumnInfo(0, 250, 0);  // as a drag of the bar leaves it
  both.GetSplitter()->RecalcLayout();
  Command(both, ID_VIEW_THUMBNAILS);
  EXPECT_EQ(Width(both, 1), 0);
  EXPECT_EQ(Checks(both), (std::vector<int>{0, 1, 0}));
  Checks(both);
  EXPECT_EQ(GetFrameOptions().viewPage, 1);
  Command(both, ID_VIEW_PAGE_AND_THUMBNAILS);
  EXPECT_EQ(Width(both, 0), 250);
  EXPECT_GT(Width(both, 1), 0);
  // A command for the layout already shown changes nothing.
  Command(both, ID_VIEW_PAGE_AND_THUMBNAILS);
  EXPECT_EQ(Width(both, 0), 250);
  // The thumbnail view is the left pane, the main view the active one.
  EXPECT_EQ(both.GetSplitter()->GetPane(0, 0), both.GetPreView());
  EXPECT_EQ(both.GetActiveView(), both.GetMainView());
  // A click on a thumbnail leaves the main view active: the page commands are its own.
  h.Mouse(*both.GetPreView(), ui::WM_LBUTTONDOWN, POINT{30, 30});
  EXPECT_EQ(both.GetActiveView(), both.GetMainView());
}

TEST_F(DocumentWindow, TitleMarksUnsavedChanges) {
  CChildFrame& c = Open(2);
  CImageDocument& doc = *docs.back();
  doc.SetModifiedFlag(FALSE);
  doc.ui::Document::SetTitle("無題1");
  EXPECT_EQ(c.GetFrameTitle(), "無題1");
  doc.SetModifiedFlag(TRUE);
  EXPECT_EQ(c.GetFrameTitle(), "無題1 *");
  flt::test::ScratchDir dir;
  const std::string path = dir.File("saved.tif");
  ASSERT_TRUE(doc.DoSave(path, TRUE));
  EXPECT_EQ(c.GetFrameTitle(), "saved.tif");
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
