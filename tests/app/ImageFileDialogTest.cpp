// The image file dialog: filters, default extension, names following the type, the open panel.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/FileOpen.h"
#include "app/FrameOptions.h"
#include "app/ImageFileDialog.h"
#include "tests/app/FileTestSupport.h"

using namespace apptest;
using kelda::CImageFileDialog;

namespace {

class ImageFileDialogTest : public AppTest {
 protected:
  flt::test::ScratchDir dir_;
};

// Builds the double-terminated list a filter text must match: a NUL after each part and one more
// at the end, so {"a", "*.A"} gives "a\0*.A\0\0". std::string compares embedded NULs too, so a
// missing one shows.
std::string Joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    out += p;
    out += '\0';
  }
  return out + '\0';
}

TEST_F(ImageFileDialogTest, OpenFilterOffersTheFamiliesRasterFilesAndAllFiles) {
  // Written before the dialog is built: key 3 gives the TIFF family its extension, which then
  // shows in its own entry and in the combined raster pattern.
  ASSERT_TRUE(profile_.WriteString("Option\\File", "3", "TIFF"));
  CImageFileDialog dialog(TRUE, 6, kelda::CImageFilter::kBilevel);
  // Eight families come first, then the raster entry, then all files. The index checked below
  // counts from 1, so 9 is the raster entry.
  EXPECT_EQ(dialog.GetFilterText(),
            Joined({"ビットマップ ファイル", "*.BMP", "CAD Overlay ESP ファイル", "*.RLC", "TIFF ファイル", "*.TIFF",
                    "CALS G4 ファイル", "*.CG4", "PCX ファイル", "*.PCX", "INTERGRAPH ファイル", "*.CIT",
                    "Sun Raster ファイル", "*.RAS", "JPEG ファイル", "*.JPG", "ラスタ ファイル",
                    "*.BMP;*.RLC;*.TIFF;*.CG4;*.PCX;*.CIT;*.RAS;*.JPG;", "すべてのファイル", "*.*"}));
  // Raster files whatever the initial type.
  EXPECT_EQ(dialog.GetFilterIndex(), 9);
  EXPECT_EQ(dialog.GetDefaultExtension(), "");
  EXPECT_FALSE(dialog.m_bShowPreview);
}

