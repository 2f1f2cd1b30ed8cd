// The thumbnail pane over a real folder: the folder arriving by a hint, the grid, clicks through
// the window's entry point, opening, a new name (same, taken, free), refresh after a file went,
// the external tools' enabling and start failure, and the cache written when the pane goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseFileView.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"

namespace browse {
namespace {

namespace fs = std::filesystem;

class BrowseFileViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::RegisterKeldaStrings();
    kelda::GetFrameOptions().thumbnailSize = 80;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
      apptest::WriteImageFile(dir.File(name), FLT_TYPE_BMP,
                              {apptest::MonoPage(40, 30, [](uint32_t x, uint32_t) { return x % 3 == 0; })});
    view = std::make_unique<CBrowseFileView>();
    view->SetDocument(&doc);
    // Three columns of 118.
    ASSERT_TRUE(view->Create(nullptr, RECT{0, 0, 3 * 118 + 40, 300}, ui::WS_VISIBLE, 1));
    view->ShowWindow(ui::SW_SHOW);
    h.Pump();
    view->OnInitialUpdate();
    FolderHint hint{dir.Path().string(), true};
    doc.UpdateAllViews(nullptr, kHintSelectFolder, &hint);
  }
  void TearDown() override { kelda::GetFrameOptions() = kelda::FrameOptions{}; }

  POINT In(int index) const {
    const int columns = view->Grid().columns;
    return POINT{10 + (index % columns) * 118 + 20, 10 + (index / columns) * 143 + 20};
  }
  std::string Flags() const {
    std::string s;
    for (const CThumbnail& t : doc.m_aThumbnails) s += t.m_bSelected ? '1' : '0';
    return s;
  }

  ui::test::Harness h;
  flt::test::ScratchDir dir;
  CBrowseDoc doc;
  std::unique_ptr<CBrowseFileView> view;
};

TEST_F(BrowseFileViewTest, FolderFromHintGridAndClicks) {
  ASSERT_EQ(doc.m_aThumbnails.size(), 5u);
  EXPECT_EQ(kelda::GetFrameOptions().browseFolder, dir.Path().string());
  EXPECT_EQ(view->Grid().columns, 3);
  EXPECT_EQ(view->Grid().rows, 2);
  EXPECT_EQ(view->GetTotalSize().cx, 10 + 3 * 118);
  EXPECT_EQ(view->GetTotalSize().cy, 2 * 143 + 10);
  EXPECT_EQ(view->HitTest(POINT{5, 5}), -1);
  EXPECT_EQ(view->HitTest(In(4)), 4);

  EXPECT_EQ(Flags(), "10000");
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(3), ui::MK_SHIFT);
  EXPECT_EQ(Flags(), "11110");
  EXPECT_TRUE(doc.m_bSelectionChanged);
  h.Mouse(*view, ui::WM_LBUTTONUP, In(3));
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(2), ui::MK_CONTROL);
  EXPECT_EQ(Flags(), "11010");
  h.Mouse(*view, ui::WM_LBUTTONUP, In(2));
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(4));
  h.Mouse(*view, ui::WM_LBUTTONUP, In(4));
  EXPECT_EQ(Flags(), "00001");
  EXPECT_EQ(doc.m_nCurrent, 4);
  // A click in a gap changes nothing; while busy clicks are ignored.
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{3, 3});
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{3, 3});
  EXPECT_EQ(Flags(), "00001");
  doc.m_bBusy = TRUE;
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(0));
  h.Mouse(*view, ui::WM_LBUTTONUP, In(0));
  doc.m_bBusy = FALSE;
  EXPECT_EQ(Flags(), "00001");
  // The painted store shows a navy selection border around the selected cell only.
  view->Invalidate(true);
  view->UpdateWindow();
  const POINT sel = In(4);
  EXPECT_EQ(view->BackingStore().GetPixel(sel.x - 20 + 1, sel.y), RGB(0, 0, 128));
  const POINT other = In(0);
  EXPECT_NE(view->BackingStore().GetPixel(other.x - 20 + 1, other.y), RGB(0, 0, 128));
}

TEST_F(BrowseFileViewTest, NewNameRefreshAndCacheOnDestroy) {
  doc.m_nCurrent = 0;
  EXPECT_TRUE(view->RenameCurrent("a.bmp"));  // the same name: nothing
  EXPECT_TRUE(h.Prompts().empty());
  EXPECT_FALSE(view->RenameCurrent("b.bmp"));  // taken: 1179, both files stay
  ASSERT_EQ(h.Prompts().size(), 1u);
  EXPECT_EQ(h.Prompts().Last().text, "ファイル名の変更に失敗しました。");
  EXPECT_TRUE(fs::exists(dir.File("a.bmp")));
  EXPECT_TRUE(fs::exists(dir.File("b.bmp")));
  EXPECT_TRUE(view->RenameCurrent("z.bmp"));
  EXPECT_FALSE(fs::exists(dir.File("a.bmp")));
  EXPECT_EQ(doc.m_aThumbnails[0].GetPath(), dir.File("z.bmp"));

  fs::remove(dir.File("c.bmp"));
  view->OnRefresh();
  EXPECT_EQ(doc.m_aThumbnails.size(), 4u);
  view.reset();
  EXPECT_TRUE(fs::exists(dir.File("KLBROWSE.DB")));
}

TEST_F(BrowseFileViewTest, ToolsEnableForOneSelectionAndReportAFailedStart) {
  kelda::FrameOptions::UserTool tool{"Viewer", "/nonexistent/tool", "/s %F %d", ""};
  kelda::GetFrameOptions().tools = std::vector<kelda::FrameOptions::UserTool>(12, tool);
  EXPECT_EQ(view->ToolArgumentsFor(0),
            (std::vector<std::string>{"/nonexistent/tool", "/s", dir.File("a.bmp"), "%d"}));
  ui::CommandState first(35001);
  EXPECT_TRUE(view->OnUpdateCmd(first));
  EXPECT_TRUE(first.enabled_.value_or(false));
  // Past the tenth tool the ids are other commands.
  ui::CommandState eleventh(35011);
  EXPECT_FALSE(view->OnUpdateCmd(eleventh));
  view->OnTool(35001);
  ASSERT_EQ(h.Prompts().size(), 1u);
  EXPECT_EQ(h.Prompts().Last().text, "アプリケーションの起動に失敗しました。");
  doc.SelectThumbnail(1, TRUE);
  ui::CommandState two(35001);
  view->OnUpdateCmd(two);
  EXPECT_FALSE(two.enabled_.value_or(true));
}

}  // namespace
}  // namespace browse
