// The search result list over real files: the rows a rebuild fills (unsupported hits hidden, or
// shown grey), their column texts, at most 256 rows, header clicks sorting (descending first,
// empty cells last both ways), and the icon type building every thumbnail.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "browse/BrowseListView.h"
#include "browse/ReferenceDoc.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/FileTestSupport.h"

namespace browse {
namespace {

// Each test searches over three real files: two greyscale bitmaps whose sizes and resolutions
// differ, and one file that is no image. Hits go into the document first, and the view builds its
// rows from them when it is told to update.
class BrowseListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelda::RegisterKeldaStrings();
    kelda::GetFrameOptions().thumbnailSize = 80;
    kelda::GetFrameOptions().thumbnailPreview = 0;
    Write("wide.bmp", 1000, 20, 400);
    Write("tall.bmp", 30, 90, 300);
    std::ofstream(dir.File("junk.bmp")) << "not an image";
    view = std::make_unique<CBrowseListView>();
    view->SetDocument(&doc);
    ASSERT_TRUE(view->Create(nullptr, RECT{0, 0, 600, 300}, 1));
    view->ShowWindow(ui::SW_SHOW);
    h.Pump();
    view->OnInitialUpdate();
  }
  void TearDown() override {
    // The view goes first, while the options it was built with are still in place.
    view.reset();
    kelda::GetFrameOptions() = kelda::FrameOptions{};
  }
  void Write(const std::string& rel, uint32_t w, uint32_t hgt, int16_t dpi) {
    apptest::WriteImageFile(dir.File(rel), FLT_TYPE_BMP, {apptest::BytePage(w, hgt, apptest::Ramp(false), dpi)});
  }
  // Replaces the hits and has the rows built anew. The rebuild flag has to be set before the views
  // are updated, as the update itself carries no hint.
  void Search(const std::vector<std::string>& rels) {
    doc.ClearHits();
    for (const std::string& rel : rels) doc.AddHitPath(dir.File(rel));
    doc.m_bRebuild = TRUE;
    doc.UpdateAllViews(nullptr);
  }
  // Reads the texts from the control in row order, so it shows sorting and hidden hits as the user
  // would see them.
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> out;
    for (int r = 0; r < view->GetItemCount(); ++r) out.push_back(view->GetItemText(r, column));
    return out;
  }

  ui::test::Harness h;
  flt::test::ScratchDir dir;
  CReferenceDoc doc;
  std::unique_ptr<CBrowseListView> view;
};

