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
#include "tests/app/PrintTestSupport.h"
#include "tests/platform/TestFolder.h"
#include "app/FilterApi.h"
#include "browse/BrowseIds.h"
#include "platform/core/ByteOrder.h"

namespace browse {
namespace {

namespace fs = std::filesystem;

// Each test starts with five small bitmaps in a scratch folder and a live view that has already
// listed them. The view is declared last and so destroyed first, while the document it points at
// and the folder that receives its cache still exist.
class BrowseFileViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::RegisterKeldaStrings();
    // The tests expect cells 118 wide and 143 high with this size, so the two have to be changed
    // together.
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
    // The hint is a local passed by address, so it is good only during the call. It is sent after
    // the view has its document, window and initial update, because the view is what receives it.
    FolderHint hint{dir.Path().string(), true};
    doc.UpdateAllViews(nullptr, kHintSelectFolder, &hint);
  }
  // The options are global and the tests change tools and folders in them, while SetUp sets only
  // the thumbnail size; anything left over would reach the next test.
  void TearDown() override { kelda::GetFrameOptions() = kelda::FrameOptions{}; }

  // A point 20 pixels inside the cell, in client coordinates. With three columns, index 4 is
  // column 1 of row 1: x = 10 + 118 + 20 = 148, y = 10 + 143 + 20 = 173.
  POINT In(int index) const {
    const int columns = view->Grid().columns;
    return POINT{10 + (index % columns) * 118 + 20, 10 + (index / columns) * 143 + 20};
  }
  // One digit per thumbnail in list order, so a whole selection compares as one string: "11010"
  // means entries 0, 1 and 3.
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
  // Five files in three columns need two rows, so 2 * 143 + 10 = 296; the margin of 10 is counted
  // once.
  EXPECT_EQ(view->GetTotalSize().cy, 2 * 143 + 10);
  // The point (5, 5) lies inside the margin of 10, so it belongs to no cell.
  EXPECT_EQ(view->HitTest(POINT{5, 5}), -1);
  EXPECT_EQ(view->HitTest(In(4)), 4);

  EXPECT_EQ(Flags(), "10000");
  // Shift extends the range from entry 0, which the new folder left selected, to the clicked entry
  // 3.
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(3), ui::MK_SHIFT);
  EXPECT_EQ(Flags(), "11110");
  EXPECT_TRUE(doc.m_bSelectionChanged);
  h.Mouse(*view, ui::WM_LBUTTONUP, In(3));
  // Control toggles just the clicked entry: 2 goes off and the rest of the range stays.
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
  // Paints at once, so that the pixels read below come from the present selection.
  view->UpdateWindow();
  const POINT sel = In(4);
  // In() lies 20 pixels inside the cell, so x - 20 + 1 is the second pixel column from the cell's
  // left edge, where the border runs.
  EXPECT_EQ(view->BackingStore().GetPixel(sel.x - 20 + 1, sel.y), RGB(0, 0, 128));
  const POINT other = In(0);
  EXPECT_NE(view->BackingStore().GetPixel(other.x - 20 + 1, other.y), RGB(0, 0, 128));
}

TEST_F(BrowseFileViewTest, NewNameRefreshAndCacheOnDestroy) {
  // RenameCurrent works on the document's current entry, here a.bmp.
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
  // The entry keeps its place in the list after the new name; z.bmp is still at index 0 and is not
  // sorted to the end.
  EXPECT_EQ(doc.m_aThumbnails[0].GetPath(), dir.File("z.bmp"));

  // The file goes behind the view's back, so its entry has to disappear through the refresh alone.
  fs::remove(dir.File("c.bmp"));
  view->OnRefresh();
  EXPECT_EQ(doc.m_aThumbnails.size(), 4u);
  // Destroying the view is what writes the cache, so the check has to follow the reset.
  view.reset();
  EXPECT_TRUE(fs::exists(dir.File("KLBROWSE.DB")));
}

TEST_F(BrowseFileViewTest, ToolsEnableForOneSelectionAndReportAFailedStart) {
  kelda::FrameOptions::UserTool tool{"Viewer", "/nonexistent/tool", "/s %F %d", ""};
  // Twelve tools, two more than have command ids, to test the upper limit as well.
  kelda::GetFrameOptions().tools = std::vector<kelda::FrameOptions::UserTool>(12, tool);
  // %F becomes the path of the selected file, while %d is passed on as it stands. The command line
  // is split into separate arguments with the program first.
  EXPECT_EQ(view->ToolArgumentsFor(0),
            (std::vector<std::string>{"/nonexistent/tool", "/s", dir.File("a.bmp"), "%d"}));
  ui::CommandState first(35001);
  EXPECT_TRUE(view->OnUpdateCmd(first));
  // The default is the opposite of the expected answer, so a state that was never set fails the
  // test too.
  EXPECT_TRUE(first.enabled_.value_or(false));
  // Past the tenth tool the ids are other commands.
  ui::CommandState eleventh(35011);
  EXPECT_FALSE(view->OnUpdateCmd(eleventh));
  view->OnTool(35001);
  ASSERT_EQ(h.Prompts().size(), 1u);
  EXPECT_EQ(h.Prompts().Last().text, "アプリケーションの起動に失敗しました。");
  // Adds b.bmp to the selected a.bmp; with two files selected the tool is disabled.
  doc.SelectThumbnail(1, TRUE);
  ui::CommandState two(35001);
  view->OnUpdateCmd(two);
  EXPECT_FALSE(two.enabled_.value_or(true));
}