TEST_F(ImageFileDialogTest, SaveFilters) {
  struct Case {
    int type, kind;
    size_t entries;
    // Counts from 1; 0 means nothing is preselected. The bilevel list starts 0, 1, 3, 4, 5, 6,
    // which puts type 6 sixth.
    int index;
    const char* extension;
  } cases[] = {
      {12, kelda::CImageFilter::kBilevel, 2, 0, ""},  // TIFF-only: neither entry preselected
      {6, kelda::CImageFilter::kBilevel, 18, 6, "TIF"},
      {9, kelda::CImageFilter::kColor, 11, 8, "PCX"},
      {33, kelda::CImageFilter::kGrey, 13, 12, "JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CImageFileDialog dialog(FALSE, c.type, c.kind);
    ASSERT_EQ(dialog.GetFilterPairs().size(), c.entries);
    EXPECT_EQ(dialog.GetFilterIndex(), c.index);
    EXPECT_EQ(dialog.GetDefaultExtension(), c.extension);
    if (c.entries == 2) {
      EXPECT_EQ(dialog.GetFilterPairs()[0].first, "TIFF(MSB) ファイル");
      EXPECT_EQ(dialog.GetFilterPairs()[1].first, "TIFF(LSB) ファイル");
    }
  }
}

TEST_F(ImageFileDialogTest, TypeChangeRenamesTheNameBox) {
  CImageFileDialog dialog(FALSE, 6, kelda::CImageFilter::kBilevel, "plan.tif");
  // The entry is found by its label, so this holds if the list is reordered; 0 can mark "not
  // found" because OnTypeChange counts from 1.
  int pcx = 0;
  for (size_t i = 0; i < dialog.GetFilterPairs().size(); ++i)
    if (dialog.GetFilterPairs()[i].first == "PCX ファイル") pcx = int(i) + 1;
  ASSERT_GT(pcx, 0);
  std::string name = "plan.tif";
  dialog.OnTypeChange(pcx, name);
  EXPECT_EQ(name, "plan.PCX");
  EXPECT_EQ(dialog.GetDefaultExtension(), "PCX");
  EXPECT_EQ(dialog.GetCurrentType(), 9);
  // An empty box stays empty instead of becoming a bare ".TIF", yet the type still changes:
  // position 6 of the bilevel list is type 6.
  std::string empty;
  dialog.OnTypeChange(6, empty);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(dialog.GetCurrentType(), 6);
  // An index past the list changes nothing.
  dialog.OnTypeChange(40, name);
  EXPECT_EQ(dialog.GetCurrentType(), 6);
}

TEST_F(ImageFileDialogTest, PanelShowsSizeDepthAndACentredPreview) {
  const std::string path = dir_.File("band.tif");
  WriteImageFile(path, 6, {MonoPage(20000, 500, [](uint32_t x, uint32_t) { return x < 10000; })});
  CImageFileDialog dialog(TRUE, 6, kelda::CImageFilter::kBilevel);
  dialog.m_bShowPreview = TRUE;
  // The frame loses one pixel on each side, so the preview area runs from (11, 11) to (211, 161).
  dialog.OnInitDone(RECT{10, 10, 212, 162});
  dialog.OnFileNameChange(path);
  EXPECT_EQ(dialog.GetSizeText(), "幅: 20000 高さ: 500");
  EXPECT_EQ(dialog.GetDepthText(), "1 ビット / ピクセル");
  EXPECT_TRUE(dialog.IsDetailsEnabled());
  // Inside 200 x 150: a band 200 wide and 5 high, centred vertically.
  const RECT place = dialog.GetPreviewPlacement();
  EXPECT_EQ(place.left, 11);
  EXPECT_EQ(place.right, 211);
  EXPECT_EQ(place.bottom - place.top, 5);
  // Integer division takes 145 / 2 down to 72, so the band covers rows 83 to 87.
  EXPECT_EQ(place.top, 11 + (150 - 5) / 2);
  ASSERT_NE(dialog.GetPreviewBitmap(), nullptr);
  // The box off clears the preview; a file the filters cannot describe shows nothing.
  dialog.OnPreviewBox();
  EXPECT_EQ(dialog.GetPreviewBitmap(), nullptr);
  dialog.OnFileNameChange(dir_.File("notes.txt"));
  EXPECT_EQ(dialog.GetSizeText(), "");
  EXPECT_FALSE(dialog.IsDetailsEnabled());
}

TEST_F(ImageFileDialogTest, FitPreviewCentresEitherWay) {
  const RECT frame{0, 0, 200, 100};
  // Halving 400 x 100 gives 200 x 50 and leaves 25 rows free above and below; 100 x 100 already
  // fills the height and leaves 50 columns on each side.
  struct Case {
    int w, h;
    RECT place;
  } cases[] = {{400, 100, {0, 25, 200, 75}}, {100, 100, {50, 0, 150, 100}}, {200, 100, {0, 0, 200, 100}}};
  for (const Case& c : cases) {
    const RECT r = CImageFileDialog::FitPreview(frame, c.w, c.h);
    EXPECT_EQ(r.left, c.place.left);
    EXPECT_EQ(r.top, c.place.top);
    EXPECT_EQ(r.right, c.place.right);
    EXPECT_EQ(r.bottom, c.place.bottom);
  }
}

TEST_F(ImageFileDialogTest, DetailsOfAFileGoneSinceSay1178) {
  const std::string path = dir_.File("gone.tif");
  WriteImageFile(path, 6, {MonoPage(16, 16, [](uint32_t, uint32_t) { return true; })});
  CImageFileDialog dialog(TRUE, 6, kelda::CImageFilter::kBilevel);
  int shownInfo = 0;
  // The hook is static and outlives this dialog, while the lambda refers to a local counter, so it
  // is cleared again at the end.
  CImageFileDialog::SetInfoDialog([&](const FltFileInfo& info) {
    ++shownInfo;
    // Unary plus hands over a value; EXPECT_EQ would otherwise bind a reference to the field,
    // which a packed record does not allow.
    EXPECT_EQ(+info.width, 16u);
  });
  dialog.OnFileNameChange(path);
  dialog.OnDetails();
  EXPECT_EQ(shownInfo, 1);
  // The path is still selected, so the second OnDetails meets a missing file: it reports through
  // the prompter and opens no info dialog.
  std::filesystem::remove(path);
  dialog.OnDetails();
  EXPECT_EQ(shownInfo, 1);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, "ファイル情報が取得できません。");
  CImageFileDialog::SetInfoDialog({});
}

