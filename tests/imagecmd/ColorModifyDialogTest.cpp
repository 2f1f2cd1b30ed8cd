// The colour change dialog driven headless: its lists, options, files and window, and the colour
// picking of the before pane with the mouse.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppProfile.h"
#include "image/DataFolder.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ColorModifyDialog.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imageops/image/ColorModifyFile.h"
#include "platform/core/Profile.h"
#include "platform/ui/test/Harness.h"
#include "tests/imagecmd/ImageCmdTestSupport.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

using namespace kelda;
using namespace kelda::colormodify;
using ui::test::DialogDriver;

// Source colours kA to kC and new colours kX to kZ all differ, so a check on one of them shows
// which side of an entry it came from.
constexpr COLORREF kA = RGB(200, 10, 10), kB = RGB(10, 200, 10), kC = RGB(10, 10, 200);
constexpr COLORREF kX = RGB(1, 2, 3), kY = RGB(4, 5, 6), kZ = RGB(7, 8, 9);

// Three stripes of ten columns: A, B, C.
COLORREF Stripes(int x, int) { return x < 10 ? kA : x < 20 ? kB : kC; }

// Holds the page, the scratch folder and the profile for a test. Dialogs keep a raw pointer to
// page_, so a test that wants another page replaces it before calling Make, not after.
class ColorModifyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = std::make_unique<plat::Profile>(folder_.path() / "profile.ini");
    SetAppProfile(profile_.get());
    // The old path is read before it is replaced, so that TearDown can put it back for later
    // tests.
    oldData_ = img::DataFolderPath();
    // The Color folder must exist before the loading test saves its own file there.
    std::filesystem::create_directories(folder_.path() / "data" / "Color");
    img::SetDataFolderPath((folder_.path() / "data").string() + "/");
    page_ = imagecmdtest::Full(30, 20, Stripes);
  }
  void TearDown() override {
    SetAppProfile(nullptr);
    img::SetDataFolderPath(oldData_);
    // A runner set by a test captures that test's locals by reference, so it must not survive the
    // test.
    SetSelectColorRunner({});
  }
  // The entries go straight into the dialog's array before it opens, so the opening code sees them
  // as if the caller had supplied them.
  std::unique_ptr<CColorModifyDialogEx> Make(uint32_t mode, std::vector<imgops::ColorModifyData> entries = {}) {
    auto dlg = std::make_unique<CColorModifyDialogEx>(mode);
    dlg->m_pSourceDib = page_.get();
    for (const auto& e : entries) dlg->m_aColorModify.Add(e);
    return dlg;
  }
  // Returns, for each row of a list, the index of its entry in m_aColorModify. The cast is
  // unchecked: the driver must be on a colour change dialog.
  static std::vector<int> Rows(DialogDriver& d, uint32_t list) {
    return static_cast<CColorModifyDialog&>(d.Dlg()).RowEntries(list);
  }
  // The dialog's client point over image pixel (x, y) of the before pane.
  static POINT Over(CColorModifyDialog& dlg, int x, int y) {
    const RECT r = dlg.ItemRect(kBeforePane);
    // A zoom of 10000 is 1:1. Half an enlarged pixel is added so that the point falls in the
    // middle of the pixel and rounding can't slip to a neighbour: at 80000 a pixel is 8 wide and
    // the shift is 4.
    const double z = dlg.BeforeView()->m_nZoom / 10000.0;
    const POINT c = dlg.BeforeView()->ImageToClient(POINT{x, y});
    return POINT{r.left + c.x + int(z / 2), r.top + c.y + int(z / 2)};
  }

  ui::test::Harness h;
  profiletest::Folder folder_;
  std::unique_ptr<plat::Profile> profile_;
  std::string oldData_;
  std::unique_ptr<img::CDib> page_;
};