TEST_F(BrowseListViewTest, RebuildHidesUnsupportedHitsUntilShownGrey) {
  doc.m_nViewMode = ui::ListView::kReport;
  Search({"wide.bmp", "junk.bmp", "tall.bmp"});
  using V = std::vector<std::string>;
  // The hits went in as wide, junk, tall; the rows come out sorted by name and without junk.bmp.
  EXPECT_EQ(Column(0), (V{"tall.bmp", "wide.bmp"}));
  EXPECT_EQ(doc.m_nShownCount, 2);
  const std::string folder = dir.Path().string() + "/";
  EXPECT_EQ(Column(1), (V{folder, folder}));
  EXPECT_EQ(Column(3), (V{"グレースケール", "グレースケール"}));
  // Widths in millimetres from pixels and resolution: 30 / 300 * 25.4 = 2.54 and 1000 / 400 * 25.4
  // = 63.50.
  EXPECT_EQ(Column(4), (V{"2.54", "63.50"}));
  // Heights the same way: 90 / 300 * 25.4 = 7.62 and 20 / 400 * 25.4 = 1.27.
  EXPECT_EQ(Column(5), (V{"7.62", "1.27"}));
  EXPECT_EQ(Column(6), (V{"300", "400"}));
  // The hour may have one digit or two, while month, day and minute have two.
  const std::regex stamp(R"(\d{4}/\d\d/\d\d \d{1,2}:\d\d)");
  for (const std::string& text : Column(7)) EXPECT_TRUE(std::regex_match(text, stamp)) << text;
  EXPECT_FALSE(Column(2)[0].empty());
  // The first row is current and the only selected one.
  EXPECT_EQ(view->GetSelectedItems(), std::vector<int>{0});
  // The current entry is an index into the thumbnails and not a row number; the display order
  // translates from row to entry.
  EXPECT_EQ(doc.m_nCurrent, doc.m_aDisplayOrder.front());
  EXPECT_EQ(view->ItemTextColor(0), ui::ListView::kDefaultColor);

  doc.m_bShowUnsupported = TRUE;
  // The hits are not searched again; the hidden one comes back from the list the document already
  // holds.
  view->OnRefreshSearchDisplay();
  ASSERT_EQ(view->GetItemCount(), 3);
  EXPECT_EQ(doc.m_nShownCount, 3);
  EXPECT_EQ(Column(0), (V{"junk.bmp", "tall.bmp", "wide.bmp"}));
  EXPECT_EQ(view->GetItemText(0, 2), "非対応 ");
  for (int c = 3; c <= 7; ++c) EXPECT_EQ(view->GetItemText(0, c), "") << c;
  EXPECT_NE(view->ItemTextColor(0), ui::ListView::kDefaultColor);
  EXPECT_EQ(view->ItemTextColor(1), ui::ListView::kDefaultColor);

  // The user picks the last row: its entry becomes current and the only selected one.
  QAbstractItemView* control = view->Control();
  // Goes through Qt's selection model, so the view hears of the change as it would after a click.
  control->selectionModel()->setCurrentIndex(control->model()->index(2, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const int wide = doc.m_aDisplayOrder[2];
  EXPECT_EQ(doc.m_aThumbnails[static_cast<size_t>(wide)].GetPath(), dir.File("wide.bmp"));
  EXPECT_EQ(doc.m_nCurrent, wide);
  // IsSelected takes the entry's index, so the loop runs over entries and not over rows.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.IsSelected(i) != FALSE, i == wide) << i;
  EXPECT_TRUE(doc.m_bSelectionChanged);
}

TEST_F(BrowseListViewTest, HeaderClicksSortDescendingFirstAndEmptyCellsLastBothWays) {
  doc.m_nViewMode = ui::ListView::kReport;
  doc.m_bShowUnsupported = TRUE;
  Search({"wide.bmp", "junk.bmp", "tall.bmp"});
  using V = std::vector<std::string>;
  struct Click {
    int column;
    V names;
  };
  // The clicks build on each other: a second click on the same column turns the direction, and a
  // new column starts descending again.
  const Click clicks[] = {
      {0, {"wide.bmp", "tall.bmp", "junk.bmp"}},  // descending first, though the fill sorted ascending
      {0, {"junk.bmp", "tall.bmp", "wide.bmp"}},
      {4, {"wide.bmp", "tall.bmp", "junk.bmp"}},  // width: the unsupported hit's empty cell last
      {4, {"tall.bmp", "wide.bmp", "junk.bmp"}},
      {3, {"tall.bmp", "wide.bmp", "junk.bmp"}},  // colour: unsupported last, equal kinds keep their order
  };
  for (const Click& c : clicks) {
    view->OnColumnClick(c.column);
    EXPECT_EQ(Column(0), c.names) << c.column;
    EXPECT_EQ(view->m_nSortColumn, c.column);
  }
  // The columns run from 0 to 7, so 7 is the last that sorts and 8 is refused.
  EXPECT_TRUE(view->SortEntries(7, TRUE));
  EXPECT_FALSE(view->SortEntries(8, TRUE));
}

TEST_F(BrowseListViewTest, MoreThanTheRowLimitListsTheFirst256) {
  doc.m_nViewMode = ui::ListView::kReport;
  // One file repeated 260 times is enough, because equal paths are not merged into one hit.
  std::vector<std::string> hits(CBrowseListView::kMaxRows + 4, "tall.bmp");
  Search(hits);
  // The limit applies to the rows alone; the document keeps all 260 hits.
  EXPECT_EQ(doc.m_aThumbnails.size(), hits.size());
  EXPECT_EQ(view->GetItemCount(), CBrowseListView::kMaxRows);
  EXPECT_EQ(doc.m_nShownCount, CBrowseListView::kMaxRows);
}

TEST_F(BrowseListViewTest, IconsBuildEveryThumbnailAndTheRowImages) {
  doc.m_nViewMode = ui::ListView::kIcon;
  Search({"wide.bmp", "tall.bmp"});
  EXPECT_EQ(view->GetViewType(), ui::ListView::kIcon);
  // Nothing is left pending once the search returns, so the thumbnails can be checked without
  // pumping messages.
  EXPECT_EQ(view->m_bThumbnailsPending, 0);
  ASSERT_EQ(view->GetItemCount(), 2);
  for (const CThumbnail& t : doc.m_aThumbnails) EXPECT_TRUE(t.m_bFinal && !t.m_bPlaceholder);
  for (const LISTARAY& r : view->m_aRowImages) EXPECT_EQ(r.built, 1);
  EXPECT_EQ(view->GetImageCount(), 2);
  // A cell of the thumbnail size: grey around the fitted picture (the tall one, centred).
  plat::UniqueBitmap cell = view->MakeCellBitmap(&doc.m_aThumbnails[1], 80);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->Width(), 80);
  // The tall picture is 30 by 90, so in a cell of 80 it is at most about 27 wide. The corner
  // therefore stays grey, while (40, 40) falls inside the centred picture.
  EXPECT_EQ(cell->GetPixel(0, 0), CBrowseListView::kCellFill);
  EXPECT_NE(cell->GetPixel(40, 40), CBrowseListView::kCellFill);
}

}  // namespace
}  // namespace browse
