/*
 * Drives the palette dialogs with simulated mouse messages and button clicks, and checks both
 * their state and the pixels of the colour grid. A script is registered for a dialog id with
 * OnModal, and DoModal then runs it, so registration has to come first. The fixture points the
 * program's profile and data folder at a temporary folder and puts them back afterwards. Grid
 * tests deal with two numbers: a cell's position on screen and the palette index it shows, which
 * differ as soon as the sort order is not by index.
 */
#include "imagecmd/SelectColorDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AppProfile.h"
#include "frame/NameDialogs.h"
#include "image/DataFolder.h"
#include "image/PaletteFile.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Profile.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/test/Harness.h"
#include "tests/platform/ProfileTestSupport.h"

namespace kelda {
namespace {

using namespace selectcolor;
using ui::test::DialogDriver;

// RGBQUAD begins with blue, so the arguments are turned round to let the tests write red, green,
// blue.
RGBQUAD Q(int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; }

class SelectColorDialogTest : public ::testing::Test {
 protected:
  // Each test gets an empty profile, so the sort order starts at 0, by index, unless the test
  // writes another.
  void SetUp() override {
    profile_ = std::make_unique<plat::Profile>(folder_.path() / "profile.ini");
    SetAppProfile(profile_.get());
    oldData_ = img::DataFolderPath();
    std::filesystem::create_directories(folder_.path() / "data");
    img::SetDataFolderPath((folder_.path() / "data").string() + "/");
  }
  // The program's pointer is cleared while profile_ still exists; the members are destroyed only
  // after TearDown.
  void TearDown() override {
    SetAppProfile(nullptr);
    img::SetDataFolderPath(oldData_);
  }
  // The entries are copied without a length check and must fit into m_palette. Entries after them
  // keep what they held.
  void Fill(CSelectColorDialog& d, std::vector<RGBQUAD> entries, int kind) {
    d.m_nColors = static_cast<int>(entries.size());
    std::copy(entries.begin(), entries.end(), d.m_palette.begin());
    d.m_nImageKind = kind;
  }
  // The grid's cell rectangles from the grid control: its client area (inside the one-pixel
  // frame) split into 16 x 16; colour from (+4, +4) to the cell's far edges; dialog coordinates.
  static RECT CellRect(ui::Dialog& dlg, int pos, int grow = 0) {
    // In a control 258 pixels wide a cell is (258 - 2) / 16 = 16 wide. Position 17 is column 1 of
    // row 1, and its colour runs from f.left + 21 up to, but not including, f.left + 33. grow
    // moves each side outward, to reach the frame around the current cell.
    const RECT f = dlg.ItemRect(kGrid);
    const int left = f.left + 1, top = f.top + 1;
    const int cx = (f.right - f.left - 2) / 16, cy = (f.bottom - f.top - 2) / 16;
    const int col = pos % 16, row = pos / 16;
    return RECT{left + col * cx + 4 - grow, top + row * cy + 4 - grow, left + (col + 1) * cx + grow,
                top + (row + 1) * cy + grow};
  }
  static POINT Centre(ui::Dialog& dlg, int pos) {
    const RECT r = CellRect(dlg, pos);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The pixel of the grid's store at a dialog point.
  static COLORREF Pixel(ui::Dialog& dlg, POINT p) {
    // The grid's surface starts at the control's corner, so its origin is subtracted. The mask
    // drops the top byte, leaving a value that compares with RGB().
    const RECT f = dlg.ItemRect(kGrid);
    return dlg.ItemDC(kGrid)->Surface().GetPixel(p.x - f.left, p.y - f.top) & 0xFFFFFF;
  }

  ui::test::Harness h;
  // Declared before profile_, so it is destroyed after it: the profile is gone before the folder
  // that holds its file.
  profiletest::Folder folder_;
  std::unique_ptr<plat::Profile> profile_;
  std::string oldData_;
};

TEST_F(SelectColorDialogTest, ButtonsAndTitleFollowKindAndFlags) {
  struct Case {
    int kind;
    BOOL edit, save;
    const char* title;
    // The flags count for kind 2 alone; kinds 1 and 0 get the plain title and neither button, even
    // with both flags set.
    bool setColor, savePalette;
  } cases[] = {
      {2, TRUE, TRUE, "パレットの編集と保存", true, true},
      {2, TRUE, FALSE, "パレットの編集", true, false},
      {2, FALSE, TRUE, "パレットの表示と保存", false, true},
      {2, FALSE, FALSE, "色の選択", false, false},
      {1, TRUE, TRUE, "色の選択", false, false},
      {0, TRUE, TRUE, "色の選択", false, false},
  };
  for (const Case& c : cases) {
    CSelectColorDialog dlg;
    Fill(dlg, {Q(0, 0, 0), Q(255, 255, 255)}, c.kind);
    dlg.m_bEdit = c.edit, dlg.m_bSave = c.save;
    h.OnModal(6400, [&](DialogDriver& d) {
      EXPECT_EQ(dlg.GetWindowText(), c.title) << c.kind << c.edit << c.save;
      // A button counts as present only if it is both visible and enabled. The further check on
      // kSetColor rules out one that is shown but disabled.
      EXPECT_EQ(d.Visible(kSetColor) && d.Enabled(kSetColor), c.setColor);
      EXPECT_EQ(d.Visible(kSavePalette) && d.Enabled(kSavePalette), c.savePalette);
      EXPECT_EQ(d.Visible(kSetColor), d.Enabled(kSetColor));
      d.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  }
}

TEST_F(SelectColorDialogTest, BilevelShowsTwoCellsAndPixelsMatchTheGeometry) {
  CSelectColorDialog dlg;
  Fill(dlg, {Q(0, 0, 0), Q(255, 255, 255)}, 0);
  dlg.m_crColor = RGB(255, 255, 255);
  // Written before DoModal, because the order is read as the dialog opens. White has palette index
  // 1 but now stands at position 0, hence the index text "1" below.
  profile_->WriteInt(kSection, kSortOrderEntry, 1);  // lightness: white first
  h.OnModal(6400, [&](DialogDriver& d) {
    const COLORREF face = plat::GetSysColor(plat::COLOR_BTNFACE) & 0xFFFFFF;
    EXPECT_EQ(Pixel(dlg, Centre(dlg, 0)), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(dlg, Centre(dlg, 1)), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(dlg, Centre(dlg, 2)), face);
    EXPECT_EQ(Pixel(dlg, Centre(dlg, 16)), face);
    // The current cell (white, position 0) is framed 2 pixels outside its colour; the other not.
    const RECT frame0 = CellRect(dlg, 0, 2), frame1 = CellRect(dlg, 1, 2);
    // The rectangle's right edge is exclusive, so the last frame column is right - 1. Six rows
    // down keeps the sample clear of the corner.
    EXPECT_EQ(Pixel(dlg, POINT{frame0.left, frame0.top + 6}), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(dlg, POINT{frame0.right - 1, frame0.top + 6}), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(dlg, POINT{frame1.left, frame1.top + 6}), face);
    EXPECT_EQ(d.Text(kIndexText), "1");
    EXPECT_EQ(d.Text(kColorText), "R:255, G:255, B:255");
    // A click beyond the two cells does nothing; on the second makes black current.
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, Centre(dlg, 5), ui::MK_LBUTTON);
    // m_nCurrent is the position in the grid, not the palette index; after the next click position
    // 1 shows index 0.
    EXPECT_EQ(dlg.m_nCurrent, 0);
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, Centre(dlg, 1), ui::MK_LBUTTON);
    EXPECT_EQ(d.Text(kIndexText), "0");
    EXPECT_EQ(Pixel(dlg, POINT{frame1.left, frame1.top + 6}), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(dlg, POINT{frame0.left, frame0.top + 6}), face);
    // A double-click on a bilevel page beeps.
    h.Mouse(dlg, ui::WM_LBUTTONDBLCLK, Centre(dlg, 0), ui::MK_LBUTTON);
    EXPECT_EQ(h.Beeps(), 1);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_crColor, RGB(0, 0, 0));
}

TEST_F(SelectColorDialogTest, TwentyEntriesFillOneRowAndFourCells) {
  CSelectColorDialog dlg;
  std::vector<RGBQUAD> entries;
  for (int i = 0; i < 20; ++i) entries.push_back(Q(i * 10, 100, 200 - i * 10));
  Fill(dlg, entries, 2);
  h.OnModal(6400, [&](DialogDriver& d) {
    const COLORREF face = plat::GetSysColor(plat::COLOR_BTNFACE) & 0xFFFFFF;
    // The corners of the filled part: both ends of the first row, then the first and last of the
    // four cells below. Position equals index here because the order is the default one.
    for (int pos : {0, 15, 16, 19}) EXPECT_EQ(Pixel(dlg, Centre(dlg, pos)), RGB(pos * 10, 100, 200 - pos * 10)) << pos;
    EXPECT_EQ(Pixel(dlg, Centre(dlg, 20)), face);
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(SelectColorDialogTest, DoubleClickRecoloursTheSelectionThroughTheColourDialog) {
  CSelectColorDialog dlg;
  Fill(dlg, {Q(1, 1, 1), Q(2, 2, 2), Q(3, 3, 3), Q(4, 4, 4), Q(5, 5, 5)}, 2);
  dlg.m_bEdit = TRUE;
  dlg.m_bMultiSelect = TRUE;
  dlg.m_crCustomColors[0] = RGB(9, 9, 9);
  // Stands in for the system's colour dialog. The custom colours go both ways: entry 0 arrives
  // from the dialog's own list, and the change to entry 3 must come back to it.
  h.chooseColor = [](ui::ColorRequest& r) {
    EXPECT_EQ(r.color, RGB(2, 2, 2));  // the current entry: Shift leaves it where it was
    EXPECT_EQ(r.custom[0], RGB(9, 9, 9));
    r.custom[3] = RGB(7, 7, 7);
    r.color = RGB(200, 0, 100);
    return true;
  };
  h.OnModal(6400, [&](DialogDriver& d) {
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, Centre(dlg, 1), ui::MK_LBUTTON);
    // Shift extends the selection from the current position 1 to 3, which makes three cells. The
    // double-click that follows must not reduce it to one, or only entry 3 would be recoloured.
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, Centre(dlg, 3), ui::MK_LBUTTON | ui::MK_SHIFT);
    EXPECT_EQ(dlg.m_nSelected, 3);
    h.Mouse(dlg, ui::WM_LBUTTONDBLCLK, Centre(dlg, 3), ui::MK_LBUTTON);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_TRUE(dlg.m_bPaletteChanged);
  for (int i : {1, 2, 3}) EXPECT_EQ(CPaletteGrid::ColorOf(dlg.m_palette[i]), RGB(200, 0, 100)) << i;
  // The neighbours on both sides keep their first values, 1 and 5, so the range is neither too
  // long nor too short.
  for (int i : {0, 4}) EXPECT_EQ(dlg.m_palette[i].rgbRed, i + 1) << i;
  EXPECT_EQ(dlg.m_crCustomColors[3], RGB(7, 7, 7));
  EXPECT_EQ(h.Beeps(), 0);

  // Three selected, then a plain click leaves only the clicked one.
  CSelectColorDialog again;
  Fill(again, {Q(1, 1, 1), Q(2, 2, 2), Q(3, 3, 3), Q(4, 4, 4)}, 2);
  again.m_bMultiSelect = TRUE;
  h.OnModal(6400, [&](DialogDriver& d) {
    h.Mouse(again, ui::WM_LBUTTONDOWN, Centre(again, 2), ui::MK_LBUTTON | ui::MK_SHIFT);
    // The dialog opened with position 0 current, so Shift on position 2 takes in 0, 1 and 2.
    EXPECT_EQ(again.m_nSelected, 3);
    h.Mouse(again, ui::WM_LBUTTONDOWN, Centre(again, 3), ui::MK_LBUTTON);
    EXPECT_EQ(again.m_nSelected, 1);
    EXPECT_TRUE(again.IsSelected(3));
    EXPECT_FALSE(again.IsSelected(0));
    d.Click(ui::IDCANCEL);
  });
  again.DoModal();
}

TEST_F(SelectColorDialogTest, SortOrderIsStoredOnlyOnOk) {
  // Both buttons go through the same steps, so the stored value can differ only through the way
  // the dialog is closed.
  for (int button : {ui::IDCANCEL, ui::IDOK}) {
    CSelectColorDialog dlg;
    Fill(dlg, {Q(0, 0, 0), Q(255, 0, 0), Q(255, 255, 255)}, 2);
    dlg.m_crColor = RGB(255, 0, 0);
    h.OnModal(6400, [&](DialogDriver& d) {
      EXPECT_EQ(dlg.GetItemSel(kOrderList), 0);
      EXPECT_EQ(dlg.GetItemText(kOrderList), "インデックス");
      d.Select(kOrderList, 1);
      // By lightness the order is white, red, black. Red is in the middle either way and keeps
      // position 1.
      EXPECT_EQ(dlg.m_order[0], 2);  // white first
      EXPECT_EQ(dlg.m_nCurrent, 1);  // red stays current
      d.Click(static_cast<uint32_t>(button));
    });
    dlg.DoModal();
    EXPECT_EQ(profile_->GetInt(kSection, kSortOrderEntry, 0), button == ui::IDOK ? 1 : 0);
    // Back to index order, so that a round never depends on what the one before it stored.
    profile_->WriteInt(kSection, kSortOrderEntry, 0);
  }
}

TEST_F(SelectColorDialogTest, PaletteFileFormReadsSavesAndRefusesAnUnreadableFile) {
  const std::string bad = (folder_.path() / "bad.pal").string();
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // dialog reads it.
  std::ofstream(bad) << "not a palette\n";
  {
    CSavePaletteDialog dlg;
    dlg.m_strPath = bad;
    // No script is registered: the file is refused before the window opens, and the caller sees
    // the same result as from Cancel.
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    ASSERT_FALSE(h.Prompts().empty());
    EXPECT_EQ(h.Prompts().Last().text, "正しいパレットファイルを指定してください。");
  }
  // A good file: "保存" writes the edited palette back to it.
  std::array<RGBQUAD, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[i] = Q(i, 255 - i, 7);
  const std::string good = (folder_.path() / "good.pal").string();
  img::CPaletteFile file;
  ASSERT_TRUE(file.Write(good, palette.data(), 256));
  {
    CSavePaletteDialog dlg;
    dlg.m_strPath = good;
    dlg.m_nColors = 256;
    h.chooseColor = [](ui::ColorRequest& r) {
      r.color = RGB(1, 2, 3);
      return true;
    };
    h.OnModal(6500, [&](DialogDriver& d) {
      EXPECT_TRUE(d.Visible(kSetColor));
      EXPECT_EQ(dlg.GetWindowText(), "パレットの編集と保存");
      h.Mouse(dlg, ui::WM_LBUTTONDOWN, Centre(dlg, 5), ui::MK_LBUTTON);
      // The button recolours the clicked cell through the same colour dialog hook that a
      // double-click uses.
      d.Click(kSetColor);
      d.Click(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    std::array<RGBQUAD, 256> back{};
    ASSERT_EQ(file.Read(good, back.data()), 1);
    // Read back from disk rather than from the dialog. Entry 6 still has its first colour (6, 249,
    // 7), so only the chosen entry was changed.
    EXPECT_EQ(CPaletteGrid::ColorOf(back[5]), RGB(1, 2, 3));
    EXPECT_EQ(CPaletteGrid::ColorOf(back[6]), RGB(6, 249, 7));
  }
  // Without a path "保存" asks for a name; a cancelled name still ends with OK and no path.
  {
    CSavePaletteDialog dlg;
    dlg.m_nColors = 256;
    // Scripts are found by dialog id, so this one may be registered first although the name dialog
    // opens second, after OK in the palette dialog.
    h.OnModal(CRenameDialog::IDD, [](DialogDriver& d) { d.Click(ui::IDCANCEL); });
    h.OnModal(6500, [&](DialogDriver& d) { d.Click(ui::IDOK); });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_TRUE(dlg.m_strPath.empty());
  }
}

TEST_F(SelectColorDialogTest, AScriptedRunnerAnswersInsteadOfTheWindow) {
  int asked = 0;
  // With a runner set, DoModal hands the dialog object to it and returns its answer, so no OnModal
  // script is needed.
  SetSelectColorRunner([&](CSelectColorDialog& c) {
    ++asked;
    c.m_crColor = RGB(1, 1, 1);
    return ui::IDOK;
  });
  CSelectColorDialog dlg;
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(asked, 1);
  // The runner outlives the test unless it is cleared. It refers to the local counter, and later
  // dialogs would call it in place of their window.
  SetSelectColorRunner({});
}

}  // namespace
}  // namespace kelda
