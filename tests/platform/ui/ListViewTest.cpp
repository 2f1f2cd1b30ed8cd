// The list control view: columns, rows and their texts, data and images; one selection shared by
// the report, list and icon types; header clicks and row colours reach the virtual handlers; the
// image list scales and replaces its squares.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>

#include "platform/raster/Bitmap.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ListView.h"
#include "platform/ui/test/Harness.h"

namespace {

// Counts what reaches the virtual handlers, so a test can tell a notification from a direct call
// on the list.
class Probe : public ui::ListView {
 public:
  void OnColumnClick(int column) override { clicks.push_back(column); }
  COLORREF ItemTextColor(int item) const override {
    // Bit 0x10000 of a row's data is the grey mark. SetUp gives row 1 the data 0x10001, so it
    // turns grey, while rows 0 and 2 carry 0 and 2, leave the bit clear and get kDefaultColor.
    return (GetItemData(item) & 0x10000) ? RGB(128, 128, 128) : kDefaultColor;
  }
  void OnSelectionChanged() override { ++changes; }
  std::vector<int> clicks;
  int changes = 0;
};

// Starts each test with a shown frame holding two columns and three rows, in the report type. Row
// i has the text "row" plus i, the width text 10 * i and image i.
class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.CreateFrame("List");
    auto v = std::make_unique<Probe>();
    list = v.get();
    ASSERT_TRUE(list->Create(&frame, RECT{0, 0, 400, 300}, 0xE900));
    // The frame takes ownership here; list stays a borrowed pointer to the same view and must not
    // be used once the frame is gone.
    frame.SetClient(std::move(v));
    frame.MoveWindow(RECT{0, 0, 400, 300});
    frame.ShowWindow(ui::SW_SHOW);
    list->InsertColumn(0, "名前", 150);
    list->InsertColumn(1, "幅", 80, ui::ListView::kRight);
    for (int i = 0; i < 3; ++i) {
      const int row = list->InsertItem(i, "row" + std::to_string(i), i, i == 1 ? 0x10000 | 1 : i);
      list->SetItemText(row, 1, std::to_string(10 * i));
    }
    // Lets the events queued by showing and filling the list run before a test asks for row
    // rectangles.
    h.Pump();
  }
  ui::test::Harness h;
  ui::Frame frame;
  Probe* list = nullptr;
};

TEST_F(ListViewTest, RowsColumnsAndDataReadBackThroughInsertsAndDeletes) {
  EXPECT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetColumnWidth(0), 150);
  EXPECT_EQ(list->GetColumnAlign(1), ui::ListView::kRight);
  // Inserted in front: the others move down with their texts and data.
  EXPECT_EQ(list->InsertItem(0, "first", 7, 42), 0);
  // An index past the end appends: with four rows present, 99 becomes row 4. A negative index is
  // refused with -1 and adds nothing, which the count of 5 below confirms.
  EXPECT_EQ(list->InsertItem(99, "last", 8, 43), 4);
  EXPECT_EQ(list->InsertItem(-1, "bad", 0, 0), -1);
  struct Row { const char* text; const char* width; intptr_t data; int image; };
  // InsertItem sets the text of column 0 only, so the two rows added here have an empty width,
  // while the fixture's rows keep theirs under their new numbers.
  const Row want[] = {{"first", "", 42, 7}, {"row0", "0", 0, 0}, {"row1", "10", 0x10001, 1},
                      {"row2", "20", 2, 2}, {"last", "", 43, 8}};
  ASSERT_EQ(list->GetItemCount(), 5);
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(list->GetItemText(r, 0), want[r].text);
    EXPECT_EQ(list->GetItemText(r, 1), want[r].width);
    EXPECT_EQ(list->GetItemData(r), want[r].data);
    EXPECT_EQ(list->GetItemImage(r), want[r].image);
  }
  // Row 9 and column 2 are both out of range, as the columns are 0 and 1. Writing there fails, and
  // reading gives an empty text.
  EXPECT_FALSE(list->SetItemText(9, 0, "x"));
  EXPECT_FALSE(list->SetItemText(0, 2, "beyond the columns"));
  EXPECT_EQ(list->GetItemText(9, 0), "");
  EXPECT_TRUE(list->DeleteItem(0));
  EXPECT_FALSE(list->DeleteItem(9));
  EXPECT_EQ(list->GetItemText(0, 0), "row0");
  list->DeleteAllItems();
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ListViewTest, SelectionAndFocusSurviveEveryTypeChange) {
  list->SetItemSelected(0, true);
  list->SetItemSelected(2, true);
  list->SetFocusedItem(2);
  // The list starts as a report, so ending with kReport also covers the way back to the first
  // type.
  for (const int type : {ui::ListView::kIcon, ui::ListView::kList, ui::ListView::kReport}) {
    SCOPED_TRACE(type);
    list->SetViewType(type);
    h.Pump();
    EXPECT_EQ(list->GetViewType(), type);
    EXPECT_TRUE(list->Control()->isVisible());
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{0, 2}));
    EXPECT_EQ(list->GetFocusedItem(), 2);
  }
  list->SetItemSelected(0, false);
  EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{2});
  // Only the user's changes are notified: through the control, not through the calls above.
  EXPECT_EQ(list->changes, 0);
  QAbstractItemView* control = list->Control();
  // Acts on the control's own selection model, as a user's click would. ClearAndSelect drops row
  // 2, Rows extends the choice to the whole of row 1, and making its index current moves the focus
  // there too.
  control->selectionModel()->setCurrentIndex(control->model()->index(1, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_GT(list->changes, 0);
  EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{1});
  EXPECT_EQ(list->GetFocusedItem(), 1);
}