TEST_F(ImageFileDialogTest, ChooserGetsTheDialogsRequestAndAnswers) {
  ScriptedChooser chooser;
  chooser.answer = [](ui::FileRequest& choice) {
    choice.filterIndex = 0;
    choice.paths = {"/x/a.BMP", "/x/b.BMP"};
    return true;
  };
  CImageFileDialog dialog(FALSE, 6, kelda::CImageFilter::kBilevel, "a");
  dialog.SetTitle("t");
  dialog.SetInitialFolder("/x/");
  dialog.SetMultiple(true);
  ASSERT_EQ(dialog.DoModal(), ui::IDOK);
  // The request counts filters from 0, the dialog from 1: type 6, sixth in the list, is offered as
  // 5, and the 0 answered above selects the first entry, type 0.
  EXPECT_EQ(chooser.offered.filterIndex, 5);
  EXPECT_EQ(chooser.offered.defaultExtension, "TIF");
  EXPECT_EQ(chooser.offered.folder, "/x/");
  EXPECT_TRUE(chooser.offered.multiple);
  EXPECT_EQ(dialog.GetCurrentType(), 0);
  EXPECT_EQ(dialog.GetPathNames().size(), 2u);
  chooser.answer = nullptr;
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
}

}  // namespace

namespace {

class FileOpenTest : public AppTest {};

TEST_F(FileOpenTest, OpensEveryChosenFileAndTakesTheFirstFolder) {
  ScriptedChooser chooser;
  kelda::GetFrameOptions().showPreview = 1;
  kelda::GetFrameOptions().currentFolder = "/start/";
  chooser.answer = [](ui::FileRequest& r) {
    r.paths = {"/a/one.tif", "/b/two.tif"};
    return true;
  };
  std::vector<std::string> opened;
  // The callback refuses both files, yet the second is still tried: a failed open does not end the
  // loop.
  kelda::RunFileOpen(false, [&](const std::string& p) {
    opened.push_back(p);
    return false;  // the first fails: its folder is taken all the same
  });
  EXPECT_EQ(opened, (std::vector<std::string>{"/a/one.tif", "/b/two.tif"}));
  EXPECT_EQ(chooser.offered.folder, "/start/");
  EXPECT_EQ(chooser.offered.title, "開く");
  EXPECT_TRUE(chooser.offered.multiple);
  EXPECT_EQ(kelda::GetFrameOptions().currentFolder, "/a/");
  // A busy view refuses with a beep and no dialog.
  kelda::RunFileOpen(true, [&](const std::string&) { return true; });
  EXPECT_EQ(prompter_.beeps, 1);
  EXPECT_EQ(chooser.calls, 1);
  // The options are global to the process, so the defaults are put back for later tests.
  kelda::GetFrameOptions() = kelda::FrameOptions{};
}

}  // namespace