TEST_F(BrowseFileViewTest, DeleteAsksOnceAndTheLastImageLeavesAnEmptyGrid) {
  // Points the desktop trash into the scratch folder, so that the test neither fills the user's
  // own trash nor has to look for it there.
  ScopedEnv data("XDG_DATA_HOME", dir.File("data").c_str());
  // Entry 0 is selected from the start, so one Shift click on the last cell selects all five.
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(4), ui::MK_SHIFT);
  h.Mouse(*view, ui::WM_LBUTTONUP, In(4));
  ASSERT_EQ(Flags(), "11111");
  // The answer is queued before the command, because the prompt comes up while OnFileDelete is
  // running.
  h.Answer(ui::IDNO);
  view->OnFileDelete();
  EXPECT_EQ(doc.m_aThumbnails.size(), 5u);
  EXPECT_TRUE(fs::exists(dir.File("a.bmp")));
  // The pane was listed again (the selection with it).
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(4), ui::MK_SHIFT);
  h.Mouse(*view, ui::WM_LBUTTONUP, In(4));
  h.Answer(ui::IDYES);
  view->OnFileDelete();
  EXPECT_EQ(h.Prompts().Last().text, "5 個のファイルをごみ箱へ移動しますか?");
  EXPECT_TRUE(doc.m_aThumbnails.empty());
  // Even without an image the grid keeps one row.
  EXPECT_EQ(view->Grid().rows, 1);
  EXPECT_TRUE(fs::exists(dir.File("data/Trash/files/e.bmp")));
  // The freedesktop.org trash keeps a .trashinfo record beside each file, so both halves are
  // checked.
  EXPECT_TRUE(fs::exists(dir.File("data/Trash/info/e.bmp.trashinfo")));
  // Leaving the emptied folder deletes its cache.
  flt::test::ScratchDir other;
  FolderHint hint{other.Path().string(), true};
  doc.UpdateAllViews(nullptr, kHintSelectFolder, &hint);
  EXPECT_FALSE(fs::exists(dir.File("KLBROWSE.DB")));
}

TEST_F(BrowseFileViewTest, CopyAndMoveGoThroughTheFolderPicker) {
  flt::test::ScratchDir target;
  // The temporary stream closes at the end of the statement, so the three bytes are on disk before
  // the copy runs. Their count later tells whether this file was replaced.
  std::ofstream(target.File("b.bmp")) << "OLD";
  std::string offered;
  h.chooseFolder = [&](ui::FolderRequest& r) {
    // Records the folder the picker was opened with before it is overwritten by the choice.
    offered = r.folder;
    r.folder = target.Path().string();
    return true;
  };
  doc.SelectThumbnail(1, TRUE);  // a and b
  h.Answer(ui::IDNO);            // keep the old b
  view->OnFileCopy();
  EXPECT_EQ(kelda::GetFrameOptions().copyFolder, target.Path().string());
  EXPECT_TRUE(fs::exists(target.File("a.bmp")));
  // Still three bytes: answering no kept the old file, yet a.bmp was copied, so a refusal skips
  // one file and not the whole command.
  EXPECT_EQ(fs::file_size(target.File("b.bmp")), 3u);
  EXPECT_EQ(doc.m_aThumbnails.size(), 5u);  // a copy leaves the folder as it is
  // The picker starts at the folder of the last copy; a move refreshes the pane.
  h.Answer(ui::IDNO);
  // Two answers this time, since the first copy left a.bmp in the target as well.
  h.Answer(ui::IDNO);
  view->OnFileCopy();
  EXPECT_EQ(offered, target.Path().string());
  h.chooseFolder = [&](ui::FolderRequest& r) {
    r.folder = target.Path().string();
    return true;
  };
  // The move is for e.bmp alone, which the target does not have, so no answer is queued.
  doc.ClearSelection();
  doc.SelectThumbnail(4, TRUE);
  view->OnFileMove();
  EXPECT_EQ(kelda::GetFrameOptions().moveFolder, target.Path().string());
  EXPECT_TRUE(fs::exists(target.File("e.bmp")));
  EXPECT_EQ(doc.m_aThumbnails.size(), 4u);
}