TEST_F(ListViewTest, HeaderClicksHitTestAndRowColours) {
  // The cast holds only in the report type, which SetUp leaves in force.
  auto* report = static_cast<QTreeView*>(list->Control());
  QHeaderView* header = report->header();
  // Raises the header's signal directly, so no mouse position has to be worked out for column 1.
  emit header->sectionClicked(1);
  EXPECT_EQ(list->clicks, std::vector<int>{1});
  RECT r{};
  ASSERT_TRUE(list->GetItemRect(1, r));
  // Probes the middle of row 1's height, a little in from its left edge. The second probe, at y
  // 290, lies below the three rows but still inside the 300 high view, so it finds no row.
  EXPECT_EQ(list->HitTest(POINT{r.left + 3, (r.top + r.bottom) / 2}), 1);
  EXPECT_EQ(list->HitTest(POINT{r.left + 3, 290}), -1);
  EXPECT_FALSE(list->GetItemRect(3, r));
  // The colour hook: row 1's data marks it grey, the others keep the control's text colour.
  const QAbstractItemModel* model = report->model();
  EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
  // Set after the rows exist: a row with kDefaultColor takes the control's colour when the model
  // is asked, so the change shows without inserting the row again.
  list->SetTextColor(RGB(1, 2, 3));
  EXPECT_EQ(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(1, 2, 3));
  EXPECT_TRUE(model->index(0, 1).data(Qt::TextAlignmentRole).value<int>() & Qt::AlignRight);
}

TEST_F(ListViewTest, ImagesAreSquaresOfTheSideAndOnlyIconsShowThem) {
  list->SetImageSize(16);
  // Red is 32 by 8, so it must be scaled to fit the 16 by 16 square; blue has that size already.
  plat::CBitmap red(32, 8, 32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) red.SetPixel(x, y, RGB(255, 0, 0));
  plat::CBitmap blue(16, 16, 32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) blue.SetPixel(x, y, RGB(0, 0, 255));
  // A null bitmap is refused and uses up no index, so the first real image still gets 0.
  EXPECT_EQ(list->AddImage(nullptr), -1);
  EXPECT_EQ(list->AddImage(&red), 0);
  // The same bitmap added twice makes two entries. Replacing entry 1 must therefore leave entry 0
  // red.
  EXPECT_EQ(list->AddImage(&red), 1);
  EXPECT_TRUE(list->ReplaceImage(1, &blue));
  EXPECT_FALSE(list->ReplaceImage(2, &blue));
  const QAbstractItemModel* model = list->Control()->model();
  EXPECT_FALSE(model->index(1, 0).data(Qt::DecorationRole).isValid());
  list->SetViewType(ui::ListView::kIcon);
  // The fixture gave row 0 image 0 and row 1 image 1, so the rows show red and blue. The pixel
  // read is at the centre, away from any edge that scaling could blend.
  for (const auto& [row, colour] : {std::pair{0, QColor(255, 0, 0)}, std::pair{1, QColor(0, 0, 255)}}) {
    const QImage image = model->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.pixelColor(8, 8), colour);
  }
  list->RemoveAllImages();
  EXPECT_EQ(list->GetImageCount(), 0);
  // Row 0 still refers to image 0, but the list no longer has it, so no decoration is given.
  EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).isValid());
}

}  // namespace