TEST_F(ColorModifyDialogTest, ListsGroupEntriesByNewColour) {
  auto dlg = Make(kChange, {{kA, kX, 0}, {kB, kY, 0}, {kC, kX, 0}});
  h.OnModal(6600, [&](DialogDriver& d) {
    // A group takes one row, held by the index of its first entry. Entries 0 and 2 share X and
    // entry 1 has Y, so the rows are 0 and 1, and the before list shows both members of the
    // current group.
    EXPECT_EQ(Rows(d, kAfterList), (std::vector<int>{0, 1}));  // X, then Y
    EXPECT_EQ(Rows(d, kBeforeList), (std::vector<int>{0, 2}));
    d.Select(kAfterList, 1);
    EXPECT_EQ(Rows(d, kBeforeList), (std::vector<int>{1}));
    EXPECT_EQ(dlg->CurrentGroupRow(), 1);
    d.Select(kAfterList, 0);
    EXPECT_EQ(Rows(d, kBeforeList), (std::vector<int>{0, 2}));
    // Apply to all: the slider reaches every entry of the current group, and no other.
    d.Click(kRangeAll);
    // Row 0 is current, so entries 0 and 2 take the 40 while entry 1, of the other group, keeps
    // its 0.
    d.SetPos(kRangeSlider, 40);
    EXPECT_EQ(dlg->m_aColorModify[0].nRange, 40);
    EXPECT_EQ(dlg->m_aColorModify[2].nRange, 40);
    EXPECT_EQ(dlg->m_aColorModify[1].nRange, 0);
    EXPECT_EQ(d.Text(kRangeEdit), "40");
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
}

TEST_F(ColorModifyDialogTest, DeletingAMiddleGroupMakesTheRowAboveCurrent) {
  auto dlg = Make(kChange, {{kA, kX, 0}, {kB, kY, 0}, {kC, kZ, 0}});
  h.OnModal(6600, [&](DialogDriver& d) {
    d.Select(kAfterList, 1);
    d.Click(kDeleteAfter);
    ASSERT_EQ(dlg->m_aColorModify.GetSize(), 2);
    // Entry 1 was removed with its group, so the entry for C moves down from index 2 to 1. Row
    // contents are indexes into this array and have to be rebuilt after a deletion.
    EXPECT_EQ(dlg->m_aColorModify[1].crBefore, kC);
    EXPECT_EQ(dlg->CurrentGroupRow(), 0);
    EXPECT_EQ(Rows(d, kBeforeList), (std::vector<int>{0}));
    // Deleting the rest leaves OK disabled: an empty list can only be cancelled.
    d.Click(kDeleteAfter);
    d.Click(kDeleteAfter);
    EXPECT_EQ(dlg->m_aColorModify.GetSize(), 0);
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_FALSE(d.Enabled(kSave));
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(ColorModifyDialogTest, DuplicateSourceColoursAreRefusedInEveryMode) {
  for (uint32_t mode : {kChange, kDelete, kExtract}) {
    // The new colours differ, but the source is A both times: the refusal looks at the source
    // alone, also in the modes that have no use for a new colour.
    auto dlg = Make(mode, {{kA, kX, 0}, {kA, kY, 0}});
    h.OnModal(6600, [&](DialogDriver& d) {
      d.Click(ui::IDOK);
      EXPECT_EQ(h.Prompts().Last().text, "変更前の色が重複しています。");
      EXPECT_TRUE(d.IsOpen());
      d.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL) << mode;
  }
  auto empty = Make(kChange);
  h.OnModal(6600, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    d.Click(ui::IDCANCEL);
  });
  empty->DoModal();
}

TEST_F(ColorModifyDialogTest, DeletionModeShowsOneListAndLoadsOnlyTheFourthOption) {
  imgops::CColorModifyDataArray file;
  // The file differs from the dialog in source colour, range and options, so each check below can
  // tell what was taken from it.
  file.Add({kB, kB, 7});
  file.m_bModifyOtherColor = TRUE;
  file.m_crOtherColor = kZ;
  file.m_bModifyOutOfArea = TRUE;
  file.m_bColorRangeAll = TRUE;
  const std::string path = (folder_.path() / "data" / "Color" / "keep.QCD").string();
  ASSERT_EQ(file.SaveFile(path), 1);
  // Takes the place of the file window: it checks what the dialog proposes, then answers with the
  // saved path. Returning true stands for a choice made.
  h.chooseFile = [&](ui::FileRequest& r) {
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.folder, imgops::GetColorModifyFolder());
    EXPECT_EQ(r.fileName, "*.QCD");
    r.paths = {path};
    return true;
  };
  auto dlg = Make(kDelete, {{kA, kA, 0}});
  h.OnModal(6600, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Visible(kAfterList));
    EXPECT_EQ(d.Text(kBeforeListLabel), "削除する色(&D):");
    EXPECT_EQ(d.Dlg().GetWindowText(), "色の削除");
    d.Click(kLoad);
    // Still one row: the loaded entry replaces the one for A and is not added to it.
    EXPECT_EQ(Rows(d, kBeforeList), (std::vector<int>{0}));
    EXPECT_EQ(d.Text(kRangeEdit), "7");
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg->DoModal(), ui::IDOK);
  EXPECT_EQ(dlg->m_aColorModify[0].crBefore, kB);
  // The file has both of these on, yet they stay off in deletion mode. The range option is the one
  // carried over.
  EXPECT_FALSE(dlg->m_bModifyOtherColor);
  EXPECT_FALSE(dlg->m_bModifyOutOfArea);
  EXPECT_TRUE(dlg->m_bColorRangeAll);
}

TEST_F(ColorModifyDialogTest, SavingProposesTheColourFolderThenTheLastPath) {
  std::vector<ui::FileRequest> asked;
  const std::string first = (folder_.path() / "first.QCM").string();
  h.chooseFile = [&](ui::FileRequest& r) {
    // The request is copied before the path is filled in, so the copy shows what the dialog
    // proposed and not the answer.
    asked.push_back(r);
    r.paths = {first};
    return true;
  };
  auto dlg = Make(kChange, {{kA, kX, 3}});
  h.OnModal(6600, [&](DialogDriver& d) {
    d.Click(kSave);
    d.Click(kSave);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].folder, imgops::GetColorModifyFolder());
  EXPECT_EQ(asked[0].fileName, "");
  // The path chosen the first time is split into folder and name for the second proposal.
  EXPECT_EQ(asked[1].folder, folder_.path().string() + "/");
  EXPECT_EQ(asked[1].fileName, "first.QCM");
  imgops::CColorModifyDataArray back;
  EXPECT_EQ(back.LoadFile(first), 1);
  EXPECT_EQ(back[0].nRange, 3);
}

TEST_F(ColorModifyDialogTest, AStoredPlacementSmallerThanTheTemplateGrows) {
  const char* section = "ColorOperate\\Frame";
  // The stored window is 90 wide and 50 high and begins 30 pixels left of the screen, so it has to
  // be both enlarged and moved.
  profile_->WriteInt(section, "Left", -30);
  profile_->WriteInt(section, "Top", 40);
  profile_->WriteInt(section, "Right", 60);
  profile_->WriteInt(section, "Bottom", 90);
  profile_->WriteInt(section, "ShowCmd", 1);
  auto dlg = Make(kChange, {{kA, kX, 0}});
  RECT client{0, 0, 0, 0}, window{0, 0, 0, 0};
  h.OnModal(6600, [&](DialogDriver& d) {
    // Both rectangles are read before Cancel, while the window still exists.
    client = d.Dlg().GetClientRect();
    window = d.Dlg().GetWindowRect();
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  const ui::DialogTemplate tpl = colormodify::Template();
  // The template is measured in dialog units and must be turned into pixels before it is compared
  // with the client area.
  const RECT init = ui::DialogUnitsToPixels(RECT{0, 0, tpl.cx, tpl.cy});
  EXPECT_GE(client.right, init.right - init.left);
  EXPECT_GE(client.bottom, init.bottom - init.top);
  EXPECT_GE(window.left, 0);
  // Cancel stored the placement it closed with.
  EXPECT_NE(profile_->GetInt(section, "Right", -9999), 60);
}

TEST_F(ColorModifyDialogTest, EveryModeKeepsItsControlsOffTheEdges) {
  // The modes do not show the same controls, deletion for one hiding the after list, so the layout
  // is checked in each.
  for (uint32_t mode : {kChange, kDelete, kExtract}) {
    auto dlg = Make(mode, {{kA, kX, 0}});
    h.OnModal(6600, [&](DialogDriver& d) {
      EXPECT_EQ(d.OutsideClient(4), std::vector<uint32_t>{}) << mode;
      d.Click(ui::IDCANCEL);
    });
    dlg->DoModal();
  }
}

TEST_F(ColorModifyDialogTest, PreviewShowsTheChangeAndNoMessageForAnEmptyList) {
  auto dlg = Make(kChange, {{kA, kX, 0}});
  h.OnModal(6600, [&](DialogDriver& d) {
    d.Click(kPreview);
    ASSERT_NE(dlg->AfterView()->m_pResultImage, nullptr);
    COLORREF c = 0;
    // The result is made the view's image so that the colour is read from it. Pixel (1, 1) lies in
    // the first stripe, where A has become X.
    dlg->AfterView()->SetImage(dlg->AfterView()->m_pResultImage, FALSE);
    EXPECT_TRUE(dlg->AfterView()->GetColorAt(POINT{1, 1}, &c, TRUE));
    EXPECT_EQ(c, kX);
    // Put back at once, since the next preview drops the result and the view would go on pointing
    // at it.
    dlg->AfterView()->SetImage(page_.get(), FALSE);
    d.Click(kDeleteAfter);
    const size_t prompts = h.Prompts().size();
    d.Click(kPreview);
    // The list is empty by now: Preview clears the result and returns without a message.
    EXPECT_EQ(h.Prompts().size(), prompts);
    EXPECT_EQ(dlg->AfterView()->m_pResultImage, nullptr);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

// Picking

TEST_F(ColorModifyDialogTest, NewColourRectangleMakesOneGroupAndSwitchesToAddMode) {
  auto dlg = Make(kChange);
  h.OnModal(6600, [&](DialogDriver& d) {
    d.Click(kNewMode);
    d.Click(kRect);
    EXPECT_TRUE(dlg->IsNewColorMode());
    // A corner is set by a click, not by dragging: press and release at the first, move, then
    // press and release at the second. Columns 2 to 25 cross all three stripes, which gives the
    // three entries.
    h.Mouse(*dlg, ui::WM_LBUTTONDOWN, Over(*dlg, 2, 5), ui::MK_LBUTTON);
    h.Mouse(*dlg, ui::WM_LBUTTONUP, Over(*dlg, 2, 5));
    h.Mouse(*dlg, ui::WM_MOUSEMOVE, Over(*dlg, 25, 6));
    h.Mouse(*dlg, ui::WM_LBUTTONDOWN, Over(*dlg, 25, 6), ui::MK_LBUTTON);
    h.Mouse(*dlg, ui::WM_LBUTTONUP, Over(*dlg, 25, 6));
    ASSERT_EQ(dlg->m_aColorModify.GetSize(), 3);
    // A, the colour under the first corner, becomes the new colour of the whole group, its own
    // entry included.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg->m_aColorModify[i].crAfter, kA) << i;
    EXPECT_EQ(dlg->m_aColorModify[1].crBefore, kB);
    // Leaving new-colour mode lets the next pick join this group and not start another.
    EXPECT_TRUE(dlg->IsAddMode());
    EXPECT_FALSE(dlg->IsNewColorMode());
    EXPECT_EQ(h.Beeps(), 0);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDOK);
}

TEST_F(ColorModifyDialogTest, ARectangleAddsAtMostSixteenColoursAndBeeps) {
  // Twenty columns give twenty different reds, from 0 to 190, four more than a rectangle may add.
  // The page is replaced before Make takes its pointer.
  page_ = imagecmdtest::Full(20, 4, [](int x, int) { return RGB(10 * x, 0, 0); });
  auto dlg = Make(kChange);
  h.OnModal(6600, [&](DialogDriver& d) {
    d.Click(kAddMode);
    d.Click(kRect);
    h.Mouse(*dlg, ui::WM_LBUTTONDOWN, Over(*dlg, 0, 1), ui::MK_LBUTTON);
    h.Mouse(*dlg, ui::WM_LBUTTONDOWN, Over(*dlg, 19, 1), ui::MK_LBUTTON);
    EXPECT_EQ(dlg->m_aColorModify.GetSize(), 16);
    // One beep for the whole rectangle, not one for each of the four colours left out.
    EXPECT_EQ(h.Beeps(), 1);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(ColorModifyDialogTest, EscapeEndsARectangleFirstAndClosesSecond) {
  auto dlg = Make(kChange, {{kA, kX, 0}});
  h.OnModal(6600, [&](DialogDriver& d) {
    d.Click(kAddMode);
    d.Click(kRect);
    // Held by reference across the mouse steps, so both readings come from the same bitmap. Its
    // coordinates start at the pane's corner, hence the subtraction of pane.left and pane.top.
    const plat::CBitmap& surface = *dlg->BeforeView()->SurfaceDC()->Selected();
    const POINT at = Over(*dlg, 3, 3);
    const RECT pane = dlg->ItemRect(kBeforePane);
    const COLORREF before = surface.GetPixel(at.x - pane.left, at.y - pane.top);
    h.Mouse(*dlg, ui::WM_LBUTTONDOWN, at, ui::MK_LBUTTON);
    // Moving draws the band from the first corner, whose pixel is the one compared after Esc.
    h.Mouse(*dlg, ui::WM_MOUSEMOVE, Over(*dlg, 12, 8));
    h.Key(*dlg, ui::VK_ESCAPE);
    EXPECT_TRUE(d.IsOpen());
    // The band is gone: the pane shows the picture again.
    EXPECT_EQ(surface.GetPixel(at.x - pane.left, at.y - pane.top), before);
    h.Key(*dlg, ui::VK_ESCAPE);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_EQ(dlg->DoModal(), ui::IDCANCEL);
}

TEST_F(ColorModifyDialogTest, ReadoutShowsTheColourAndBlanksOutsideTheImage) {
  auto dlg = Make(kChange);
  h.OnModal(6600, [&](DialogDriver& d) {
    // Blank means three spaces, the same width as a padded number such as " 10".
    EXPECT_EQ(d.Text(kRedValue), "   ");
    EXPECT_FALSE(d.Visible(kIndexValue));  // 24-bit: no palette index
    h.Mouse(*dlg, ui::WM_MOUSEMOVE, Over(*dlg, 25, 3));
    EXPECT_EQ(d.Text(kRedValue), " 10");
    EXPECT_EQ(d.Text(kBlueValue), "200");
    // This client point lies off the pane, so the readout of the last pixel must not stay.
    h.Mouse(*dlg, ui::WM_MOUSEMOVE, POINT{2, 2});
    EXPECT_EQ(d.Text(kRedValue), "   ");
    EXPECT_EQ(d.Text(kGreenValue), "   ");
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(ColorModifyDialogTest, AnAreaOnAPaletteImageSnapsEveryDestination) {
  page_ = imagecmdtest::Indexed(16, 16, {kA, kB, kC, RGB(255, 255, 255)}, [](int x, int) { return x % 3; });
  imagecmdtest::RectArea area(RECT{2, 2, 10, 10});
  // Neither new colour is in the palette. The first differs from A by 20, 10 and 10, the second
  // from B by 10 in each channel, so these are the entries they should snap to.
  auto dlg = Make(kChange, {{kA, RGB(180, 20, 20), 0}, {kB, RGB(0, 190, 0), 0}});
  dlg->m_pArea = &area;
  std::vector<COLORREF> offered;
  // Stands in for the colour window: it notes the colour offered, then chooses C and confirms.
  SetSelectColorRunner([&](CSelectColorDialog& c) {
    offered.push_back(c.m_crColor);
    c.m_crColor = kC;
    return ui::IDOK;
  });
  h.OnModal(6600, [&](DialogDriver& d) {
    EXPECT_EQ(dlg->m_aColorModify[0].crAfter, kA);
    EXPECT_EQ(dlg->m_aColorModify[1].crAfter, kB);
    // The new colour of a group comes from the palette chooser.
    d.Dlg().OnCommand(kAfterList, ui::LBN_DBLCLK);
    EXPECT_EQ(dlg->m_aColorModify[0].crAfter, kC);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
  // The window was asked for once and was offered A, the snapped colour, not the RGB(180, 20, 20)
  // first given.
  EXPECT_EQ(offered, (std::vector<COLORREF>{kA}));
}

TEST_F(ColorModifyDialogTest, PaletteChoiceMakesANewGroupOfTheMarkedColours) {
  page_ = imagecmdtest::Indexed(16, 16, {kA, kB, kC}, [](int x, int) { return x % 3; });
  SetSelectColorRunner([&](CSelectColorDialog& c) {
    EXPECT_EQ(c.TemplateId(), 6400u);
    EXPECT_TRUE(c.m_bMultiSelect);
    // A palette entry is marked by a 1 in its reserved byte. Marking entries 1 and 2 picks B and
    // C.
    c.m_palette[1].rgbReserved = 1;
    c.m_palette[2].rgbReserved = 1;
    return ui::IDOK;
  });
  auto dlg = Make(kChange, {{kA, kX, 0}});
  h.OnModal(6600, [&](DialogDriver& d) {
    d.Click(kNewPalette);
    ASSERT_EQ(dlg->m_aColorModify.GetSize(), 3);
    // The first marked colour, B, becomes the new colour of both added entries; the entry that was
    // there before stays at index 0.
    EXPECT_EQ(dlg->m_aColorModify[1].crAfter, kB);
    EXPECT_EQ(dlg->m_aColorModify[2].crAfter, kB);
    // Without a runner the picker's own window opens; its Cancel changes nothing.
    SetSelectColorRunner({});
    // The picker's steps are registered before the click, because the click opens it modally and
    // does not return until it has closed.
    h.OnModal(6400, [](DialogDriver& picker) { picker.Click(ui::IDCANCEL); });
    d.Click(kAddPalette);
    EXPECT_EQ(dlg->m_aColorModify.GetSize(), 3);
    d.Click(ui::IDCANCEL);
  });
  dlg->DoModal();
}

TEST_F(ColorModifyDialogTest, PolygonRowSpans) {
  auto dlg = Make(kChange);
  // Pairs of [first, last + 1); a crossing list that ends inside the row gets the right end
  // appended, which stays without a partner and is not scanned.
  struct Case {
    const char* what;
    std::vector<POINT> polygon;  // closed: the first point again at the end
    int row;
    // For the square, columns 2 to 8 become [2, 9), then 30 is appended. In row 5 the triangle's
    // sides have come half way, from x = 5 to 3 and 7, which gives [3, 8). The crossing at 40 is
    // cut to 30, and as the list then ends at the border nothing is appended. Row 25 has no
    // crossing and stays empty.
    std::vector<int> spans;
  } cases[] = {
      // A square with horizontal edges on rows 2 and 8.
      {"top edge", {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}, 2, {2, 9, 30}},
      {"inside", {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}, 5, {2, 9, 30}},
      {"bottom edge", {{2, 8}, {2, 2}, {8, 2}, {8, 8}, {2, 8}}, 8, {2, 9, 30}},
      // A triangle pointing up: the vertex where the outline turns back counts twice.
      {"pointed vertex", {{5, 1}, {9, 9}, {1, 9}, {5, 1}}, 1, {5, 6, 30}},
      {"below the vertex", {{5, 1}, {9, 9}, {1, 9}, {5, 1}}, 5, {3, 8, 30}},
      // Past the right border (30 columns): the row runs to the last column.
      {"past the right", {{20, 2}, {40, 2}, {40, 8}, {20, 8}, {20, 2}}, 5, {20, 30}},
      {"outside the rows", {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}, 25, {}},
  };
  for (const Case& c : cases) {
    // The outline is set directly and the dialog is never opened: the spans depend on the polygon,
    // the row and the two borders passed in.
    dlg->m_aPolygon = c.polygon;
    EXPECT_EQ(dlg->GetPolygonRowSpans(c.row, 0, 30), c.spans) << c.what;
  }
}

TEST(ClipSpans, FrontAndBackRules) {
  struct Case {
    std::vector<int> in;
    int left, right;
    // {-5, -3, 4, 12} in 0 to 10 loses the pair that lies wholly to the left and has 12 cut to 10.
    // {-3, 5} starts at 0 instead and gets 10 appended, as it ends before the border. An odd
    // length is therefore normal, and a caller must read whole pairs.
    std::vector<int> out;
  } cases[] = {
      {{2, 5}, 0, 10, {2, 5, 10}},
      {{-3, 5}, 0, 10, {0, 5, 10}},
      {{-5, -3, 4, 12}, 0, 10, {4, 10}},
      {{3, 10}, 0, 10, {3, 10}},
      {{0}, 0, 10, {0, 10}},
      {{2, 0}, 0, 10, {0, 0}},
      {{}, 0, 10, {}},
      {{-2, -1}, 0, 10, {}},
  };
  for (const Case& c : cases) {
    // ClipSpans changes the vector it is given, so it works on a copy of the constant case.
    std::vector<int> x = c.in;
    CVEditTool::ClipSpans(x, c.left, c.right);
    EXPECT_EQ(x, c.out);
  }
}

}  // namespace