TEST_F(BrowseFileViewTest, ContextMenuOnACellCarriesTheFirstTenTools) {
  kelda::FrameOptions::UserTool tool{"Viewer", "/bin/true", "%F", ""};
  kelda::GetFrameOptions().tools = std::vector<kelda::FrameOptions::UserTool>(12, tool);
  const ui::MenuTable menu = CBrowseFileView::ContextMenu();
  std::vector<uint32_t> ids;
  // The filter spans 100 ids, far more than the ten expected, so a surplus tool entry would be
  // counted and fail the size check.
  for (const ui::MenuItem& item : menu)
    if (item.id >= kIdFirstTool && item.id < kIdFirstTool + 100) ids.push_back(item.id);
  ASSERT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids.front(), 35001u);
  EXPECT_EQ(ids.back(), 35010u);
  int shown = 0;
  h.popup = [&](QMenu&) {
    ++shown;
    // Zero means that no command was picked, so the test counts the menus without running
    // anything.
    return 0u;
  };
  view->OnContextMenu(view->ClientToScreen(POINT{3, 3}));  // a gap: no menu
  EXPECT_EQ(shown, 0);
  view->OnContextMenu(view->ClientToScreen(In(1)));
  EXPECT_EQ(shown, 1);
}

// The page heights of a raw job, in the order they went out.
std::vector<int> Heights(const std::string& bytes) {
  std::vector<int> heights;
  // Each page is found by its marker, and its height is the big-endian 16-bit value 10 bytes after
  // the marker's start. The search goes on 8 bytes further, past the marker just found.
  for (size_t at = bytes.find("VELTRANE"); at != std::string::npos; at = bytes.find("VELTRANE", at + 8))
    heights.push_back(plat::ReadBE16(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 10));
  return heights;
}

TEST_F(BrowseFileViewTest, PrintSendsEachFileWithCopiesInOrder) {
  using plat::test::FakePrintSystem;
  FakePrintSystem fake;
  fake.destinations = {FakePrintSystem::Make("plotter", true)};
  apptest::ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
  const std::string tiff = dir.File("pages.tif");
  auto page = [](uint32_t h) { return apptest::MonoPage(64, h, [](uint32_t x, uint32_t) { return x % 2 == 0; }); };
  // The three pages differ only in height, so the heights found in the job tell which page went
  // out when.
  apptest::WriteImageFile(tiff, FLT_TYPE_TIFF_MULTI_MSB, {page(10), page(20), page(30)});
  view->OnRefresh();
  doc.ClearSelection();
  int index = -1;
  // The file is looked up by path, so the test does not depend on where the refresh sorts it.
  for (size_t i = 0; i < doc.m_aThumbnails.size(); ++i)
    if (doc.m_aThumbnails[i].GetPath() == tiff) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  doc.SelectThumbnail(index, TRUE);
  doc.m_nCurrent = index;
  struct Case {
    bool collate;
    std::vector<int> heights;
  };
  int dialogs = 0;
  // The print dialog's answer: the plotter, copies and collation.
  auto answer = [&](int copies, bool collate) {
    // The copies and collation are captured by value, because the handler is stored and runs after
    // answer() has returned. The counter and the fake are captured by reference and outlive each
    // print.
    h.printDialog = [&, copies, collate](ui::PrintDialogData& pd) {
      ++dialogs;
      pd.copies = copies;
      pd.collate = collate;
      // The dialog data owns its names and mode, so each call gets fresh copies and the fake keeps
      // its own.
      pd.names = std::make_unique<plat::PrintNames>(fake.destinations[0].names);
      pd.mode = std::make_unique<plat::PrintMode>(fake.destinations[0].defaultMode);
      return ui::IDOK;
    };
  };
  // Two copies of three pages make six either way: uncollated repeats each page in turn, collated
  // repeats the whole set.
  for (const Case& c : {Case{false, {10, 10, 20, 20, 30, 30}}, Case{true, {10, 20, 30, 10, 20, 30}}}) {
    dialogs = 0;
    answer(2, c.collate);
    fake.jobs.clear();
    view->OnFilePrint();
    EXPECT_EQ(dialogs, 1);
    // The copies are written into one job instead of being sent as a job each.
    ASSERT_EQ(fake.jobs.size(), 1u);
    EXPECT_EQ(Heights(fake.jobs[0].bytes), c.heights) << c.collate;
    EXPECT_TRUE(fake.jobs[0].finished);
  }
  // Two files: one dialog, a job each.
  doc.SelectThumbnail(0, TRUE);
  fake.jobs.clear();
  dialogs = 0;
  answer(1, false);
  view->OnFilePrint();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(fake.jobs.size(), 2u);

  // A page that cannot be read fails the job, and no further file is printed.
  static int reads = 0;
  static kelda::FilterApi failing;
  // Starts as a copy of the working table, so that just the reading of rows fails.
  failing = kelda::DispatcherApi();
  failing.readFile = [](FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {
    // The count is raised from 0 before it is tested, so the very first read fails.
    if (++reads > 0) return -1;
    return kelda::DispatcherApi().readFile(handle, rows, count, done);
  };
  reads = 0;
  kelda::SetFilterApi(&failing);
  fake.jobs.clear();
  view->OnFilePrint();
  // Taken back before the checks, since a failed ASSERT leaves the test at once and would keep the
  // failing table for later tests.
  kelda::SetFilterApi(nullptr);
  ASSERT_EQ(fake.jobs.size(), 1u);
  // Two outcomes pass: the job was never finished, or it was finished but marked as cancelled.
  EXPECT_FALSE(fake.jobs[0].finished && !fake.jobs[0].cancelled);
}

}  // namespace
}  // namespace browse
